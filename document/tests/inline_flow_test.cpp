// Pages as an operator writes them, laid out in the cell font: the white
// space between inline elements reads as one word space, and text flows
// between a left and a right picture and below them after a clearing break.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/tests/support/MarkupPage.h"
#include "layout/flow/TagBlockBeh.h"
#include "layout/tree/TagBeh.h"
#include "layout/tree/TextObj.h"
#include "webbase/markup/HTMLCDATA.h"

namespace {

// One thing shown on a line: a text piece as it is drawn, or "#" for an
// inline box.
struct Shown {
  long left, right, baseline;
  std::string text;
};

std::string drawnText(const String& s) {
  std::unique_ptr<char[]> out(new char[static_cast<size_t>(s.length()) + 1]);
  return _HTMLCDATA::trans_killspace(s.data() ? s.data() : "", out.get(), static_cast<int>(s.length()), false, 0);
}

// The page's lines top to bottom, each the texts of its pieces left to
// right; "~" marks a hole between two neighbours and "!" an overlap, so a
// word space shows only where a piece carries it.
std::vector<std::string> shownLines(long width, const std::string& body) {
  MarkupPage p("<html><body>" + body + "</body></html>");
  p.page.setWidth(width);
  p.page.layout();
  std::vector<Shown> all;
  forEachTagFrom(p.first(), [&](_Tag* n) {
    _TagBeh* b = n->getBeh();
    if (!b) return;
    if (auto* box = dynamic_cast<_TagBlockBeh*>(b); box && !box->isFloat())
      all.push_back({box->m_rcBox.left(), box->m_rcBox.right() + 1L, box->m_rcBox.bottom() + 1L, "#"});
    for (void* pos = b->m_dataList.m_pFirst; pos;) {
      auto* t = static_cast<_TextObj*>(b->m_dataList.getNext(pos));
      all.push_back({t->left(), t->right(), t->bottom(), drawnText(t->m_strText)});
    }
  });
  std::sort(all.begin(), all.end(), [](const Shown& a, const Shown& b) {
    return a.baseline != b.baseline ? a.baseline < b.baseline : a.left < b.left;
  });
  std::vector<std::string> lines;
  for (size_t i = 0; i < all.size(); ++i) {
    const bool sameLine = i > 0 && all[i].baseline == all[i - 1].baseline;
    if (!sameLine) {
      lines.push_back(all[i].text);
      continue;
    }
    if (all[i].left > all[i - 1].right) lines.back() += "~";
    if (all[i].left < all[i - 1].right) lines.back() += "!";
    lines.back() += all[i].text;
  }
  return lines;
}

using Lines = std::vector<std::string>;

TEST(InlineBlanks, ABlankBetweenTwoElementsIsOneWordSpace) {
  const struct {
    const char* body;
    Lines lines;
  } rows[] = {
      {"<b>bold</b> <i>italic</i> end", {"bold italic end"}},
      {"<small>small</small> <big>big</big>", {"small big"}},
      {"<font color=red>font</font> <a href=#>link</a>", {"font link"}},
      {"<u>under</u> <em>em</em> <strong>strong</strong>", {"under em strong"}},
      {"<img width=16 height=16> after", {"# after"}},
      {"<b>x</b> <img width=16 height=16> <b>y</b>", {"x # y"}},
      // A line break in the source is white space like a blank.
      {"<b>a</b>\n<i>b</i>\n<u>c</u>", {"a b c"}},
      // At the start of the next element's text, or on both sides: one.
      {"a<b> b</b>", {"a b"}},
      {"<b>a </b> <i> b</i>", {"a b"}},
      // No white space, no word space.
      {"<b>a</b><i>b</i>", {"ab"}},
      {"<p>\n  text</p>", {"text"}},
  };
  for (const auto& r : rows) EXPECT_EQ(shownLines(640, r.body), r.lines) << r.body;
}

TEST(InlineBlanks, AWrappedLineDoesNotBeginWithABlank) {
  // Cells are 8 wide (9 bold): the lines are 80 wide.
  const struct {
    const char* body;
    Lines lines;
  } rows[] = {
      {"<b>aaaa</b> <i>bbbb</i> cccc dddd", {"aaaa bbbb", "cccc dddd"}},
      {"<b>x</b> aaaa bbbb cccc dddd eeee", {"x aaaa", "bbbb cccc", "dddd eeee"}},
      {"<i>aaaaaaaaaa</i> <b>bb</b>", {"aaaaaaaaaa", "bb"}},
  };
  for (const auto& r : rows) EXPECT_EQ(shownLines(80, r.body), r.lines) << r.body;
}

// A laid-out page with lookups of its pieces and pictures.
struct FlowPage {
  FlowPage(long width, const std::string& body) : p("<html><body>" + body + "</body></html>") {
    p.page.setWidth(width);
    p.page.layout();
  }
  // The first piece drawn as `text`; null when none.
  const _TextObj* piece(const char* text) {
    const _TextObj* found = nullptr;
    forEachTagFrom(p.first(), [&](_Tag* n) {
      const _TagBeh* b = n->getBeh();
      for (void* pos = b ? b->m_dataList.m_pFirst : nullptr; pos && !found;) {
        auto* t = static_cast<const _TextObj*>(b->m_dataList.getNext(pos));
        if (drawnText(t->m_strText) == text) found = t;
      }
    });
    return found;
  }
  // The boxes of the page's pictures in document order.
  std::vector<zelRect> pictures() {
    std::vector<std::pair<_Tag*, zelRect>> found;
    forEachTagFrom(p.first(), [&](_Tag* n) {
      if (auto* box = dynamic_cast<_TagBlockBeh*>(n->getBeh())) found.emplace_back(n, box->m_rcBox);
    });
    std::vector<zelRect> out;
    for (_Tag* n = p.first(); n; n = n->m_pNext)
      for (const auto& f : found)
        if (f.first == n) out.push_back(f.second);
    return out;
  }
  MarkupPage p;
};

bool meet(const zelRect& a, long left, long top, long right, long bottom) {
  return a.left() <= right && left <= a.right() && a.top() <= bottom && top <= a.bottom();
}

TEST(FloatFlow, TextBetweenALeftAndARightPictureStaysBesideBoth) {
  const char* sheet = "<style>img.l {float:left} img.r {float:right}</style>";
  for (const char* pictures : {"<img align=left width=100 height=80><img align=right width=100 height=80>",
                               "<img align=right width=100 height=80><img align=left width=100 height=80>",
                               "<img class=l width=100 height=80><img class=r width=100 height=60>",
                               "<img align=left width=100 height=80><img align=left width=100 height=40>"}) {
    FlowPage page(640, std::string(sheet) + pictures + "between");
    const _TextObj* text = page.piece("between");
    ASSERT_NE(text, nullptr) << pictures;
    EXPECT_EQ(text->top(), 0) << pictures;
    for (const zelRect& r : page.pictures()) {
      EXPECT_EQ(r.top(), 0) << pictures;
      EXPECT_FALSE(meet(r, text->left(), text->top(), text->right() - 1, text->bottom() - 1)) << pictures;
    }
  }
}

// A picture too wide for the room the floats before it leave goes below
// them instead of over them.
TEST(FloatFlow, APictureThatDoesNotFitBesideTheOthersGoesBelowThem) {
  for (const char* pictures : {"<img align=left width=400 height=80><img align=right width=300 height=50>",
                               "<img align=right width=400 height=80><img align=left width=300 height=50>",
                               "<img align=left width=300 height=40><img align=right width=300 height=80>"
                               "<img align=left width=100 height=50>"}) {
    FlowPage page(640, std::string(pictures) + "text");
    const std::vector<zelRect> boxes = page.pictures();
    const _TextObj* text = page.piece("text");
    ASSERT_NE(text, nullptr) << pictures;
    for (size_t i = 0; i < boxes.size(); ++i) {
      for (size_t j = 0; j < i; ++j)
        EXPECT_FALSE(meet(boxes[i], boxes[j].left(), boxes[j].top(), boxes[j].right(), boxes[j].bottom()))
            << pictures << " pictures " << j << " and " << i;
      EXPECT_FALSE(meet(boxes[i], text->left(), text->top(), text->right() - 1, text->bottom() - 1)) << pictures;
      EXPECT_GE(boxes[i].left(), 0) << pictures;
      EXPECT_LE(boxes[i].right(), 639) << pictures;
    }
  }
}

TEST(FloatFlow, AClearingBreakGoesBelowThePicturesItClears) {
  const struct {
    const char* body;
    long top, left;
  } rows[] = {
      {"<img align=right width=100 height=80>beside<br clear=all>below", 80, 0},
      {"<img align=left width=100 height=80>beside<br clear=left>below", 80, 0},
      // Met in the middle of a line, the picture waits for the next line;
      // the break that ends that line still clears it.
      {"text <img align=right width=100 height=80> more<br clear=all>below", 96, 0},
      {"text <img align=right width=100 height=80> more<br clear=right>below", 96, 0},
      {"text <img align=left width=100 height=80> more<br clear=left>below", 96, 0},
      // All clears the picture that ends last, on either side.
      {"<img align=left width=100 height=40><img align=right width=100 height=80>beside<br clear=all>below", 80, 0},
      {"<img align=left width=100 height=80><img align=right width=100 height=40>beside<br clear=all>below", 80, 0},
      // One side clears that side only.
      {"<img align=left width=100 height=40><img align=right width=100 height=80>beside<br clear=left>below", 40, 0},
      {"<img align=left width=100 height=80><img align=right width=100 height=40>beside<br clear=left>below", 80, 0},
      {"<img align=left width=100 height=80><img align=right width=100 height=40>beside<br clear=right>below", 40,
       100},
      {"<img align=right width=100 height=80>beside<br clear=left>below", 16, 0},
  };
  for (const auto& r : rows) {
    FlowPage page(640, r.body);
    const _TextObj* below = page.piece("below");
    ASSERT_NE(below, nullptr) << r.body;
    EXPECT_EQ(below->top(), r.top) << r.body;
    EXPECT_EQ(below->left(), r.left) << r.body;
  }
}

// A clearing break on a line of its own, between blocks, clears as one in
// a run of text does: the next line starts below the pictures it clears.
TEST(FloatFlow, AClearingBreakBetweenBlocksGoesBelowThePicturesItClears) {
  const char* right = "<img align=right width=60 height=150>";
  const char* left = "<img align=left width=60 height=150>";
  const struct {
    std::string body;
    long top, left;
  } rows[] = {
      {std::string(right) + "<p>Paragraph beside the picture.</p><br clear=all><p>below</p>", 150, 0},
      {std::string(left) + "<p>Paragraph beside the picture.</p><br clear=left><p>below</p>", 150, 0},
      {std::string(right) + "<p>Paragraph beside the picture.</p><br clear=right><p>below</p>", 150, 0},
      {std::string("<p>") + right + "Paragraph beside the picture.</p><br clear=all><p>below</p>", 150, 0},
      {std::string(left) + right + "<p>Paragraph beside both.</p><br clear=all><p>below</p>", 150, 0},
      {std::string(right) + "<div>Beside the picture.</div><br clear=all>below", 150, 0},
      {std::string(right) + "<p>Paragraph beside the picture.</p><br clear=all><br clear=all><p>below</p>", 150, 0},
      // A break that clears the other side leaves the text beside.
      {std::string(right) + "<p>Paragraph beside the picture.</p><br clear=left><p>below</p>", -1, 0},
      {std::string(left) + "<p>Paragraph beside the picture.</p><br clear=right><p>below</p>", -1, 60},
  };
  for (const auto& r : rows) {
    FlowPage page(640, r.body);
    const _TextObj* below = page.piece("below");
    ASSERT_NE(below, nullptr) << r.body;
    if (r.top >= 0) EXPECT_GE(below->top(), r.top) << r.body;
    else EXPECT_LT(below->top(), 150) << r.body;
    EXPECT_EQ(below->left(), r.left) << r.body;
  }
}

}  // namespace
