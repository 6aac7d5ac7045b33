// One form with every control in Liberation Sans on the simulated screen:
// the page drawn into its picture and copied onto the view, the controls
// moved onto their boxes and drawn by the toolkit, compared exactly with the
// reviewed picture (layout/tests/data/form-controls.png), plus pixel probes
// of the field boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "layout/forms/TagSELECT.h"
#include "layout/forms/TagTEXTAREA.h"
#include "layout/tests/support/ApprovedPicture.h"
#include "layout/tests/support/FormPage.h"
#include "layout/views/XFileField.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/widgets/ComboBox.h"

namespace {

constexpr int kWidth = 800;

class FormPicture : public FormPage {
 protected:
  void SetUp() override {
    // The button pictures come from the working directory.
    for (const char* bmp : {"radiobtn.bmp", "checkbtn.bmp"})
      std::filesystem::copy_file(std::filesystem::path(QJN_SOURCE_DIR) / "box" / bmp, root_.path() + "/" + bmp);
    ASSERT_NO_FATAL_FAILURE(FormPage::SetUp());
    platform::makeParentDirs(root_.host("/fonts/sans.ttf"));
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                               root_.host("/fonts/sans.ttf"));
    _zelcorefont* engine = zeldrv_freetype_CreateFont("/fonts/sans.ttf", 16, 16);
    ASSERT_NE(engine, nullptr);
    zelGUI_AddFont(engine, "sans");
    zelFont_SetSysFont("sans");
  }

  // The page into its picture, the picture onto the view, then every
  // control onto its box; the screen rows of the page as RGB.
  std::vector<unsigned char> show(int height) {
    doc->layoutPage(kWidth);
    PaintPort* port = zelPaintPort_Create(kWidth, height);
    doc->drawPaintport(port, kWidth, height);
    zelViewPort_MoveTo(vp, 0, 0);
    zelViewPort_TailorBitmap(vp, 0, 0, kWidth, height, port);
    zelPaintPort_Destroy(port);
    void* pos = doc->m_formFieldList.m_pFirst;
    while (pos) static_cast<_TagFORMFIELD*>(doc->m_formFieldList.getNext(pos))->moveCtrl(0, 0);
    std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * height * 3);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t v = screen(x, y);
        unsigned char* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
        p[0] = static_cast<unsigned char>(v >> 16);
        p[1] = static_cast<unsigned char>(v >> 8);
        p[2] = static_cast<unsigned char>(v);
      }
    return rgb;
  }
};

TEST_F(FormPicture, EveryControl) {
  TreeBuilder& b = *build;
  form("");
  b.open(TAG_B, "", "Name ");
  b.close(TAG_B);
  auto* text = static_cast<_TagINPUT*>(b.single(TAG_INPUT, "name=t value=\"Text field\"", " after the field"));
  b.single(TAG_BR);
  b.single(TAG_INPUT, "type=password name=p value=secret size=8", " ");
  b.single(TAG_INPUT, "type=checkbox name=c checked", " check ");
  b.single(TAG_INPUT, "type=radio name=r value=1 checked", " one ");
  b.single(TAG_INPUT, "type=radio name=r value=2", " two");
  b.single(TAG_BR);
  auto* file = static_cast<_TagINPUT*>(b.single(TAG_INPUT, "type=file name=f size=10", " "));
  b.single(TAG_INPUT, "type=image name=i src=missing.png", " image ");
  b.single(TAG_INPUT, "type=hidden name=h value=x", "");
  b.single(TAG_BR);
  auto* fruit = static_cast<_TagSELECT*>(b.rawField(TAG_SELECT, "<option>Melon<option selected>Figs", "name=s", " "));
  b.rawField(TAG_SELECT, "<option>One<option selected>Two<option>Three", "name=l size=3", " ");
  b.rawField(TAG_TEXTAREA, "Some text\r\non two lines", "name=ta cols=16 rows=3", "");
  b.single(TAG_BR);
  auto* submit = static_cast<_TagINPUT*>(b.single(TAG_INPUT, "type=submit name=go value=Send", " "));
  b.single(TAG_INPUT, "type=reset", " ");
  b.single(TAG_INPUT, "type=button value=Press", "");
  b.close(TAG_FORM);
  b.finish();
  doc->layoutPage(kWidth);
  const int height = static_cast<int>(std::min<long>(doc->pageHeight + 8, 600));
  const auto rgb = show(height);
  compareWithApproved("form-controls", rgb, kWidth, height);
  // The box rows: the text and file boxes are 20 x tw("X") + 16 (file:
  // tw("File..") x size + 16) by lh + 6 with a black outline and a grey
  // ring of the inset round the control.
  EXPECT_EQ(text->m_lWidth, 20 * tw("X") + 16);
  EXPECT_EQ(text->m_lHeight, lh() + 6);
  EXPECT_EQ(file->m_lWidth, 10 * tw("File..") + 16);
  EXPECT_EQ(dynamic_cast<_xFileField*>(file->m_pCtrl.get())->m_button.m_lWidth, 53);
  for (_TagINPUT* in : {text, file}) {
    const int x = static_cast<int>(in->m_lX), y = static_cast<int>(in->m_lY + in->m_lHeight / 2);
    EXPECT_EQ(screen(x, y), 0x000000u);
    EXPECT_EQ(screen(x + 1, y), 0xAAAAAAu);
    EXPECT_EQ(screen(static_cast<int>(in->m_lX + in->m_lWidth - 1), y), 0x000000u);
  }
  // "Melon" and "Figs": six "X" wide beside the drop-down button and the
  // inset 2 on both sides, the combo box inside the grey ring.
  EXPECT_EQ(fruit->m_lWidth, 6 * tw("X") + ComboBox::kButtonSpan + 4);
  {
    const int x = static_cast<int>(fruit->m_lX), y = static_cast<int>(fruit->m_lY + fruit->m_lHeight / 2);
    EXPECT_EQ(screen(x, y), 0x000000u);
    EXPECT_EQ(screen(x + 1, y), 0xAAAAAAu);
    EXPECT_EQ(screen(static_cast<int>(fruit->m_lX + fruit->m_lWidth - 1), y), 0x000000u);
  }
  // The push button covers its box but the one-pixel ring.
  EXPECT_EQ(submit->m_lWidth, tw("Send") + 14);
  EXPECT_EQ(screen(static_cast<int>(submit->m_lX), static_cast<int>(submit->m_lY + 3)), 0x000000u);
}

}  // namespace
