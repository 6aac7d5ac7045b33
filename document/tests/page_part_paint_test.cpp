// A part of a page's canvas painted anew, as when a picture arrives: every
// pixel of the part is what a paint of the whole page puts there, and
// nothing outside the part changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/tests/support/MarkupPage.h"
#include "layout/image/TagIMG.h"
#include "layout/paint/PagePaint.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tests/support/BmpPicture.h"
#include "layout/tests/support/Magick.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/image/Image.h"

namespace {

// Checks that repainting a rectangle of a laid-out page, or drawing one picture alone in its box,
// leaves the same pixels as painting the whole page, and that a refusal leaves the canvas
// untouched. Each test builds a PaintedPage, feeds it picture bytes, paints it whole, then calls
// repaint or paintPictureAlone and compares copies of the canvas. Order matters: the canvas exists
// only after paintWhole, and a picture that arrives later is not on it until something paints
// again.
constexpr int kWidth = 640, kHeight = 400;
// Written into pixels by hand: outside a part it must survive the repaint, inside a part it must
// be painted over.
constexpr uint32_t kMarker = 0x123456;

// A page of what a portal holds around its pictures: a tiled page picture,
// tables filling themselves, borders, text beside and under the pictures, a
// list, preformatted lines, a rule, a box laid over a picture, a float with
// a border and a picture of its own, a caption and a form field.
const char kPortal[] =
    "<html><body bgcolor=#e0f0e0 background=tile.png text=#102030>"
    "<table width=100% border=2 cellpadding=4 bgcolor=#203060><tr><td><font color=#ffffff>Portal</font></td>"
    "<td bgcolor=#ffffe0>news of the day</td></tr></table>"
    "<table width=100% border=1 cellspacing=2><tr><td width=30% valign=top bgcolor=#e0e8ff>"
    "<a href=a.htm>first link</a><br><a href=b.htm>second link</a><ul><li>one<li>two</ul></td>"
    "<td valign=top><img src=alpha.png width=40 height=32 hspace=4 border=2 align=left>"
    "words beside the picture that run on over lines and around it<br>"
    "<img src=solid.bmp width=48 height=24> after it<pre>pre one\npre two</pre><hr>"
    "<div style='position:absolute; left:300px; top:72px; z-index:2; background-color:#ff8080'>over</div>"
    "</td></tr></table><div style='float:right; width:120px; border:3px solid #804000;"
    " background-image:url(tile.png)'>boxed words in a float</div>"
    "<table border=3><caption>caption</caption><tr><th>head</th><td><input name=q size=8></td></tr></table>"
    "<p>closing words</p></body></html>";

using Pixels = std::vector<uint32_t>;

// Holds one page, laid out once at kWidth, and owns the canvas it is painted on. The canvas is
// null until paintWhole runs, so pixels, set and repaint may only be called after it. None of the
// methods lays the page out again.
struct PaintedPage {
  explicit PaintedPage(const std::string& markup) : p(markup) {
    p.page.setWidth(kWidth);
    p.page.layout();
  }
  ~PaintedPage() { zelPaintPort_Destroy(canvas); }
  // The picture of url from now on (the page's pictures and its style's).
  void arrive(const std::string& url, const std::string& bytes) {
    // Both sets are searched because one file can serve the markup and a style: in kPortal
    // tile.png is the body's background and also the float's background-image.
    for (_ObList* set : {&p.page.m_imgResSet, &p.page.m_imgCSSResSet})
      for (_ListNode* n = set->m_pFirst; n; n = n->m_pNext) {
        auto* res = static_cast<_ImageRes*>(n->m_pObject);
        // The match is by substring, so a bare name such as tile.png finds the longer address that
        // contains it. The data pointer is tested first because a std::string must not be built
        // from null. A name that matches nothing changes nothing and reports nothing.
        if (std::string(res->m_strURL.data() ? res->m_strURL.data() : "").find(url) == std::string::npos) continue;
        // A new image is decoded for each matching resource, since adoptImage takes ownership and
        // one image could not be given to two.
        auto image = std::make_unique<_Image>();
        // A failed decode ends only arrive, not the test that called it, as a fatal assertion
        // returns from the function it stands in.
        ASSERT_EQ(image->create(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<long>(bytes.size())),
                  1)
            << url;
        res->adoptImage(std::move(image));
      }
  }
  // The canvas painted whole, as the view paints it.
  void paintWhole() {
    // The canvas is replaced, not painted over, so no marker set earlier reaches the new paint and
    // pointers into the old canvas go stale.
    zelPaintPort_Destroy(canvas);
    canvas = zelPaintPort_CreateClearedLater(kWidth, kHeight);
    p.page.drawPaintport(canvas, kWidth, kHeight);
  }
  // Copies all 640 x 400 values out, so a snapshot stays usable after paintWhole has destroyed the
  // canvas it came from.
  Pixels pixels() const {
    const auto* data = reinterpret_cast<const uint32_t*>(zelPaintPort_GetData(canvas));
    return Pixels(data, data + static_cast<size_t>(kWidth) * kHeight);
  }
  // Rows lie one after another without padding: (101, 51) is element 51 * 640 + 101 = 32741. The
  // point must lie on the canvas.
  void set(int x, int y, uint32_t colour) { canvas->pixels()[static_cast<size_t>(y) * kWidth + x] = colour; }
  bool repaint(const zelRect& part) { return repaintPagePart(&p.page, p.page.m_pRootTag, canvas, part); }
  // Compares the src as the markup wrote it, not the resolved address. The walk does not stop at a
  // match, so the last picture with that src wins; null means there is none.
  _TagIMG* picture(const char* src) {
    _TagIMG* found = nullptr;
    forEachTagFrom(p.first(), [&](_Tag* n) {
      auto* img = dynamic_cast<_TagIMG*>(n->getBeh());
      if (img && img->m_strSrc.equals(String(src))) found = img;
    });
    return found;
  }
  // The box includes the picture's frame. Without a match the rectangle stays as default-built,
  // which the callers' valid() checks are there to catch.
  zelRect pictureBox(const char* src) {
    zelRect box;
    forEachTagFrom(p.first(), [&](_Tag* n) {
      auto* img = dynamic_cast<_TagIMG*>(n->getBeh());
      if (img && img->m_strSrc.equals(String(src))) box = img->framedImage();
    });
    return box;
  }
  MarkupPage p;
  PaintPort* canvas = nullptr;
};

std::string bmpBytes(int w, int h, uint32_t rgb) {
  const auto data = bmp(w, h, rgb);
  return std::string(data.begin(), data.end());
}

// A page picture whose tiles show where they start.
std::string tile() {
  // Made once per run and kept, so each page gets identical bytes; the fixed seed makes the
  // pattern repeatable.
  static const std::string bytes = magick("-seed 7 -size 24x24 plasma:'#c0d0c0-#708070' png:-");
  return bytes;
}

// The first pixel where two canvases differ, for the message.
std::string firstDifference(const Pixels& a, const Pixels& b) {
  // Turns the index back into a point: 1290 gives 1290 % 640 = 10 and 1290 / 640 = 2, so (10, 2).
  // Both canvases must have the same size.
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i])
      return "at (" + std::to_string(i % kWidth) + ", " + std::to_string(i / kWidth) + "): " + std::to_string(a[i]) +
             " against " + std::to_string(b[i]);
  return "none";
}

TEST(PagePartPaint, APictureThatArrivesIsPaintedInItsBoxAsAWholePaintPaintsIt) {
  // The picture is partly transparent throughout, so the tiles and cell colour beneath it must be
  // painted again before it is blended in.
  const std::string alpha = magick("-size 40x32 gradient:'rgba(255,0,0,0.9)-rgba(0,0,255,0.1)' png:-");
  ASSERT_FALSE(alpha.empty() || tile().empty()) << "ImageMagick made no picture";
  const struct {
    const char* src;
    std::string bytes;
  } pictures[] = {{"alpha.png", alpha}, {"solid.bmp", bmpBytes(48, 24, 0x20C040)}};
  for (const auto& picture : pictures) {
    PaintedPage page(kPortal);
    page.arrive("tile.png", tile());
    page.paintWhole();
    page.arrive(picture.src, picture.bytes);
    const zelRect box = page.pictureBox(picture.src);
    ASSERT_TRUE(box.valid()) << picture.src;
    // Pixels just outside the box, and far from it, keep what they hold.
    const std::vector<std::pair<int, int>> outside = {{box.left() - 1, box.top()},
                                                      {box.right() + 1, box.bottom()},
                                                      {box.left(), box.top() - 1},
                                                      {box.right(), box.bottom() + 1},
                                                      {kWidth - 1, kHeight - 1}};
    // Box edges are inclusive, so right() + 1 and bottom() + 1 are the first pixels outside. A
    // repaint that spills by one pixel wipes a marker.
    for (const auto& [x, y] : outside) page.set(x, y, kMarker);
    ASSERT_TRUE(page.repaint(box)) << picture.src;
    Pixels partly = page.pixels();
    for (const auto& [x, y] : outside) {
      EXPECT_EQ(partly[static_cast<size_t>(y) * kWidth + x], kMarker) << picture.src << " at " << x << ", " << y;
    }
    page.paintWhole();
    const Pixels whole = page.pixels();
    for (const auto& [x, y] : outside) {
      const size_t at = static_cast<size_t>(y) * kWidth + x;
      // The markers have done their work; the whole paint's values replace them, or these points
      // would count as differences below.
      partly[at] = whole[at];
    }
    EXPECT_TRUE(partly == whole) << picture.src << ": first difference " << firstDifference(partly, whole);
  }
}

TEST(PagePartPaint, AnyPartOfThePagePaintedAgainHoldsWhatTheWholePaintHolds) {
  // The page picture scrolling with the page, and fixed.
  std::string fixed = kPortal;
  fixed.replace(fixed.find("<body "), 6, "<body bgproperties=fixed ");
  for (const std::string& markup : {std::string(kPortal), fixed}) {
    PaintedPage page(markup.c_str());
    page.arrive("tile.png", tile());
    // BMP bytes arrive under a .png name; the decoder is handed only the bytes. All pictures come
    // before the first paint, so that paint can serve as the reference for every part.
    page.arrive("alpha.png", bmpBytes(40, 32, 0x800000));
    page.arrive("solid.bmp", bmpBytes(48, 24, 0x20C040));
    page.paintWhole();
    const Pixels whole = page.pixels();
    const zelRect img = page.pictureBox("alpha.png");
    const struct {
      const char* what;
      // Both edges belong to the part: (101, 51, 101, 51) is one pixel, and left to left + 17 is
      // 18 columns. A part may reach past the canvas, as -20 to 700 does.
      zelRect part;
    } parts[] = {
        {"the picture", img},
        {"the picture and a pixel more", zelRect(img.left() - 1, img.top() - 1, img.right() + 1, img.bottom() + 1)},
        {"the picture's left half", zelRect(img.left(), img.top(), img.left() + 17, img.bottom())},
        {"one pixel", zelRect(101, 51, 101, 51)},
        {"across the text lines", zelRect(200, 40, 420, 97)},
        {"across the table borders", zelRect(0, 0, 639, 30)},
        {"the laid-over box's edge", zelRect(290, 60, 330, 90)},
        {"a few pixels apart", zelRect(291, 61, 333, 93)},
        {"the page picture below the tables", zelRect(13, 205, 61, 229)},
        {"the float's border and picture", zelRect(505, 140, 560, 200)},
        {"the form field and its cell", zelRect(40, 150, 100, 170)},
        {"reaching off the canvas", zelRect(-20, 300, 700, 450)},
        {"the whole canvas", zelRect(0, 0, kWidth - 1, kHeight - 1)},
    };
    for (const auto& c : parts) {
      page.paintWhole();
      // Spoils the part first, so a pixel the repaint skips keeps the marker and shows up as a
      // difference. Comparing the full canvas afterwards also catches paint outside the part.
      zelPaintPort_FillRectangleAround(page.canvas, c.part.left(), c.part.top(), c.part.right(), c.part.bottom(),
                                       static_cast<int>(kMarker), {});
      ASSERT_TRUE(page.repaint(c.part)) << c.what;
      const Pixels again = page.pixels();
      EXPECT_TRUE(again == whole) << c.what << (markup == fixed ? " (fixed page picture)" : "")
                                  << ": first difference " << firstDifference(again, whole);
    }
  }
}

TEST(PagePartPaint, APartAMarqueeMeetsIsLeftToAWholePaint) {
  PaintedPage page("<html><body><p>before</p><marquee width=200 height=20>moving words</marquee>"
                   "<img src=solid.bmp width=48 height=24></body></html>");
  page.paintWhole();
  // Arrives after the whole paint, so the canvas lacks the picture until its box is repainted; the
  // last check relies on that change being visible.
  page.arrive("solid.bmp", bmpBytes(48, 24, 0x20C040));
  const Pixels before = page.pixels();
  // Rows 0 to 40 take in the marquee, so the call must refuse and paint nothing at all, not just
  // the pixels around it.
  EXPECT_FALSE(page.repaint(zelRect(0, 0, kWidth - 1, 40)));
  EXPECT_TRUE(page.pixels() == before);
  const zelRect box = page.pictureBox("solid.bmp");
  EXPECT_TRUE(page.repaint(box));
  EXPECT_FALSE(page.pixels() == before);
}

// A picture drawn alone in its box, where that is allowed, leaves the
// canvas as a whole paint of the page would; where it is not (the picture
// lets the page through, or something else is drawn over or around its
// box) the canvas stays as it was for a part paint to serve.
TEST(PagePartPaint, APictureDrawnAloneLeavesWhatAWholePaintLeaves) {
  const std::string jpeg = magick("-seed 3 -size 48x24 plasma:red-blue jpg:-");
  const std::string png24 = magick("-size 48x24 gradient:red-blue PNG24:-");
  const std::string alpha = magick("-size 48x24 gradient:'rgba(255,0,0,0.9)-rgba(0,0,255,0.1)' png:-");
  const std::string gif = magick("-size 48x24 gradient:red-blue gif:-");
  ASSERT_FALSE(jpeg.empty() || png24.empty() || alpha.empty() || gif.empty() || tile().empty())
      << "ImageMagick made no picture";
  const std::string bmp48 = bmpBytes(48, 24, 0x20C040);
  const char kPlain[] = "<p>words before</p><p><img src=shot.img width=48 height=24> words after</p>";
  const struct {
    const char* what;
    std::string body;
    std::string bytes;
    // The answer expected of paintPictureAlone. Rows with false must leave the canvas as it was
    // and then succeed through repaint of the same box.
    bool alone;
  } rows[] = {
      {"a BMP", kPlain, bmp48, true},
      {"a JPEG", kPlain, jpeg, true},
      {"a PNG without alpha", kPlain, png24, true},
      {"a BMP drawn larger", "<img src=shot.img width=70 height=31 hspace=3 vspace=2> words", bmp48, true},
      {"in a table cell", "<table border=2 bgcolor=#203060><tr><td><img src=shot.img width=48 height=24></td></tr></table>",
       jpeg, true},
      {"in a cell with words under it",
       "<table><tr><td><img src=shot.img width=48 height=24><br>three words here</td>"
       "<td><img src=other.png width=48 height=24><br>more words</td></tr></table>",
       png24, true},
      {"a PNG with alpha", kPlain, alpha, false},
      {"a GIF", kPlain, gif, false},
      {"a picture with a border", "<img src=shot.img width=48 height=24 border=2>", bmp48, false},
      {"a box laid over it",
       "<img src=shot.img width=48 height=24><div style='position:absolute; left:20px; top:12px; background-color:#ff8080'>"
       "over</div>",
       bmp48, false},
      {"a hidden holder", "<div style='visibility:hidden'><img src=shot.img width=48 height=24></div>", bmp48, false},
      {"wider than its holder", "<div style='width:20px'><img src=shot.img width=48 height=24></div>", bmp48, false},
      {"a marquee on the line above",
       "<marquee width=200 height=20>moving</marquee><p><img src=shot.img width=48 height=24></p>", bmp48, true},
      {"text touching its box", "<p>words before</p><img src=shot.img width=48 height=24>", bmp48, false},
  };
  for (const auto& r : rows) {
    PaintedPage page("<html><body bgcolor=#e0f0e0 background=tile.png>" + r.body + "</body></html>");
    page.arrive("tile.png", tile());
    page.paintWhole();
    page.arrive("shot.img", r.bytes);
    _TagIMG* img = page.picture("shot.img");
    ASSERT_NE(img, nullptr) << r.what;
    const zelRect box = img->framedImage();
    ASSERT_TRUE(box.valid()) << r.what;
    const Pixels before = page.pixels();
    const bool alone = paintPictureAlone(&page.p.page, page.p.page.m_pRootTag, page.canvas, img);
    EXPECT_EQ(alone, r.alone) << r.what;
    const Pixels after = page.pixels();
    // A refusal falls back to the part paint, so both routes end in the same comparison with a
    // whole paint.
    if (!alone) {
      EXPECT_TRUE(after == before) << r.what << ": the canvas changed " << firstDifference(after, before);
      ASSERT_TRUE(page.repaint(box)) << r.what;
    }
    const Pixels drawn = page.pixels();
    page.paintWhole();
    const Pixels whole = page.pixels();
    EXPECT_TRUE(drawn == whole) << r.what << ": first difference " << firstDifference(drawn, whole);
  }
}

}  // namespace
