// Labels beside form controls and pictures in table cells, as the setup
// pages write them: a cell is as wide as its line needs, so every label stays
// in its cell, beside its control when the table has the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/tests/support/MarkupPage.h"
#include "layout/forms/TagFORMFIELD.h"
#include "layout/flow/TagBlockBeh.h"
#include "layout/table/TableElements.h"
#include "layout/tree/TagBeh.h"
#include "layout/tree/TextObj.h"
#include "webbase/markup/HTMLCDATA.h"

namespace {

std::string drawnText(const String& s) {
  std::unique_ptr<char[]> out(new char[static_cast<size_t>(s.length()) + 1]);
  std::string t =
      _HTMLCDATA::trans_killspace(s.data() ? s.data() : "", out.get(), static_cast<int>(s.length()), false, 0);
  while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

struct Piece {
  long left, top, right, bottom;
};

// The cell's test page: the cell in a bordered table beside a label cell,
// and a second row with a small text field, as in the setup menu.
struct CellPage {
  CellPage(long width, const std::string& content)
      : p("<html><body><table border=1><tr><td>Aspect ratio</td><td>" + content +
          "</td></tr><tr><td>Volume</td><td><input name=v size=3 value=80></td></tr></table></body></html>") {
    p.page.setWidth(width);
    p.page.layout();
    int cells = 0;
    bool done = false;
    forEachTagFrom(p.first(), [&](_Tag* n) {
      _TagBeh* b = n->getBeh();
      if (auto* td = dynamic_cast<_TagTD*>(b)) {
        if (++cells == 2) cell = td;
        // The second row's label cell ends the cell under test.
        if (cells == 3) done = true;
      }
      if (!cell || done || !b) return;
      if (auto* f = dynamic_cast<_TagFORMFIELD*>(b))
        controls.push_back({f->m_lX, f->m_lY, f->m_lX + f->m_lWidth, f->m_lY + f->m_lHeight});
      if (auto* box = dynamic_cast<_TagBlockBeh*>(b))
        controls.push_back({box->m_rcBox.left(), box->m_rcBox.top(), box->m_rcBox.right() + 1L,
                            box->m_rcBox.bottom() + 1L});
      for (void* pos = b->m_dataList.m_pFirst; pos;) {
        auto* t = static_cast<const _TextObj*>(b->m_dataList.getNext(pos));
        pieces.push_back({drawnText(t->m_strText), {t->left(), t->top(), t->right(), t->bottom()}});
      }
    });
  }
  // The first piece of the cell that shows `label`, null when none.
  const Piece* piece(const std::string& label) const {
    for (const auto& p : pieces)
      if (p.first == label) return &p.second;
    return nullptr;
  }
  long cellRight() const { return cell->m_lBoxX + cell->m_lBoxWidth; }
  MarkupPage p;
  _TagTD* cell = nullptr;
  std::vector<Piece> controls;
  std::vector<std::pair<std::string, Piece>> pieces;
};

struct LabelRow {
  const char* cell;
  std::vector<const char*> labels;  // each after the control of the same index
};

const LabelRow kRows[] = {
    {"<input type=radio name=a checked> 16:9 <input type=radio name=a> 4:3", {"16:9", "4:3"}},
    {"<input type=checkbox> yes <input type=checkbox> no", {"yes", "no"}},
    {"<input name=t size=4> text <input name=u size=2> more", {"text", "more"}},
    {"<select name=s><option>One<option>Two</select> pick <select name=r><option>A</select> it", {"pick", "it"}},
    {"<input type=button value=Go> go <input type=submit value=Send> send", {"go", "send"}},
    {"<img width=20 height=12> pic <img width=12 height=12> end", {"pic", "end"}},
    {"<input type=radio name=b>16:9<input type=radio name=b>4:3", {"16:9", "4:3"}},
    {"<input type=radio name=c> 16:9 <input type=radio name=c> 4:3 ", {"16:9", "4:3"}},
    {"<input type=image name=i width=16 height=16> one <input type=image name=j width=16 height=16> two",
     {"one", "two"}},
    // Lines that do not wrap, and preformatted lines.
    {"<nobr><input type=radio name=d> 16:9 <input type=radio name=d> 4:3</nobr>", {"16:9", "4:3"}},
    {"<pre><input type=checkbox> yes <input type=checkbox> no</pre>", {"yes", "no"}},
};

TEST(CellLabels, ALabelAfterAControlStaysBesideItWhenTheTableHasTheRoom) {
  for (const LabelRow& r : kRows) {
    for (long width : {640L, 1280L}) {
      CellPage page(width, r.cell);
      SCOPED_TRACE(std::string(r.cell) + " at " + std::to_string(width));
      ASSERT_NE(page.cell, nullptr);
      ASSERT_EQ(page.controls.size(), r.labels.size());
      for (size_t i = 0; i < r.labels.size(); ++i) {
        const Piece* label = page.piece(r.labels[i]);
        if (!label) {
          ADD_FAILURE() << r.labels[i] << " is not shown";
          continue;
        }
        const Piece& control = page.controls[i];
        EXPECT_GE(label->left, control.right) << r.labels[i];
        // On the control's line: the label's foot on the control's.
        EXPECT_EQ(label->bottom, control.bottom) << r.labels[i];
        EXPECT_LE(label->right, page.cellRight()) << r.labels[i];
      }
    }
  }
}

// Squeezed tables wrap their cells, but no word is lost and none leaves
// its cell.
TEST(CellLabels, EveryLabelStaysInItsCellAtEveryWidth) {
  for (const LabelRow& r : kRows) {
    for (long width = 60; width <= 400; width += 7) {
      CellPage page(width, r.cell);
      SCOPED_TRACE(std::string(r.cell) + " at " + std::to_string(width));
      ASSERT_NE(page.cell, nullptr);
      for (const char* label : r.labels) {
        const Piece* shown = page.piece(label);
        if (!shown) {
          ADD_FAILURE() << label << " is not shown";
          continue;
        }
        EXPECT_GE(shown->left, page.cell->m_lBoxX) << label;
        EXPECT_LE(shown->right, page.cellRight()) << label;
      }
      for (const Piece& c : page.controls) EXPECT_LE(c.right, page.cellRight());
    }
  }
}

// Text alone in cells: what the width pass measured is what the line holds.
TEST(CellLabels, TextWithoutControlsKeepsItsLines) {
  const struct {
    const char* cell;
    size_t lines;
  } rows[] = {
      {"16:9 4:3", 1}, {" a  b ", 1}, {"<b>bold</b> <i>italic</i>", 1}, {"x <b> y </b> z", 1},
      {"a&nbsp;b c", 1}, {"one<br>two", 2},
  };
  for (const auto& r : rows) {
    CellPage page(640, r.cell);
    SCOPED_TRACE(r.cell);
    ASSERT_NE(page.cell, nullptr);
    std::vector<long> bottoms;
    for (const auto& p : page.pieces) {
      EXPECT_GE(p.second.left, page.cell->m_lBoxX) << p.first;
      EXPECT_LE(p.second.right, page.cellRight()) << p.first;
      if (std::find(bottoms.begin(), bottoms.end(), p.second.bottom) == bottoms.end())
        bottoms.push_back(p.second.bottom);
    }
    EXPECT_EQ(bottoms.size(), r.lines);
  }
}

}  // namespace
