// Blocks that follow a floating picture: their text flows beside it, as the
// picture's own text does, whether the float comes from the align attribute
// or from a style sheet, on the left or on the right.
#include <gtest/gtest.h>

#include <string>

#include "document/tests/support/MarkupPage.h"
#include "layout/tree/TagBeh.h"
#include "layout/tree/TextObj.h"

namespace {

// The first piece of the node whose text is `text`; null when none.
const _TextObj* pieceOf(MarkupPage& p, const char* text) {
  const _TextObj* found = nullptr;
  forEachTagFrom(p.first(), [&](_Tag* n) {
    const _TagBeh* beh = n->getBeh();
    if (found || !beh || !beh->m_dataList.m_pFirst || !n->m_text.equals(String(text))) return;
    found = static_cast<const _TextObj*>(beh->m_dataList.m_pFirst->m_pObject);
  });
  return found;
}

TEST(FloatBeside, TextOfAFollowingBlockFlowsBesideThePicture) {
  const char* sheet = "<style>img.left {float:left} img.right {float:right}</style>";
  const struct {
    std::string picture;
    bool left;
  } rows[] = {
      {"<img align=left width=100 height=80>", true},
      {"<img class=left width=100 height=80>", true},
      {"<img align=right width=100 height=80>", false},
      {"<img class=right width=100 height=80>", false},
  };
  for (const auto& r : rows) {
    for (const char* block : {"<p>beside</p>", "<div>beside</div>", "<h3>beside</h3>"}) {
      MarkupPage p(std::string("<html><head>") + sheet + "</head><body>" + r.picture + block + "</body></html>");
      p.page.setWidth(640);
      p.page.layout();
      const _TextObj* own = pieceOf(p, "beside");
      ASSERT_NE(own, nullptr) << r.picture << block;
      // Beside the picture: starting above its bottom, clear of its side.
      EXPECT_LT(own->top(), 80) << r.picture << block;
      if (r.left)
        EXPECT_GE(own->left(), 100) << r.picture << block;
      else
        EXPECT_LE(own->right(), 640 - 100) << r.picture << block;
    }
  }
}

// A line of text before the picture keeps the picture below it, and text
// after the picture's bottom gets the whole width back.
TEST(FloatBeside, TextAfterThePicturesBottomTakesTheWholeWidth) {
  MarkupPage p("<html><body>first<br><img align=left width=100 height=40><p>beside</p>"
               "<p>a</p><p>b</p><p>c</p><p>d</p><p>e</p><p>below</p></body></html>");
  p.page.setWidth(640);
  p.page.layout();
  const _TextObj* first = pieceOf(p, "first");
  const _TextObj* beside = pieceOf(p, "beside");
  const _TextObj* below = pieceOf(p, "below");
  ASSERT_TRUE(first && beside && below);
  EXPECT_LT(first->left(), 100);
  EXPECT_GE(beside->left(), 100);
  EXPECT_GE(below->top(), first->bottom() + 40);
  EXPECT_LT(below->left(), 100);
}

}  // namespace
