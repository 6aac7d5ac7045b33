// Whole pages painted with Liberation Sans at 640 wide, compared exactly
// with reviewed pictures (layout/tests/data/*.png), plus pixel probes of the
// rows the drawing rules fix. QJN_APPROVE=1 writes the pictures anew; a
// mismatch writes "<name>.received.png" into the working directory for
// review.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "layout/elements/BodyElements.h"
#include "layout/elements/ListElements.h"
#include "layout/elements/TagA.h"
#include "layout/elements/TagHR.h"
#include "layout/elements/TagDIV.h"
#include "layout/image/ImageMap.h"
#include "layout/image/TagIMG.h"
#include "layout/font/HTMLFont.h"
#include "layout/table/TableElements.h"
#include "layout/tests/support/ApprovedPicture.h"
#include "layout/tests/support/TestDocument.h"
#include "layout/tests/support/TreeBuilder.h"
#include "layout/tree/BrowserConfig.h"
#include "platform/BoxRoot.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/WinObj.h"
#include "webbase/image/Image.h"
#include "webbase/markup/TagNames.h"

namespace {

// Builds whole pages tag by tag, lays them out 640 wide with a real font and paints them into an
// off-screen port. Each test then probes single pixels whose colours follow from the markup and
// ends by comparing the entire picture with its approved one. paint() sets the port and height
// that the probes and the comparison read, so it has to run first, and pictures must be attached
// before it. Outlines drawn into the port after paint() become part of the compared picture.
// Probed colours are 0xBBGGRR, the markup's #RRGGBB.
const char* kSans = "/fonts/sans.ttf";
constexpr int kWidth = 640;

// Picture rows as 8-bit RGB.
std::vector<unsigned char> rgbOf(PaintPort* port, int w, int h) {
  // Three bytes a pixel and no padding between rows: 640 x 40 gives 76,800 bytes.
  std::vector<unsigned char> out(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t v = static_cast<uint32_t>(zelPaintPort_GetPixel(port, x, y));
      unsigned char* p = &out[(static_cast<size_t>(y) * w + x) * 3];
      // The pixel holds red in its low byte, so taking bytes from the low end up gives R, G, B.
      p[0] = static_cast<unsigned char>(v);
      p[1] = static_cast<unsigned char>(v >> 8);
      p[2] = static_cast<unsigned char>(v >> 16);
    }
  return out;
}

// A 24-bit BMP of w x h: a checker of two colours (0xRRGGBB) in 4-pixel cells.
std::vector<unsigned char> checkerBmp(int w, int h, uint32_t a, uint32_t b) {
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels need 15 bytes and take 16, while 16
  // pixels need exactly 48.
  const int row = (w * 3 + 3) & ~3;
  // 54 is the 14-byte file header plus the 40-byte info header; a 16 x 16 picture comes to 54 +
  // 768 = 822 bytes. Fields not written below stay 0, which for the compression field means plain
  // pixels.
  std::vector<unsigned char> d(static_cast<size_t>(54 + row * h), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    // Low byte first, as BMP stores its numbers whatever the host's byte order.
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  d[0] = 'B';
  d[1] = 'M';
  put32(2, static_cast<uint32_t>(d.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  // A positive height means the rows run from the bottom up, so y = 0 below is the lowest row of
  // the picture.
  put32(22, static_cast<uint32_t>(h));
  d[26] = 1;
  d[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The top left corner gets colour a when the height is an odd number of cells less one row
      // of cells: for 48 rows the top row is y = 47, 47 / 4 = 11 is odd, so a. The 16-row pictures
      // agree, with 15 / 4 = 3.
      const uint32_t c = ((x / 4 + y / 4) % 2) ? a : b;
      unsigned char* p = &d[static_cast<size_t>(54 + y * row + x * 3)];
      // BMP pixels are blue, green, red, which is 0xRRGGBB read from its low byte.
      p[0] = static_cast<unsigned char>(c);
      p[1] = static_cast<unsigned char>(c >> 8);
      p[2] = static_cast<unsigned char>(c >> 16);
    }
  return d;
}

class PagePictures : public testing::Test {
 protected:
  void SetUp() override {
    // The font is copied into the temporary box root, since the engine is given the path inside
    // the box and not the host's. copy_file makes no directories, so they come first.
    platform::makeParentDirs(root.host(kSans));
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", root.host(kSans));
    WinObj::InitialObjMan();
    FNT_SysFont = new Font;
    _zelcorefont* engine = zeldrv_freetype_CreateFont(kSans, 16, 16);
    // A fatal failure here ends SetUp and the test body is skipped, so no page is built without
    // its font.
    ASSERT_NE(engine, nullptr);
    zelGUI_AddFont(engine, "sans");
    // Selects the font by the name it was added under one line above; the two strings must agree.
    zelFont_SetSysFont("sans");
    HTMLFontInitFontSize(_BrowserConfig::m_lFontWidth, _BrowserConfig::m_lFontHeight);
    doc = std::make_unique<TestDocument>();
    build = std::make_unique<TreeBuilder>(doc.get(), &doc->root);
  }
  void TearDown() override {
    // The port is null when a test stopped at an assertion before paint().
    if (port) zelPaintPort_Destroy(port);
    build.reset();
    // The document goes before the image, because its elements may still point at it.
    doc.reset();
    image.remove();
    delete FNT_SysFont;
    FNT_SysFont = nullptr;
    WinObj::ReleaseObjMan();
  }

  // Call it once a test: it overwrites port, and TearDown destroys just the one it finds there.
  void paint() {
    doc->layoutPage(kWidth);
    // Eight spare rows below the page and never fewer than 40: a page 20 high gives 40, one 500
    // high gives 508. A change in page height therefore changes the picture's size too.
    height = static_cast<int>(std::max<long>(doc->pageHeight + 8, 40));
    port = zelPaintPort_Create(kWidth, height);
    doc->drawPaintport(port, kWidth, height);
  }

  uint32_t at(int x, int y) const { return static_cast<uint32_t>(zelPaintPort_GetPixel(port, x, y)) & 0xFFFFFF; }

  // Compares the picture with the approved one.
  void compareWith(const std::string& name) { compareWithApproved(name, rgbOf(port, kWidth, height), kWidth, height); }

  // Declared first and so destroyed last: the box's files outlive the other members.
  platform::TempBoxRoot root;
  std::unique_ptr<TestDocument> doc;
  std::unique_ptr<TreeBuilder> build;
  PaintPort* port = nullptr;
  int height = 0;
  // Owned by the fixture; resources and styles merely point at it.
  _Image image;
  _ImageRes picture;
};

// Puts the inline elements on shared lines, so a wrong width in one shifts all that follow it in
// the picture. The text handed to close() stands after the element, outside its style.
TEST_F(PagePictures, PhraseElementsFontHeadingsLinksAndPre) {
  TreeBuilder& b = *build;
  b.open(TAG_H1, "", "Heading one");
  b.close(TAG_H1);
  b.open(TAG_H3, "align=center", "Centred heading three");
  b.close(TAG_H3);
  b.open(TAG_B, "", "bold");
  b.close(TAG_B, " ");
  b.open(TAG_I, "", "italic");
  b.close(TAG_I, " ");
  b.open(TAG_U, "", "underline");
  b.close(TAG_U, " ");
  b.open(TAG_S, "", "struck");
  b.close(TAG_S, " x");
  b.open(TAG_SUP, "", "sup");
  b.close(TAG_SUP, " x");
  b.open(TAG_SUB, "", "sub");
  b.close(TAG_SUB, " ");
  b.open(TAG_TT, "", "fixed");
  b.close(TAG_TT, " ");
  b.open(TAG_BIG, "", "big");
  b.close(TAG_BIG, " ");
  b.open(TAG_SMALL, "", "small");
  b.close(TAG_SMALL, " ");
  b.open(TAG_SPAN, "style=\"text-decoration:overline\"", "over");
  b.close(TAG_SPAN);
  b.single(TAG_BR);
  // The nested FONT tags check both kinds of size: +2 counts from the base size 3 and gives 5, the
  // inner 2 is absolute. After both are closed, "plain" must be back at the base size and colour.
  b.open(TAG_FONT, "color=#cc0000 size=+2", "red five ");
  b.open(TAG_FONT, "size=2 color=#008800", "green two");
  b.close(TAG_FONT, " ");
  b.close(TAG_FONT, "plain ");
  auto* a = static_cast<_TagA*>(b.open(TAG_A, "href=next.htm", "a link"));
  b.close(TAG_A, " and ");
  // The inline style has to win over the usual link colour and underline, unlike the link before
  // it.
  b.open(TAG_A, "href=x style=\"color:#008800;text-decoration:none\"", "a green link");
  b.close(TAG_A);
  b.open(TAG_PRE, "", "pre  formatted\n  two lines");
  b.close(TAG_PRE);
  b.open(TAG_P, "align=right", "A right-aligned paragraph.");
  b.close(TAG_P);
  paint();
  // The link word: blue, underlined on rows Y - 1 and Y.
  const auto* p = static_cast<const _TextObj*>(a->m_dataList.m_pFirst->m_pObject);
  // Every column is probed, right edge included, so a gap in the underline between letters or at
  // the ends fails.
  for (int x = p->left(); x <= p->right(); ++x) {
    EXPECT_EQ(at(x, p->bottom() - 1), 0xFF0000u) << x;
    EXPECT_EQ(at(x, p->bottom()), 0xFF0000u) << x;
  }
  compareWith("page-text");
}

TEST_F(PagePictures, ListsRulesTilingPositionedTextAndFocus) {
  // The checker repeats every 8 pixels, so a 16-pixel tile joins its neighbours without a seam; a
  // shifted tile shows in the picture.
  const auto bmp = checkerBmp(16, 16, 0xE0E8FF, 0xFFFFFF);
  ASSERT_EQ(image.createByBMP(bmp.data(), static_cast<long>(bmp.size())), 1);
  picture.m_pImage = &image;
  auto* body = build->body("text=#202020");
  body->m_pBackImage = &picture;
  TreeBuilder& b = *build;
  // Each type also serves as the item's text, so the picture names the mark it should show.
  const char* types[] = {"type=disc", "type=circle", "type=square", "type=1", "type=a", "type=A", "type=i", "type=I"};
  b.openContainer(TAG_UL, "", "");
  for (const char* t : types) {
    b.openContainer(TAG_LI, t, t);
    b.close(TAG_LI);
  }
  b.close(TAG_UL);
  // Starting at 37 makes long roman marks, xxxvii and xxxviii, which need room to the left of the
  // items.
  b.openContainer(TAG_OL, "start=37 type=i", "");
  b.openContainer(TAG_LI, "", "thirty-seven");
  b.close(TAG_LI);
  b.openContainer(TAG_LI, "", "thirty-eight");
  b.close(TAG_LI);
  auto* imageItem = static_cast<_TagLI*>(b.openContainer(TAG_LI, "style=\"color:#0000ff\"", "picture mark"));
  b.close(TAG_LI);
  b.close(TAG_OL);
  b.openContainer(TAG_LI, "", "an item outside lists");
  b.close(TAG_LI);
  auto* grooved = static_cast<_TagHR*>(b.single(TAG_HR, "size=8 width=50%", ""));
  b.single(TAG_HR, "", "");
  b.single(TAG_HR, "noshade width=200", "");
  b.single(TAG_HR, "color=#00aa00 size=6", "");
  b.open(TAG_SPAN, "style=\"position:absolute;left:400px;top:8px;color:#aa00aa\"", "positioned");
  b.close(TAG_SPAN);
  // The mark's picture is put straight into the item's style, with no sheet or download, and taken
  // out after painting so that the style no longer points at the fixture's member.
  imageItem->m_pStyle->m_info.m_pListStyleImage = &picture;
  paint();
  imageItem->m_pStyle->m_info.m_pListStyleImage = nullptr;
  // A focus outline around the grooved rule, as block boxes draw theirs.
  _DrawInfor info;
  zelRect clip(0, 0, kWidth - 1, height - 1);
  info.m_hPaintPort = port;
  info.m_pClip = &clip;
  // Drawn after paint() into the same port, so the outline is in the approved picture too.
  grooved->paintFocusRect(&info, grooved->m_nLineLeft, grooved->m_nLineTop, grooved->m_nLineWidth, grooved->m_nSize, 1);
  // Grooved rule: light top rows, dark bottom rows.
  const int L = grooved->m_nLineLeft, T = grooved->m_nLineTop, R = L + grooved->m_nLineWidth - 1;
  const int B = T + grooved->m_nSize - 1;
  // The probes stay 4 pixels away from the corners, where light and dark edges meet.
  EXPECT_EQ(at(L + 4, T), 0xBFBFBFu);
  EXPECT_EQ(at(L + 4, T + 1), 0xBFBFBFu);
  EXPECT_EQ(at(R - 4, B), 0x7F7F7Fu);
  EXPECT_EQ(at(R, B - 3), 0x7F7F7Fu);
  // One pixel outside the rule lies the outline, whose screen colour 0xFFFF80 reads 0x80FFFF here.
  EXPECT_EQ(at(L - 1, T - 1), 0x80FFFFu);
  compareWith("page-lists");
}

TEST_F(PagePictures, PortalOfTablesNestedThreeDeep) {
  const auto bmp = checkerBmp(16, 16, 0xD8E8D8, 0xF0F8F0);
  ASSERT_EQ(image.createByBMP(bmp.data(), static_cast<long>(bmp.size())), 1);
  TreeBuilder& b = *build;
  // Three tables, each in a cell of the one before. The returned elements are kept so that the
  // probes follow the layout's own boxes instead of fixed coordinates.
  auto* outer = static_cast<_TagTABLE*>(b.openContainer(TAG_TABLE, "width=600 border=2 cellpadding=4 bgcolor=#f0f0e0"));
  b.row();
  auto* head = static_cast<_TagTD*>(b.cell(TAG_TH, "colspan=2 bgcolor=#203060 style=\"color:#ffffff\"", "Portal"));
  b.row();
  auto* menu = static_cast<_TagTD*>(b.cell(TAG_TD, "width=30% valign=top bgcolor=#e0e8ff"));
  for (const char* item : {"News", "Weather", "Films"}) {
    b.open(TAG_A, "href=x.htm", item);
    b.close(TAG_A);
    b.single(TAG_BR);
  }
  b.cell(TAG_TD);
  auto* middle = static_cast<_TagTABLE*>(b.openContainer(TAG_TABLE, "width=100% border=1 background=bg.bmp"));
  // The colour sits on the row, not on the cells; the table's second row has none and lets the
  // background picture through.
  b.row("bgcolor=#ffffe0");
  auto* today = static_cast<_TagTD*>(b.cell(TAG_TD, "", "Today"));
  b.cell(TAG_TD, "align=right");
  b.open(TAG_A, "href=more.htm", "More");
  b.close(TAG_A);
  b.row();
  auto* overPicture = static_cast<_TagTD*>(b.cell(TAG_TD, "colspan=2 height=90"));
  auto* inner = static_cast<_TagTABLE*>(b.openContainer(TAG_TABLE, "width=80% border=1 cellspacing=4 bgcolor=#ffffff"));
  b.row();
  b.cell(TAG_TD, "", "Item one");
  b.cell(TAG_TD, "width=60 align=right", "9.99");
  b.row();
  b.cell(TAG_TD, "nowrap", "Item two, longer");
  b.cell(TAG_TD, "align=right", "4.50");
  // Closes the inner table, the next line the middle one; row() after that continues the outer
  // table.
  b.close(TAG_TABLE);
  b.close(TAG_TABLE);
  b.row();
  b.cell(TAG_TD, "colspan=2 align=center", "Footer text");
  b.close(TAG_TABLE, "After the tables");
  // The resource is found by the name in the background attribute and needs its picture before
  // painting. It is taken back after paint(), as the fixture owns it.
  doc->imageResource("bg.bmp")->m_pImage = &image;
  paint();
  doc->imageResource("bg.bmp")->m_pImage = nullptr;
  // The outer table: 600 wide, raised border of 2; cells sunken, 1 pixel.
  const int L = static_cast<int>(outer->m_lBoxX), T = static_cast<int>(outer->m_lBoxY);
  const int R = L + static_cast<int>(outer->m_lBoxWidth) - 1, B = T + static_cast<int>(outer->m_lBoxHeight) - 1;
  EXPECT_EQ(outer->m_lBoxWidth, 600);
  // A raised border is light on the left and dark on the right and bottom. L and L + 1 together
  // show that it is 2 thick.
  EXPECT_EQ(at(L, T + 10), 0xBFBFBFu);
  EXPECT_EQ(at(L + 1, T + 10), 0xBFBFBFu);
  EXPECT_EQ(at(R, T + 10), 0x7F7F7Fu);
  EXPECT_EQ(at(L + 10, B), 0x7F7F7Fu);
  const int hx = static_cast<int>(head->m_lBoxX), hy = static_cast<int>(head->m_lBoxY);
  // A sunken cell is the other way round: dark on the left, light on the right.
  EXPECT_EQ(at(hx, hy + 5), 0x7F7F7Fu);
  EXPECT_EQ(at(hx + static_cast<int>(head->m_lBoxWidth) - 1, hy + 5), 0xBFBFBFu);
  // Header and menu cells fill their colours (0xBBGGRR); the spacing shows
  // the table's colour.
  EXPECT_EQ(at(hx + 2, hy + 2), 0x603020u);
  EXPECT_EQ(at(static_cast<int>(menu->m_lBoxX) + 2, static_cast<int>(menu->m_lBoxY) + 2), 0xFFE8E0u);
  // One pixel left of the header cell is cell spacing, so the outer table's #f0f0e0 shows.
  EXPECT_EQ(at(hx - 1, hy + 5), 0xE0F0F0u);
  // The middle table's row colour fills its cells; the cell without one
  // shows the picture, the inner table its own white.
  EXPECT_EQ(at(static_cast<int>(today->m_lBoxX) + 2, static_cast<int>(today->m_lBoxY) + 2), 0xE0FFFFu);
  const int px = static_cast<int>(overPicture->m_lBoxX) + 2, py = static_cast<int>(overPicture->m_lBoxY) + 2;
  // The checker may show either of its two colours here, so the probe only rules out the outer
  // table's colour and white, neither of which it contains.
  EXPECT_NE(at(px, py), 0xE0F0F0u);
  EXPECT_NE(at(px, py), 0xFFFFFFu);
  EXPECT_EQ(at(static_cast<int>(inner->m_lBoxX) + 2, static_cast<int>(inner->m_lBoxY) + 2), 0xFFFFFFu);
  // 80 % of the cell's content: the middle table has no padding, its cells
  // a border of 1 a side.
  EXPECT_EQ(inner->m_lBoxWidth, (overPicture->m_lBoxWidth - 2) * 80 / 100);
  EXPECT_EQ(inner->m_lBoxX, overPicture->m_lBoxX + 1);
  EXPECT_GT(middle->m_lBoxWidth, inner->m_lBoxWidth);
  compareWith("page-tables");
}

TEST_F(PagePictures, PicturesFloatsBoxesAndMaps) {
  doc->createImgLogo();
  TreeBuilder& b = *build;
  // No width or height is given, so the layout has to take the 64 x 48 of the picture delivered
  // below.
  auto* photo = static_cast<_TagIMG*>(b.single(TAG_IMG, "src=photo.bmp align=left hspace=4 vspace=2 border=2"));
  auto* beside = b.open(TAG_SPAN, "",
                        "Text beside a left-floating picture starts at its right and keeps to it until the "
                        "layout passes the picture's bottom; then the lines take the whole width of the page "
                        "again, as this sentence shows when it wraps far enough.");
  b.close(TAG_SPAN);
  // Moves the next line below the float, so the missing picture cannot end up beside it.
  b.single(TAG_BR, "clear=left");
  // No picture is delivered for this one; its size comes from the attributes alone.
  auto* missing = static_cast<_TagIMG*>(b.single(TAG_IMG, "src=missing.png width=160 height=60 alt=\"Missing picture\""));
  b.single(TAG_BR);
  auto* div = static_cast<_TagDIV*>(
      b.openContainer(TAG_DIV, "style=\"border:3px solid #cc0000;padding:6px;width:240px\"", "A DIV with a border and padding."));
  b.close(TAG_DIV);
  // The image names a map that is defined after it, so the link between them cannot be settled
  // when the image is read.
  auto* mapped = static_cast<_TagIMG*>(b.single(TAG_IMG, "src=map.bmp usemap=#m hspace=8"));
  b.open(TAG_MAP, "name=m");
  b.single(TAG_AREA, "coords=\"8,8,27,23\" href=a.htm");
  b.close(TAG_MAP);
  const auto photoBmp = checkerBmp(64, 48, 0x3366CC, 0xFFCC33);
  const auto mapBmp = checkerBmp(64, 48, 0x33AA55, 0xEEEEEE);
  // Delivery goes by the src text and must come before paint(), or the layout would not know the
  // pictures' sizes.
  ASSERT_TRUE(doc->deliverImage("photo.bmp", std::string(photoBmp.begin(), photoBmp.end())));
  ASSERT_TRUE(doc->deliverImage("map.bmp", std::string(mapBmp.begin(), mapBmp.end())));
  paint();
  // The area's outline, drawn into the page as the focus shows it.
  zelRect r(0, 0, 0, 0);
  // The search goes first: drawFocusRegion gets no rectangle and draws the area found in this
  // image.
  ASSERT_EQ(mapped->searchFocusRegion(r), 1);
  _DrawInfor info;
  zelRect clip(0, 0, kWidth - 1, height - 1);
  info.m_hPaintPort = port;
  info.m_pClip = &clip;
  ASSERT_EQ(mapped->drawFocusRegion(&info, true), 1);

  // The floating picture: a 2-pixel border, then the picture at its corner.
  const zelRect& pc = photo->m_rcContent;
  // Outward from the picture: two border pixels, then the white page inside the 4-pixel hspace.
  EXPECT_EQ(at(pc.left() - 1, pc.top() + 10), 0xBFBFBFu);
  EXPECT_EQ(at(pc.left() - 2, pc.top() + 10), 0xBFBFBFu);
  EXPECT_EQ(at(pc.left() - 3, pc.top() + 10), 0xFFFFFFu);
  EXPECT_EQ(at(pc.left(), pc.top()), 0xCC6633u);  // the checker's first cell (BBGGRR)
  // The text beside it starts right of the picture's box, on its top line.
  const auto* first = static_cast<const _TextObj*>(beside->m_dataList.m_pFirst->m_pObject);
  // The float's box includes its last column, so the text starts at right + 1.
  EXPECT_EQ(first->left(), photo->m_rcBox.right() + 1);
  // The missing picture below the float: frame, placeholder at (+4, +4), the
  // alt text from (+30, +6).
  const zelRect& mc = missing->m_rcContent;
  EXPECT_GE(mc.top(), photo->m_rcBox.bottom() + 1);
  EXPECT_EQ(at(mc.left(), mc.top() + 30), 0xBFBFBFu);
  EXPECT_EQ(at(mc.left() + 4 + 15, mc.top() + 4 + 10), 0x0000FFu);
  int inked = 0;
  for (int y = mc.top() + 6; y < mc.top() + 19; ++y)
    for (int x = mc.left() + 30; x < mc.left() + 30 + 7 * 15; ++x) inked += at(x, y) != 0xFFFFFFu;
  EXPECT_GT(inked, 20);
  // The column just before the text must stay white, which pins its left end at +30.
  for (int y = mc.top() + 6; y < mc.top() + 19; ++y) EXPECT_EQ(at(mc.left() + 29, y), 0xFFFFFFu) << y;
  // The DIV's red border; the area's outline around its rectangle.
  EXPECT_EQ(at(div->m_rcBox.left(), (div->m_rcBox.top() + div->m_rcBox.bottom()) / 2), 0x0000CCu);
  const zelRect& ac = mapped->m_rcContent;
  // The area's coords count from the picture's content corner: the left edge 8 is outlined at 7,
  // the right edge 27 out to 30, probed at half height.
  EXPECT_EQ(at(ac.left() + 8 - 1, ac.top() + 15), 0x80FFFFu);
  EXPECT_EQ(at(ac.left() + 27 + 3, ac.top() + 15), 0x80FFFFu);
  compareWith("page-pictures");
}

}  // namespace
