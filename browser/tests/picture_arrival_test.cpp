// Pictures arriving on a shown page: each is painted on the view's canvas
// in its own box, the canvas then holds what a paint of the whole page
// holds, and the last one leaves the canvas as it is; a picture that moves
// the page (it had no size) or shows beyond a box of its own (a background)
// still brings one paint of the whole page after the last.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browser/load/PageLoad.h"
#include "browser/tests/support/ScriptPageKit.h"
#include "browser/window/BrowserMessages.h"
#include "document/images/ImageResPara.h"
#include "layout/image/TagIMG.h"
#include "layout/tests/support/BmpPicture.h"
#include "layout/tests/support/Magick.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/image/Image.h"

namespace {

constexpr uint32_t kMarker = 0x123456;

using Pixels = std::vector<uint32_t>;

Pixels pixelsOf(PaintPort* port) {
  const auto* data = reinterpret_cast<const uint32_t*>(zelPaintPort_GetData(port));
  return Pixels(data, data + static_cast<size_t>(port->Width()) * port->Height());
}

class PictureArrival : public ScriptPageKit {
 protected:
  // The page shown: laid out and painted whole, its pictures all on the way.
  void show(const std::string& markup) {
    load(markup);
    page()->setWidth(1280);
    page()->layout();
    view->OnDraw(nullptr);
    ASSERT_NE(view->m_pPaintPort, nullptr);
    view->m_lCurLoadImg = 0;
    for (_ListNode* n = page()->m_imgResSet.m_pFirst; n; n = n->m_pNext) ++view->m_lCurLoadImg;
  }
  _ImageRes* resource(const char* url) {
    for (_ObList* set : {&page()->m_imgResSet, &page()->m_imgCSSResSet})
      for (_ListNode* n = set->m_pFirst; n; n = n->m_pNext) {
        auto* res = static_cast<_ImageRes*>(n->m_pObject);
        if (std::string(res->m_strURL.data()).find(url) != std::string::npos) return res;
      }
    return nullptr;
  }
  // The load record of url's picture as the loader hands it over.
  _ImageResPara* decoded(const char* url, int w, int h, uint32_t rgb) {
    const auto data = bmp(w, h, rgb);
    return decoded(url, std::string(data.begin(), data.end()));
  }
  _ImageResPara* decoded(const char* url, const std::string& bytes) {
    _ImageRes* res = resource(url);
    EXPECT_NE(res, nullptr) << url;
    if (!res) return nullptr;
    auto* para = new _ImageResPara(page(), res);
    para->m_pImage = std::make_unique<_Image>();
    EXPECT_EQ(para->m_pImage->create(reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<long>(bytes.size())),
              1)
        << url;
    return para;
  }
  // The picture of url arrives and what it brings is dispatched.
  void arrive(const char* url, int w, int h, uint32_t rgb) {
    if (_ImageResPara* para = decoded(url, w, h, rgb)) view->loadImgNotify(para, win->getXctID());
    pump();
  }
  // The picture's arrival waits on the port, as the loader posts it.
  void post(const char* url, int w, int h, uint32_t rgb) {
    if (_ImageResPara* para = decoded(url, w, h, rgb))
      postLoad(reinterpret_cast<void*>(view->m_hView), BROWSR_LOADIMG_NOTIFY, reinterpret_cast<long>(para), 0, 0,
               win->getXctID());
  }
  // Dispatches the oldest message waiting; its id, or 0 when none waits.
  long dispatchOne() {
    tagMessage msg;
    if (!zelMsgPort_Peek(win->m_hPort, &msg, 1)) return 0;
    win->m_fxnBrDispatchMsg(msg);
    return msg.id;
  }
  zelRect box(const char* src) {
    zelRect r;
    forEachTagFrom(page()->m_pRootTag, [&](_Tag* n) {
      auto* img = dynamic_cast<_TagIMG*>(n->getBeh());
      if (img && img->m_strSrc.equals(String(src))) r = img->framedImage();
    });
    return r;
  }
  // The page painted whole on a canvas of the view's canvas's size.
  Pixels whole() {
    PaintPort* port = zelPaintPort_CreateClearedLater(view->m_pPaintPort->Width(), view->m_pPaintPort->Height());
    page()->drawPaintport(port, port->Width(), port->Height());
    Pixels out = pixelsOf(port);
    zelPaintPort_Destroy(port);
    return out;
  }
  uint32_t& pixel(int x, int y) {
    return view->m_pPaintPort->pixels()[static_cast<size_t>(y) * view->m_pPaintPort->Width() + x];
  }
  void mark(int x, int y) { pixel(x, y) = kMarker; }
  uint32_t at(int x, int y) { return pixel(x, y); }
};

const char kTwoPictures[] =
    "<body bgcolor=#e0f0e0><table border=1 bgcolor=#203060 cellpadding=4><tr><td>"
    "<img src=a.bmp width=40 height=30 border=2> words beside <img src=b.bmp width=50 height=20></td>"
    "<td bgcolor=#ffffe0>a cell</td></tr></table><p>closing words</p></body>";

TEST_F(PictureArrival, EachPictureIsPaintedInItsBoxAndTheLastLeavesTheCanvas) {
  show(kTwoPictures);
  PaintPort* canvas = view->m_pPaintPort;
  const zelRect a = box("a.bmp"), b = box("b.bmp");
  ASSERT_TRUE(a.valid() && b.valid() && a.left() > 0 && b.right() < 600);
  // Beside each box and far from both: only a paint of the whole page
  // would put the page back there.
  mark(a.left() - 1, a.top());
  mark(b.right() + 1, b.bottom());
  mark(600, 400);
  arrive("a.bmp", 40, 30, 0xC02020);
  EXPECT_EQ(view->m_pPaintPort, canvas);
  EXPECT_EQ(at(a.left() - 1, a.top()), kMarker);
  EXPECT_EQ(at(a.left() + 10, a.top() + 10), 0x2020C0u) << "the picture, in the canvas's colour words";
  arrive("b.bmp", 50, 20, 0x20C040);
  ASSERT_EQ(view->m_lCurLoadImg, 0);
  EXPECT_EQ(view->m_pPaintPort, canvas) << "the last picture painted the whole page again";
  for (auto [x, y] : {std::pair<int, int>{a.left() - 1, a.top()}, {b.right() + 1, b.bottom()}, {600, 400}})
    EXPECT_EQ(at(x, y), kMarker) << x << ", " << y;
  // Everywhere else the canvas is the whole page's paint.
  Pixels now = pixelsOf(view->m_pPaintPort);
  const Pixels want = whole();
  const int w = view->m_pPaintPort->Width();
  for (auto [x, y] : {std::pair<int, int>{a.left() - 1, a.top()}, {b.right() + 1, b.bottom()}, {600, 400}})
    now[static_cast<size_t>(y) * w + x] = want[static_cast<size_t>(y) * w + x];
  EXPECT_TRUE(now == want);
}

TEST_F(PictureArrival, APictureThatMovesThePageOrShowsBeyondItsBoxBringsAWholePaint) {
  const struct {
    const char* what;
    const char* markup;
    const char* late;  // the picture that owes the whole paint
  } rows[] = {
      {"a picture without a size", "<body><img src=a.bmp width=40 height=30> words <img src=late.bmp> after</body>",
       "late.bmp"},
      {"a page picture", "<body background=late.bmp><img src=a.bmp width=40 height=30> words</body>", "late.bmp"},
  };
  for (const auto& r : rows) {
    show(r.markup);
    mark(600, 400);
    arrive(r.late, 24, 24, 0x808000);
    arrive("a.bmp", 40, 30, 0xC02020);
    ASSERT_EQ(view->m_lCurLoadImg, 0) << r.what;
    ASSERT_NE(view->m_pPaintPort, nullptr) << r.what;
    EXPECT_NE(at(600, 400), kMarker) << r.what;
    EXPECT_TRUE(pixelsOf(view->m_pPaintPort) == whole()) << r.what;
  }
}

// Pictures that land while the browser is busy wait on its port together:
// each arrival adds its boxes, and one paint after the last of them waiting
// paints them all, however many came.
TEST_F(PictureArrival, PicturesThatArriveTogetherArePaintedTogether) {
  show("<body bgcolor=#e0f0e0><img src=a.bmp width=40 height=30> <img src=b.bmp width=50 height=20>"
       " <img src=c.bmp width=30 height=30></body>");
  pump();
  const zelRect a = box("a.bmp"), b = box("b.bmp");
  mark(a.left() + 5, a.top() + 5);
  mark(b.left() + 5, b.top() + 5);
  post("a.bmp", 40, 30, 0xC02020);
  post("b.bmp", 50, 20, 0x20C040);
  EXPECT_EQ(dispatchOne(), BROWSR_LOADIMG_NOTIFY);
  EXPECT_EQ(at(a.left() + 5, a.top() + 5), kMarker) << "painted before the next arrival waiting was taken";
  EXPECT_EQ(dispatchOne(), BROWSR_LOADIMG_NOTIFY);
  EXPECT_EQ(at(b.left() + 5, b.top() + 5), kMarker);
  EXPECT_EQ(dispatchOne(), BROWSER_PICTURES_NOTIFY);
  EXPECT_EQ(at(a.left() + 5, a.top() + 5), 0x2020C0u);
  EXPECT_EQ(at(b.left() + 5, b.top() + 5), 0x40C020u);
  EXPECT_EQ(dispatchOne(), 0) << "a second paint of the same boxes waits";
  ASSERT_EQ(view->m_lCurLoadImg, 1);
  // The last picture is painted at once.
  arrive("c.bmp", 30, 30, 0x2040C0);
  EXPECT_EQ(view->m_lCurLoadImg, 0);
  EXPECT_TRUE(pixelsOf(view->m_pPaintPort) == whole());
}

// A picture shown by two elements far apart paints each one's box, not the
// page between them.
TEST_F(PictureArrival, APictureShownTwiceIsPaintedInEachBoxOnly) {
  show("<body bgcolor=#e0f0e0><img src=a.bmp width=40 height=30><p>words between</p><p>more words</p>"
       "<p align=right><img src=a.bmp width=40 height=30 hspace=3> <img src=b.bmp width=20 height=20></p></body>");
  zelRect first, second;
  forEachTagFrom(page()->m_pRootTag, [&](_Tag* n) {
    auto* img = dynamic_cast<_TagIMG*>(n->getBeh());
    if (!img || !img->m_strSrc.equals(String("a.bmp"))) return;
    (first.valid() ? second : first) = img->framedImage();
  });
  ASSERT_TRUE(first.valid() && second.valid());
  ASSERT_GT(second.top(), first.bottom() + 20);
  ASSERT_GT(second.left(), first.right() + 20);
  const int betweenX = (first.right() + second.left()) / 2, betweenY = (first.bottom() + second.top()) / 2;
  mark(betweenX, betweenY);
  arrive("a.bmp", 40, 30, 0xC02020);
  EXPECT_EQ(at(first.left() + 5, first.top() + 5), 0x2020C0u);
  EXPECT_EQ(at(second.left() + 5, second.top() + 5), 0x2020C0u);
  EXPECT_EQ(at(betweenX, betweenY), kMarker) << "the page between the two boxes was painted";
}

// An opaque picture alone in its box is drawn by itself, a picture that
// lets the page through is composed over the page painted again under it:
// either way the canvas holds what a whole paint holds, and the page far
// from the box is not painted again.
TEST_F(PictureArrival, APictureAloneOrSeeThroughLeavesWhatAWholePaintLeaves) {
  const std::string alpha = magick("-size 48x24 gradient:'rgba(255,0,0,0.9)-rgba(0,0,255,0.1)' png:-");
  const std::string jpeg = magick("-seed 3 -size 48x24 plasma:red-blue jpg:-");
  ASSERT_FALSE(alpha.empty() || jpeg.empty()) << "ImageMagick made no picture";
  const struct {
    const char* what;
    std::string bytes;
  } rows[] = {{"an opaque JPEG", jpeg}, {"a PNG with alpha", alpha}};
  for (const auto& r : rows) {
    show("<body bgcolor=#e0f0e0><p>words</p><p><img src=shot.img width=48 height=24> after</p>"
         "<p><img src=b.bmp width=20 height=20></p></body>");
    pump();
    mark(600, 400);
    const Pixels want = whole();
    if (_ImageResPara* para = decoded("shot.img", r.bytes))
      postLoad(reinterpret_cast<void*>(view->m_hView), BROWSR_LOADIMG_NOTIFY, reinterpret_cast<long>(para), 0, 0,
               win->getXctID());
    EXPECT_EQ(dispatchOne(), BROWSR_LOADIMG_NOTIFY) << r.what;
    EXPECT_EQ(dispatchOne(), BROWSER_PICTURES_NOTIFY) << r.what;
    ASSERT_EQ(view->m_lCurLoadImg, 1) << r.what;
    EXPECT_EQ(at(600, 400), kMarker) << r.what << ": the page far from the box was painted again";
    pixel(600, 400) = want[static_cast<size_t>(400) * view->m_pPaintPort->Width() + 600];
    const Pixels now = pixelsOf(view->m_pPaintPort), after = whole();
    EXPECT_FALSE(now == want) << r.what << ": the picture was not painted";
    EXPECT_TRUE(now == after) << r.what;
  }
}

}  // namespace
