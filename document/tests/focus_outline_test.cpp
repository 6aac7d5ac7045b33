// The focus outline on the simulated screen: three rings in the focus
// colour around the focused link, the old outline copied back from the page
// picture on the next move, nothing while the browser draws no focus marks.
#include <gtest/gtest.h>

#include <memory>

#include "document/tests/support/FocusPage.h"
#include "layout/tests/support/SimScreen.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/forms/TagINPUT.h"
#include "layout/views/XFileField.h"
#include "toolkit/draw/PaintPort.h"

namespace {

constexpr uint32_t kFocusScreen = 0xFFFF80;  // the focus colour on the screen (RRGGBB)
constexpr int kWidth = 640, kHeight = 200;

class FocusOutline : public SimScreen {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SimScreen::SetUp());
    savedStatus = _BrowserConfig::m_nUIStatus;
    doc = std::make_unique<FocusDoc>();
    b = std::make_unique<FocusBuilder>(*doc);
    // Line 1 empty, line 2: "xxxx " then two links, line 3 text: every ring
    // of both outlines lies on the page.
    b->build.single(TAG_BR);
    b->build.open(TAG_SPAN, "", "xxxx ");
    b->build.close(TAG_SPAN);
    first = b->link("aaaa");
    second = b->link("bbbb");
    b->build.single(TAG_BR);
    b->build.text("zzzz");
    b->build.finish();
    doc->layoutPage(kWidth);
    port = zelPaintPort_Create(kWidth, kHeight);
    doc->drawPaintport(port, kWidth, kHeight);
    // The view shows the page picture as the document view's draw does.
    zelViewPort_MoveTo(vp, 0, 0);
    zelViewPort_TailorBitmap(vp, 0, 0, kWidth, kHeight, port);
  }
  void TearDown() override {
    _BrowserConfig::m_nUIStatus = savedStatus;
    b.reset();
    doc.reset();
    zelPaintPort_Destroy(port);
    SimScreen::TearDown();
  }
  // The page picture keeps colours as 0xBBGGRR.
  uint32_t pagePixel(int x, int y) {
    const auto v = static_cast<uint32_t>(zelPaintPort_GetPixel(port, x, y));
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
  }
  _TagBeh* show() { return doc->FocusCurClickRegion(visible, vp, port, kFocusNext); }
  // Rings left of a link's first piece, at its middle height.
  void expectRings(const _TagBeh* link, bool on) {
    const zelRect r = *static_cast<const _TextObj*>(link->m_dataList.m_pFirst->m_pObject);
    const int y = (r.top() + r.bottom()) / 2;
    for (int ring = 1; ring <= 3; ++ring) {
      const int x = r.left() - ring;
      if (on)
        EXPECT_EQ(screen(x, y), kFocusScreen) << ring;
      else
        EXPECT_EQ(screen(x, y), pagePixel(x, y)) << ring;
    }
  }

  long savedStatus = 0;
  std::unique_ptr<FocusDoc> doc;
  std::unique_ptr<FocusBuilder> b;
  _TagBeh* first = nullptr;
  _TagBeh* second = nullptr;
  PaintPort* port = nullptr;
  zelRect visible{0, 0, kWidth - 1, kHeight - 1};
};

TEST_F(FocusOutline, MovesDrawTheNewOutlineAndEraseTheOld) {
  _BrowserConfig::m_nUIStatus = 15;
  ASSERT_EQ(doc->FocusNextClickRegion(kFocusNext), first);
  EXPECT_EQ(show(), first);
  expectRings(first, true);
  expectRings(second, false);
  ASSERT_EQ(doc->FocusNextClickRegion(kFocusNext), second);
  EXPECT_EQ(show(), second);
  EXPECT_EQ(doc->m_pPrevFocus, nullptr);
  expectRings(first, false);
  expectRings(second, true);
}

TEST_F(FocusOutline, WithoutFocusMarksNothingIsDrawn) {
  _BrowserConfig::m_nUIStatus = 15 & ~4L;
  ASSERT_EQ(doc->FocusNextClickRegion(kFocusNext), first);
  EXPECT_EQ(show(), first);
  expectRings(first, false);
}

TEST_F(FocusOutline, NothingOutsideABodyPageTheFocusOrThePage) {
  _BrowserConfig::m_nUIStatus = 15;
  EXPECT_EQ(show(), nullptr);  // no focus
  ASSERT_EQ(doc->FocusNextClickRegion(kFocusNext), first);
  visible = zelRect(5000, 5000, 5639, 5199);  // beyond the laid-out page
  EXPECT_EQ(show(), nullptr);
  visible = zelRect(0, 0, kWidth - 1, kHeight - 1);
  doc->bodyPage = false;
  EXPECT_EQ(show(), nullptr);
  expectRings(first, false);
}

TEST_F(FocusOutline, PressedLinkIsInvertedOnTheScreen) {
  const zelRect r = *static_cast<const _TextObj*>(first->m_dataList.m_pFirst->m_pObject);
  const Point p(r.left() + 2, (r.top() + r.bottom()) / 2);
  _TagBeh* hit = doc->pointIn(p);
  ASSERT_EQ(hit, first);
  const uint32_t before = screen(p.x, p.y);
  doc->highLightTarget(hit, p, visible, vp);
  EXPECT_NE(screen(p.x, p.y), before);
  doc->highLightTarget(hit, p, visible, vp);  // exclusive-or: twice is the page again
  EXPECT_EQ(screen(p.x, p.y), before);
  doc->highLightTarget(nullptr, p, visible, vp);
  EXPECT_EQ(screen(p.x, p.y), before);
}

// Fields with real controls: the input focus follows the focus, a file
// input's text field on part 1 and its button on part 2.
class FocusControls : public SimScreen {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SimScreen::SetUp());
    doc = std::make_unique<FocusDoc>();
    doc->view.m_hWindow = static_cast<Pane*>(view);
    b = std::make_unique<FocusBuilder>(*doc);
  }
  void TearDown() override {
    b.reset();
    doc.reset();
    SimScreen::TearDown();
  }
  zelHVIEW focused() const { return reinterpret_cast<zelHVIEW>(winSys->Focus()); }
  std::unique_ptr<FocusDoc> doc;
  std::unique_ptr<FocusBuilder> b;
};

TEST_F(FocusControls, InputFocusFollowsTheMoves) {
  b->build.open(TAG_FORM, "action=x");
  auto* file = static_cast<_TagINPUT*>(b->build.single(TAG_INPUT, "type=file name=f"));
  auto* text = static_cast<_TagINPUT*>(b->build.single(TAG_INPUT, "type=text name=t"));
  b->build.single(TAG_INPUT, "type=hidden name=h");
  b->build.close(TAG_FORM);
  b->build.finish();
  ASSERT_TRUE(file->m_pCtrl && text->m_pCtrl);
  ASSERT_EQ(doc->m_focusList.m_nCount, 2);
  doc->layoutPage(640);
  const zelRect visible(0, 0, 639, 479);
  auto* fileField = dynamic_cast<_xFileField*>(file->m_pCtrl.get());
  ASSERT_NE(fileField, nullptr);
  struct Step {
    long code;
    _TagINPUT* focus;
    zelHVIEW input;
  } steps[] = {{kFocusNext, file, file->m_pCtrl->handle()},
               {kFocusNext, file, fileField->m_button.handle()},
               {kFocusNext, text, text->m_pCtrl->handle()},
               {kFocusPrev, file, fileField->m_button.handle()},
               {kFocusPrev, file, file->m_pCtrl->handle()}};
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    ASSERT_EQ(doc->FocusNextClickRegion(static_cast<int>(s.code)), s.focus);
    EXPECT_EQ(doc->FocusCurClickRegion(visible, vp, nullptr, s.code), s.focus);
    EXPECT_EQ(focused(), s.input);
  }
}

}  // namespace
