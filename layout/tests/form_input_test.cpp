// INPUT: attributes, boxes and native controls, values, control moves and
// the image input's size.
#include <gtest/gtest.h>

#include <string>

#include "layout/flow/LayoutStatus.h"
#include "layout/tests/support/FormPage.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "layout/tests/support/Magick.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/views/XFileField.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

// Takes INPUT elements from their attributes to a type, a box and a native control. Creating one
// parses the attributes, measures the box with the page's font and, for the types that have one,
// makes the control; layout later sets the box position and moveCtrl carries the control there.
// Values are read back through the control where there is one, so several tests look at both the
// element and its view. Style rules are applied on creation, so a rule has to be read before the
// INPUT it should affect.
class InputBox : public FormPage {};

// Sizes that are zero, negative or no number fall back to 20, and an unknown type to text. When an
// attribute is repeated the last one counts. Read-only needs the value true, in either case; the
// bare word is not enough. Numbers that are too large are held at 1 << 24, while a missing
// maxlength keeps 0x7FFFFFFF.
TEST_F(InputBox, TypesAndAttributes) {
  const struct {
    const char* attr;
    int type;
    long size;
    long maxLength;
    bool readOnly;
  } rows[] = {
      {"", kInputText, 20, 0x7FFFFFFF, false},
      {"type=TEXT", kInputText, 20, 0x7FFFFFFF, false},
      {"type=Text size=0", kInputText, 20, 0x7FFFFFFF, false},
      {"type=nonsense size=-4", kInputText, 20, 0x7FFFFFFF, false},
      {"type=radio type=image size=abc", kInputImage, 20, 0x7FFFFFFF, false},
      {"type=password size=3 maxlength=8", kInputPassword, 3, 8, false},
      {"readonly", kInputText, 20, 0x7FFFFFFF, false},
      {"readonly=readonly", kInputText, 20, 0x7FFFFFFF, false},
      {"readonly=TRUE", kInputText, 20, 0x7FFFFFFF, true},
      {"readonly=true readonly=false", kInputText, 20, 0x7FFFFFFF, false},
      // Numbers are held in range where they are read.
      {"size=99999999999 maxlength=99999999999", kInputText, 1 << 24, 1 << 24, false},
      {"type=hidden", kInputHidden, 20, 0x7FFFFFFF, false},
  };
  for (const auto& r : rows) {
    _TagINPUT* in = input(r.attr);
    EXPECT_EQ(in->m_nType, r.type) << r.attr;
    EXPECT_EQ(in->m_lSize, r.size) << r.attr;
    EXPECT_EQ(in->m_lMaxLength, r.maxLength) << r.attr;
    EXPECT_EQ(in->m_fReadOnly != 0, r.readOnly) << r.attr;
  }
}

// Field widths are the size times a sample text plus 16, and the sample depends on the type: "X"
// for text, "*" for passwords, the button label for files. Buttons take their caption plus 14,
// with the type's name as the caption when no value is given.
TEST_F(InputBox, BoxSizes) {
  const long X = tw("X"), star = tw("*"), file = tw("File..");
  const struct {
    const char* attr;
    long width, height, inset;
  } rows[] = {
      {"", 20 * X + 16, lh() + 6, 2},
      {"size=5", 5 * X + 16, lh() + 6, 2},
      {"type=password", 20 * star + 16, lh() + 6, 2},
      {"type=file", 20 * file + 16, lh() + 6, 2},
      {"type=image", 20, 20, 0},
      {"type=checkbox", 16, 16, 0},
      {"type=radio", 15, 15, 1},
      {"type=submit", tw("submit") + 14, lh() + 2, 1},
      {"type=reset value=Clear", tw("Clear") + 14, lh() + 2, 1},
      {"type=button", tw("button") + 14, lh() + 2, 1},
      {"type=hidden", 0, 0, 0},
      // Widths run in 64 bits and are held to the page.
      {"size=16777216", clampPage(16777216LL * X + 16), lh() + 6, 2},
  };
  for (const auto& r : rows) {
    _TagINPUT* in = input(r.attr);
    EXPECT_EQ(in->m_lWidth, r.width) << r.attr;
    EXPECT_EQ(in->m_lHeight, r.height) << r.attr;
    EXPECT_EQ(in->m_lCtrlInset, r.inset) << r.attr;
  }
}

TEST_F(InputBox, FileFieldWithAFortyEightPixelLabel) {
  // The cell font: "File.." is six cells of 8 pixels.
  ASSERT_EQ(tw("File.."), 48);
  _TagINPUT* in = input("type=file value=preset");
  // 20 labels of 48 pixels plus 16 make 976.
  EXPECT_EQ(in->m_lWidth, 976);
  auto* field = dynamic_cast<_xFileField*>(in->m_pCtrl.get());
  ASSERT_TRUE(field);
  EXPECT_EQ(field->m_button.m_lWidth, 53);
  // The text part, a gap of 1, the button of 53 and 4 for the inset on both sides fill the box,
  // which leaves 918 for the text part.
  EXPECT_EQ(field->m_lWidth + 1 + field->m_button.m_lWidth + 4, in->m_lWidth);
  EXPECT_EQ(in->m_nFocusPart, 1);
  EXPECT_FALSE(in->hasValueAttribute());
  EXPECT_NE(field->m_button.handle(), 0);
  in->m_lX = 10;
  in->m_lY = 20;
  // The browser area takes in the whole field: a view that stays wholly
  // outside it is not moved.
  const long areaRight = _BrowserConfig::m_nBrowserPosX2;
  // This limit is static and shared by all pages, so it is widened for the one move and put back
  // straight afterwards.
  _BrowserConfig::m_nBrowserPosX2 = 1279;
  in->moveCtrl(0, 0);
  _BrowserConfig::m_nBrowserPosX2 = areaRight;
  EXPECT_EQ(field->m_lLeft, 12);
  EXPECT_EQ(field->m_lTop, 22);
  // With the inset of 2 the field starts at 12, so the button lands at 12 + 918 + 1 = 931.
  EXPECT_EQ(field->m_button.m_lLeft, 12 + field->m_lWidth + 1);
  EXPECT_EQ(field->m_button.m_lTop, 22);
  // A script never chooses the file.
  in->setData(0, "/etc/passwd");
  EXPECT_EQ(text(in->getValue()), "");
}

TEST_F(InputBox, ControlsAndValues) {
  // The entity is decoded before the text reaches the control, so the value is three characters
  // long and fits the limit of 4.
  _TagINPUT* t = input("value=\"a&amp;b\" maxlength=4");
  EXPECT_EQ(text(t->getValue()), "a&b");
  EXPECT_EQ(zelView_GetValue(t->m_pCtrl->handle(), 2004), 4);
  _TagINPUT* p = input("type=password value=secret");
  EXPECT_EQ(zelView_GetValue(p->m_pCtrl->handle(), 2003), '*');
  EXPECT_EQ(text(p->getValue()), "secret");
  // A checked box without a value reads "on". The radio button below has a value but is not
  // checked, so it reads empty.
  _TagINPUT* c = input("type=checkbox checked");
  EXPECT_EQ(zelView_GetValue(c->m_pCtrl->handle(), 3), 1);
  EXPECT_EQ(text(c->getValue()), "on");
  _TagINPUT* r = input("type=radio value=x");
  EXPECT_EQ(text(r->getValue()), "");
  // An empty value counts as none, and the caption falls back to the type's name.
  _TagINPUT* s = input("type=submit value=\"\"");
  EXPECT_STREQ(s->valueText(), "submit");
  EXPECT_EQ(text(s->getValue()), "submit");
  // The control names the element in its notifications, by a number no
  // other element has had.
  EXPECT_EQ(zelView_GetValue(s->m_pCtrl->handle(), 1), s->m_nNumber);
  EXPECT_NE(s->m_nNumber, r->m_nNumber);
  t->setData(0, "set");
  EXPECT_EQ(text(t->getValue()), "set");
  t->setData(1, "ignored");
  EXPECT_EQ(text(t->getValue()), "set");
  // Without a control the value reads empty.
  t->m_pCtrl.reset();
  EXPECT_EQ(text(t->getValue()), "");
  t->reset();
}

TEST_F(InputBox, ControlMovesOnceAndHiddenFieldsStay) {
  _TagINPUT* in = input("");
  // -100 marks a control that has not been placed yet.
  EXPECT_EQ(in->m_lCtrlX, -100);
  in->m_lX = 30;
  in->m_lY = 40;
  EXPECT_EQ(in->moveCtrl(5, 6), 1);
  EXPECT_EQ(in->m_pCtrl->m_lLeft, 30 + 5 + 2);
  EXPECT_EQ(in->m_pCtrl->m_lTop, 40 + 6 + 2);
  // The control is shifted behind the element's back; if the second call moved it again, the 0
  // would be replaced by 37.
  in->m_pCtrl->m_lLeft = 0;
  in->moveCtrl(5, 6);
  EXPECT_EQ(in->m_pCtrl->m_lLeft, 0) << "an unchanged position moves nothing";
  doc->read("input { display: none }");
  _TagINPUT* hidden = input("");
  hidden->m_lX = 1;
  const long before = hidden->m_pCtrl->m_lLeft;
  // A control that is not displayed answers 2 instead of 1 and keeps both its place and the -100
  // mark.
  EXPECT_EQ(hidden->moveCtrl(100, 100), 2);
  EXPECT_EQ(hidden->m_pCtrl->m_lLeft, before);
  EXPECT_EQ(hidden->m_lCtrlX, -100);
}

TEST_F(InputBox, ImageInputTakesItsPictureSizeOnce) {
  _TagINPUT* in = input("type=image src=i.png name=i value=v");
  EXPECT_EQ(text(in->getSrc()), "i.png");
  EXPECT_EQ(in->m_lWidth, 20);
  EXPECT_EQ(in->m_lHeight, 20);
  EXPECT_EQ(in->m_pCtrl, nullptr);
  in->takeImageSize(64, 48);
  // Only the first picture size counts; this second one must change nothing.
  in->takeImageSize(10, 10);
  EXPECT_EQ(in->m_lWidth, 64);
  EXPECT_EQ(in->m_lHeight, 48);
  in->m_lX = 5;
  in->m_lY = 5;
  EXPECT_EQ(in->pointIn(Point(5, 5)), 1);
  // The box covers 5 to 5 + 64 - 1 = 68 across and 5 to 5 + 48 - 1 = 52 down, so 69 is outside.
  // This type has no control, and its value comes from the attribute.
  EXPECT_EQ(in->pointIn(Point(68, 52)), 1);
  EXPECT_EQ(in->pointIn(Point(69, 52)), 0);
  EXPECT_EQ(text(in->getValue()), "v");
}

// The document's image-size step sizes an image input from its picture, once,
// as it sizes IMGs; a removed image input no longer uses its picture (the
// picture that came stays, unused, as one of the few markup may name again).
TEST_F(InputBox, ImageInputSizedByTheDocumentsImageStep) {
  _TagINPUT* in = input("type=image src=i.png name=i");
  // This local hides the fixture's text() helper for the rest of the test.
  _TagINPUT* text = input("name=t");
  ASSERT_NE(doc->imageResource("i.png"), nullptr);
  ASSERT_TRUE(doc->deliverImage("i.png", magick("-size 64x48 xc:red png:-")));
  // Delivery alone does not size the box; the layout that follows hands the picture's size to the
  // input.
  doc->layoutPage(640);
  EXPECT_EQ(in->m_lWidth, 64);
  EXPECT_EQ(in->m_lHeight, 48);
  ASSERT_TRUE(doc->deliverImage("i.png", magick("-size 10x10 xc:red png:-")));
  doc->layoutPage(640);
  EXPECT_EQ(in->m_lWidth, 64);
  EXPECT_EQ(text->imageSource().isEmpty(), true);

  _Tag* children = doc->root.m_pChild;
  // The root lets go of its children before they are removed, so it never points at destroyed
  // nodes. The pointers in and text must not be used after this.
  doc->root.m_pChild = nullptr;
  doc->removeTagTree(children);
  _ImageRes* kept = doc->imageResource("i.png");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->m_users.m_pFirst, nullptr);
  // The picture is still held but has no users, so this layout must not reach the removed input
  // through it.
  doc->layoutPage(640);
}

TEST_F(InputBox, FocusListAndFormJoining) {
  _TagFORM* f = form("");
  _TagINPUT* h = input("type=hidden name=h");
  _TagINPUT* t = input("name=t");
  _TagINPUT* img = input("type=image");
  build->close(TAG_FORM);
  _TagINPUT* outside = input("name=o");
  EXPECT_EQ(h->m_pForm, f);
  EXPECT_EQ(outside->m_pForm, nullptr);
  // The form counts hidden fields too: h is 0, t is 1 and the image is 2. The focus list leaves
  // the hidden one out and so starts with t. The document's own field list also takes the input
  // after the form, as number 3.
  EXPECT_EQ(f->m_fieldList.getObjID(img), 2);
  EXPECT_EQ(doc->m_focusList.getObjID(h), -1);
  EXPECT_EQ(doc->m_focusList.getObjID(t), 0);
  EXPECT_EQ(doc->m_focusList.getObjID(img), 1);
  EXPECT_EQ(doc->m_formFieldList.getObjID(outside), 3);
}

}  // namespace

namespace {

TEST_F(InputBox, BoxSitsOnTheLineBeforeItsText) {
  build->open(TAG_B, "", "ab ");
  build->close(TAG_B);
  _TagINPUT* in = input("size=2");
  build->text("tail");
  build->finish();
  doc->layoutPage(600);
  const auto pieces = piecesOf(in);
  ASSERT_FALSE(pieces.empty());
  EXPECT_GT(in->m_lX, 0);
  // The text after the INPUT belongs to its element, so its first piece starts exactly where the
  // box ends.
  EXPECT_EQ(pieces[0].left, in->m_lX + in->m_lWidth);
  EXPECT_LE(in->m_lY + in->m_lHeight - 1, pieces[0].bottom + 1);
  // Laid out, the control follows the box once the page is placed.
  in->moveCtrl(0, 0);
  EXPECT_EQ(in->m_pCtrl->m_lLeft, in->m_lX + 2);
  EXPECT_EQ(in->m_pCtrl->m_lTop, in->m_lY + 2);
  // A second layout keeps the box on the first line.
  const long x = in->m_lX, y = in->m_lY;
  // Laying out again must start from scratch; a position added to the old one would push the box
  // along or down a line.
  doc->layoutPage(600);
  EXPECT_EQ(in->m_lX, x);
  EXPECT_EQ(in->m_lY, y);
}

}  // namespace
