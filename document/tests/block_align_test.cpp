// Paragraphs, headings and cells aligned by a style sheet, by an inline
// style or by the align attribute, laid out in the cell font: the style
// moves the text as the attribute does, and the text after the block keeps
// the page's alignment.
#include <gtest/gtest.h>

#include <string>

#include "document/tests/support/MarkupPage.h"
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

}  // namespace
