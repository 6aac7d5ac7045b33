// Paragraphs, headings and cells aligned by a style sheet, by an inline
// style or by the align attribute, laid out in the cell font: the style
// moves the text as the attribute does, and the text after the block keeps
// the page's alignment.
#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <vector>

#include "document/tests/support/MarkupPage.h"
#include "layout/flow/TagBlockBeh.h"
#include "layout/forms/TagFORMFIELD.h"
#include "layout/tree/TagBeh.h"
#include "layout/tree/TextObj.h"

namespace {

constexpr long kWidth = 640;

// The first piece showing `text`; null when none.
const _TextObj* pieceOf(MarkupPage& p, const char* text) {
  const _TextObj* found = nullptr;
  forEachTagFrom(p.first(), [&](_Tag* n) {
    const _TagBeh* b = n->getBeh();
    for (void* pos = b ? b->m_dataList.m_pFirst : nullptr; pos && !found;) {
      auto* t = static_cast<const _TextObj*>(b->m_dataList.getNext(pos));
      if (t->m_strText.equals(String(text))) found = t;
    }
  });
  return found;
}

struct AlignRow {
  const char* body;
  const char* text;
  char align;  // l, c or r across the page
};

// Each row's body laid out under the sheet: its text piece stands where its
// alignment puts it.
template <size_t N>
void expectAligned(const char* sheet, const AlignRow (&rows)[N]) {
  for (const auto& r : rows) {
    MarkupPage p(std::string("<html><head>") + sheet + "</head><body>" + r.body + "</body></html>");
    p.page.setWidth(kWidth);
    p.page.layout();
    const _TextObj* piece = pieceOf(p, r.text);
    ASSERT_NE(piece, nullptr) << r.body;
    const long width = piece->right() - piece->left();
    const long want = r.align == 'l' ? 0 : r.align == 'r' ? kWidth - width : (kWidth - width) / 2;
    EXPECT_EQ(piece->left(), want) << r.body;
  }
}

TEST(BlockAlign, StyleTextAlignPlacesParagraphsAndHeadings) {
  const char* sheet =
      "<style>h1 {text-align:center} h2.r {text-align:right} p.c {text-align:center} p.r {text-align:right}"
      "</style>";
  const AlignRow rows[] = {
      {"<h1>Title</h1>", "Title", 'c'},
      {"<h2 class=r>Title</h2>", "Title", 'r'},
      {"<p class=c>Middle</p>", "Middle", 'c'},
      {"<p class=r>Right</p>", "Right", 'r'},
      {"<p style=\"text-align:center\">Middle</p>", "Middle", 'c'},
      {"<h3 style=\"text-align:right\">Right</h3>", "Right", 'r'},
      // The style wins over the attribute, as in a DIV or a cell.
      {"<p class=r align=left>Right</p>", "Right", 'r'},
      {"<p align=center>Middle</p>", "Middle", 'c'},
      {"<p>Left</p>", "Left", 'l'},
      // What a styled paragraph holds goes with it; what follows does not.
      {"<p class=c><b>Bold</b></p>", "Bold", 'c'},
      {"<p class=r>Right</p>After", "After", 'l'},
      {"<h1>Title</h1><p>Left</p>", "Left", 'l'},
      {"<center><p class=r>Right</p></center>", "Right", 'r'},
  };
  expectAligned(sheet, rows);
}

// The same rules as authors often write them: blanks around the colon, a
// blank before "}" and no ";", beside other properties written the same ways.
TEST(BlockAlign, RulesWrittenWithBlanksAlignAsWritten) {
  const char* sheet =
      "<style>h1 { text-align: center } h2.r { color : red ; text-align : right ; }"
      " p.c {text-align:center;} p.r { font-weight: bold; text-align: right }"
      " div.c {\n  text-align: center\n}</style>";
  const AlignRow rows[] = {
      {"<h1>Title</h1>", "Title", 'c'},     {"<h2 class=r>Title</h2>", "Title", 'r'},
      {"<p class=c>Middle</p>", "Middle", 'c'}, {"<p class=r>Right</p>", "Right", 'r'},
      {"<div class=c>Middle</div>", "Middle", 'c'},
      {"<p style=\"text-align : center ; \">Middle</p>", "Middle", 'c'},
      {"<p style=\" text-align: right \">Right</p>", "Right", 'r'},
  };
  expectAligned(sheet, rows);
}

// One thing a line shows: a text piece, a control's box or a picture.
struct Placed {
  long left, right, bottom;
  char kind;  // t text, f form control, p picture
};

// Everything the page shows, as lines top to bottom (things sharing their
// bottom edge), each left to right.
std::vector<std::vector<Placed>> placedLines(MarkupPage& p) {
  std::vector<Placed> all;
  forEachTagFrom(p.first(), [&](_Tag* n) {
    const _TagBeh* b = n->getBeh();
    if (!b) return;
    if (auto* field = dynamic_cast<const _TagFORMFIELD*>(b))
      all.push_back({field->m_lX, field->m_lX + field->m_lWidth, field->m_lY + field->m_lHeight, 'f'});
    else if (auto* box = dynamic_cast<const _TagBlockBeh*>(b))
      all.push_back({box->m_rcBox.left(), box->m_rcBox.right() + 1L, box->m_rcBox.bottom() + 1L, 'p'});
    for (void* pos = b->m_dataList.m_pFirst; pos;) {
      auto* t = static_cast<const _TextObj*>(b->m_dataList.getNext(pos));
      all.push_back({t->left(), t->right(), t->bottom(), 't'});
    }
  });
  std::sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) {
    return a.bottom != b.bottom ? a.bottom < b.bottom : a.left < b.left;
  });
  std::vector<std::vector<Placed>> lines;
  for (size_t i = 0; i < all.size(); ++i) {
    if (i == 0 || all[i].bottom != all[i - 1].bottom) lines.emplace_back();
    lines.back().push_back(all[i]);
  }
  return lines;
}

// Form controls and pictures inside an aligned paragraph are words of its
// line: the line holds them with the text around them and is aligned as a
// whole, however the alignment was given; a line too long for the page
// still wraps, and each of its lines is aligned.
TEST(BlockAlign, ControlsInAnAlignedLineStayOnItAndTheLineIsAlignedWhole) {
  const char* select = "<select name=t><option>12:00<option>13:00</select>";
  const std::string words = "word word word word word word word word word word word word word ";
  const struct {
    std::string body;
    char align;
    int lines;  // 0: more than one
  } rows[] = {
      {std::string("<p align=center>Deliver at ") + select + " <input type=submit value=Order></p>", 'c', 1},
      {std::string("<p align=right>Deliver at ") + select + " <input type=submit value=Order></p>", 'r', 1},
      {std::string("<p>Deliver at ") + select + " <input type=submit value=Order></p>", 'l', 1},
      {std::string("<p style=\"text-align:center\">Deliver at ") + select + " <input type=submit></p>", 'c', 1},
      {std::string("<center>Deliver at ") + select + " <input type=submit></center>", 'c', 1},
      {std::string("<form><p align=center>") + select + "</p></form>", 'c', 1},
      {"<p align=center>Note <textarea rows=1 cols=8>x</textarea> <input type=text size=5> end</p>", 'c', 1},
      {std::string("<p align=right><input type=checkbox> Yes <img width=16 height=16> ") + select + " No</p>", 'r',
       1},
      {"<p align=center><b>Bold " + std::string(select) + "</b> <i>after</i></p>", 'c', 1},
      {"<p align=center>" + words + words + words + select + " " + words + words + "</p>", 'c', 0},
  };
  for (const auto& r : rows) {
    MarkupPage p("<html><body>" + r.body + "</body></html>");
    p.page.setWidth(kWidth);
    p.page.layout();
    const auto lines = placedLines(p);
    if (r.lines > 0) {
      EXPECT_EQ(lines.size(), static_cast<size_t>(r.lines)) << r.body;
    } else {
      EXPECT_GT(lines.size(), 1u) << r.body;
    }
    for (const auto& line : lines) {
      const long left = line.front().left;
      long right = left;
      for (const Placed& x : line) right = std::max(right, x.right);
      const long want = r.align == 'l' ? 0 : r.align == 'r' ? kWidth - (right - left) : (kWidth - (right - left)) / 2;
      EXPECT_EQ(left, want) << r.body << " line at " << line.front().bottom;
    }
  }
}

}  // namespace
