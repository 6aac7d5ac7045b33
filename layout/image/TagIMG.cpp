/*
 * Gives an image element its box, paints it, and answers hit tests, focus moves and href lookups
 * for it. Two rectangles are shared by all of this: m_rcBox, which includes spacing and border,
 * and m_rcContent, the image area alone. Attribute parsing makes a provisional pair, layout
 * recomputes it from the specified sizes, and setImgSizeIfUnset fills in a dimension that is still
 * unknown from the picture's own size. Painting tries the picture first and falls back to a
 * placeholder. Focus calls go to the enclosing link if there is one and otherwise to the
 * client-side map, with points and drawing offsets shifted to the image area's corner.
 */
#include "layout/image/TagIMG.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "layout/elements/TagA.h"
#include "layout/flow/LayoutStatus.h"
#include "layout/image/FocusChoice.h"
#include "layout/image/ImageMap.h"
#include "layout/paint/DrawTarget.h"
#include "layout/tree/AttributeWalk.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/HtmlView.h"
#include "toolkit/draw/Bitmap.h"
#include "toolkit/winsys/Timer.h"
#include "webbase/image/Image.h"
#include "webbase/markup/HTMLAttr.h"
#include "webbase/markup/HTMLCDATA.h"

namespace {

// Side indexes for the width and colour arrays below. A literal array that lists the sides has to
// keep this order.
enum : int { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };
// Null-image display bits.
constexpr int kNoLogo = 1, kNoFrame = 2, kNoAltText = 4;
constexpr long kRasterXor = 3;
constexpr long kUnsetSize = kBoxSizeUnset;
// An animation over a larger image area has no background store: it is
// drawn still.
constexpr long long kMaxAnimatedArea = 1LL << 24;
// Frame delays count hundredths of a second; the elapsed time milliseconds.
constexpr long long kMsPerDelayUnit = 10;
// Server-map numbers: each written whole, within eight digits.
constexpr long kMaxMapNumber = 99999999;

// Edges are inclusive: left 10 and right 41 make a width of 32. An empty area has right equal to
// left - 1 and so measures 0.
long width(const zelRect& r) { return static_cast<long>(r.right()) - r.left() + 1; }
long height(const zelRect& r) { return static_cast<long>(r.bottom()) - r.top() + 1; }
int page(long long v) { return static_cast<int>(clampPage(v)); }

// The style of the single side wins, then the style for all sides, then the fallback. A style
// width of 0 counts as set, so it removes a border that the attribute asked for; negative values
// end up as 0.
int styleWidth(int16_t side, int16_t all, long fallback) {
  if (side != kStyleUnset16) return std::max<int>(side, 0);
  if (all != kStyleUnset16) return std::max<int>(all, 0);
  return static_cast<int>(std::max(fallback, 0L));
}

}  // namespace

_TagIMG::_TagIMG(_Tag* tag, _HTMLDocument* doc) : _TagBlockBeh(tag, doc) { parseAttribute(); }

void _TagIMG::parseAttribute() {
  // Without attributes the rectangles stay as the base class left them; the provisional size below
  // is not applied.
  if (!m_pTag || m_pTag->m_strAttr.isEmpty()) return;
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)) != 0; };
    if (is("src")) {
      _HTMLAttr::parseURLString(end, attr, m_strSrc);
    } else if (is("alt")) {
      _HTMLAttr::parseString(end, attr, m_strAlt);
    } else if (is("usemap")) {
      _HTMLAttr::parseString(end, attr, m_strUseMap);
    } else if (is("name")) {
      _HTMLAttr::parseString(end, attr, m_strName);
    } else if (is("border")) {
      long v = m_lBorder;
      _HTMLAttr::parseNumber(end, attr, v);
      v = clampAttrNumber(v);
      // A border of 1 is stored as 2 and a negative one as 0.
      m_lBorder = v < 0 ? 0 : (v == 1 ? 2 : v);
    } else {
      if (is("ismap")) m_fIsMap = 1;
      return false;
    }
    return true;
  });
  // Provisional size: a dimension that is not positive, such as a percentage (held as a negative
  // number), counts as 32 pixels until layout can resolve it. With width 100, border 2 and
  // horizontal spacing 5, a box starting at 0 ends at 113 and the image area runs from 7 to 106.
  const long long w = m_lSpecWidth > 0 ? m_lSpecWidth : 32, h = m_lSpecHeight > 0 ? m_lSpecHeight : 32;
  const long bl = getBorderWidth(kLeft), bt = getBorderWidth(kTop), br = getBorderWidth(kRight),
             bb = getBorderWidth(kBottom);
  m_rcBox.right() = page(m_rcBox.left() + w + 2LL * m_lHSpace + bl + br - 1);
  m_rcBox.bottom() = page(m_rcBox.top() + h + 2LL * m_lVSpace + bt + bb - 1);
  m_rcContent.left() = page(static_cast<long long>(bl) + m_lHSpace);
  m_rcContent.top() = page(static_cast<long long>(bt) + m_lVSpace);
  m_rcContent.right() = page(m_rcContent.left() + w - 1);
  m_rcContent.bottom() = page(m_rcContent.top() + h - 1);
  // A percentage also counts as known here, although its pixel value depends on the layout.
  m_fWidthKnown = m_lSpecWidth != kUnsetSize ? 1 : 0;
  m_fHeightKnown = m_lSpecHeight != kUnsetSize ? 1 : 0;
}

int _TagIMG::setSrc(const char* url) { return setSrc(String(url ? url : "")); }

int _TagIMG::setSrc(String url) {
  m_strSrc = std::move(url);
  // Only a character reference or a line break changes the address: one
  // without them (an address may be 1 MiB) is kept as given, uncopied.
  const char* text = m_strSrc.data();
  const auto n = static_cast<size_t>(m_strSrc.length());
  const bool plain = !text || (!std::memchr(text, '&', n) && !std::memchr(text, '\r', n) && !std::memchr(text, '\n', n));
  std::unique_ptr<char[]> resolved(plain ? nullptr : _HTMLCDATA::create(text, m_strSrc.length(), false));
  if (resolved && static_cast<long>(std::strlen(resolved.get())) != m_strSrc.length())
    m_strSrc = String(resolved.get());
  // Without a document or a view the address is still stored, but no load starts and the result is
  // 0.
  if (!m_pDoc || !m_pDoc->m_pView) return 0;
  return m_pDoc->m_pView->loadTagImage(this);
}

int _TagIMG::getBorderWidth(int side) const {
  // With no style, or with a side outside the four indexes, the border attribute alone decides.
  if (!m_pStyle || side < kLeft || side > kBottom) return static_cast<int>(std::max(m_lBorder, 0L));
  const _StyleInfo& st = m_pStyle->m_info;
  const int16_t sides[4] = {st.m_nBorderLeftWidth, st.m_nBorderTopWidth, st.m_nBorderRightWidth,
                            st.m_nBorderBottomWidth};
  return styleWidth(sides[side], st.m_nBorderWidth, m_lBorder);
}

zelRect _TagIMG::framedImage() const {
  // Takes only the outer spacing off the box, so the border stays inside the result. A box from 0
  // to 113 with spacing 5 gives 5 to 108: 104 pixels, which is a 100 pixel image and two borders
  // of 2.
  return zelRect(page(m_rcBox.left() + static_cast<long long>(m_lHSpace)),
                 page(m_rcBox.top() + static_cast<long long>(m_lVSpace)),
                 page(m_rcBox.right() - static_cast<long long>(m_lHSpace)),
                 page(m_rcBox.bottom() - static_cast<long long>(m_lVSpace)));
}

// An image resource is enough by itself, even while it still waits for its size; without one, both
// dimensions must be known.
bool _TagIMG::isSized() const { return m_pImageRes || (m_fWidthKnown && m_fHeightKnown); }

// ---- sizes ----

void _TagIMG::layout(_LayoutStatus* s) {
  // Everything that surrounds the image area horizontally; the next line has the vertical
  // counterpart. The box is always the image area plus these amounts.
  const long long hx = getBorderWidth(kLeft) + getBorderWidth(kRight) + 2LL * m_lHSpace;
  const long long vy = getBorderWidth(kTop) + getBorderWidth(kBottom) + 2LL * m_lVSpace;
  const long long left = m_rcBox.left(), top = m_rcBox.top();
  // A percentage measures the whole box, a pixel size only the image area. With hx 14 and an
  // available width of 600, -50 gives a box of 300 and an image area of 286, while 100 gives a box
  // of 114 and an image area of 100.
  if (m_lSpecWidth != kUnsetSize) {
    m_rcBox.right() = m_lSpecWidth < 0 ? page(left + (-static_cast<long long>(m_lSpecWidth)) * s->m_lWidth / 100 - 1)
                                       : page(left + m_lSpecWidth + hx - 1);
  }
  if (m_lSpecHeight != kUnsetSize) {
    // A percentage height refers to m_lFloatBottom, unless that is -1; then the view height is
    // used.
    const long long ref = s->m_lFloatBottom != -1 ? s->m_lFloatBottom : s->m_lViewHeight;
    m_rcBox.bottom() = m_lSpecHeight < 0 ? page(top + (-static_cast<long long>(m_lSpecHeight)) * ref / 100 - 1)
                                         : page(top + m_lSpecHeight + vy - 1);
  }
  // A box too small for its border and spacing grows to exactly fit them. The image area then
  // measures 0 instead of going negative, and setImgSizeIfUnset relies on that 0 to detect that it
  // has nothing to scale by.
  if (height(m_rcBox) <= vy) m_rcBox.bottom() = page(top + vy - 1);
  if (width(m_rcBox) <= hx) m_rcBox.right() = page(left + hx - 1);
  // The image area's left and top stay put; only its far edges follow the box. This has to come
  // after the minimum size is enforced.
  m_rcContent.right() = page(m_rcContent.left() + (width(m_rcBox) - hx) - 1);
  m_rcContent.bottom() = page(m_rcContent.top() + (height(m_rcBox) - vy) - 1);
  _TagBeh::layout(s);
}

void _TagIMG::setImgSizeIfUnset(long w, long h) {
  // Rejecting sizes of 0 or less also protects the divisions by w and h below. Once both
  // dimensions are known, further calls change nothing.
  if (w <= 0 || h <= 0 || (m_fWidthKnown && m_fHeightKnown)) return;
  const long long vy = getBorderWidth(kTop) + getBorderWidth(kBottom) + 2LL * m_lVSpace;
  const long long hx = getBorderWidth(kLeft) + getBorderWidth(kRight) + 2LL * m_lHSpace;
  const long long areaW = width(m_rcContent), areaH = height(m_rcContent);
  // Moves the image area and the box together, so that they keep differing by exactly the border
  // and spacing.
  auto setHeight = [&](long long c) {
    m_rcContent.bottom() = page(m_rcContent.top() + c - 1);
    m_rcBox.bottom() = page(m_rcBox.top() + c + vy - 1);
  };
  auto setWidth = [&](long long c) {
    m_rcContent.right() = page(m_rcContent.left() + c - 1);
    m_rcBox.right() = page(m_rcBox.left() + c + hx - 1);
  };
  if (m_fWidthKnown) {
    // With no width to scale by, the natural height is taken. A percentage height has already
    // shaped the box, so only the image area is fitted into it. Otherwise the height follows the
    // picture's proportions, rounded down: a 200 x 100 picture in a 50 pixel wide area becomes 25
    // high, and a 100 x 50 one in 33 pixels becomes 16.
    const long long inner = height(m_rcBox) - vy;
    if (areaW == 0) setHeight(h);
    else if (m_lSpecHeight < 0 && m_lSpecHeight != kUnsetSize && inner > 0)
      m_rcContent.bottom() = page(m_rcContent.top() + inner - 1);
    else setHeight(h * (areaW * 256) / w / 256);
    m_fHeightKnown = 1;
  } else if (m_fHeightKnown) {
    // The same three cases with width and height exchanged.
    const long long inner = width(m_rcBox) - hx;
    if (areaH == 0) setWidth(w);
    else if (m_lSpecWidth < 0 && m_lSpecWidth != kUnsetSize && inner > 0)
      m_rcContent.right() = page(m_rcContent.left() + inner - 1);
    else setWidth(areaH * 256 * w / h / 256);
    m_fWidthKnown = 1;
  } else {
    setWidth(w);
    setHeight(h);
    m_fWidthKnown = m_fHeightKnown = 1;
  }
}

// ---- drawing ----

void _TagIMG::borderColours(unsigned long c[4]) const {
  // Order: left, top, right, bottom.
  unsigned long base[4] = {0xBFBFBF, 0xBFBFBF, 0x7F7F7F, 0x7F7F7F};
  // A link's own text colour replaces the light and dark default on all four sides. The picture's
  // style still outranks it below, side by side: first the colour of that side, then the common
  // border colour.
  const auto* link = m_pLink ? static_cast<const _TagBeh*>(m_pLink) : nullptr;
  if (link && link->m_pStyle && link->m_pStyle->m_info.m_dwColor != kStyleNoColor)
    std::fill(base, base + 4, link->m_pStyle->m_info.m_dwColor);
  std::copy(base, base + 4, c);
  if (!m_pStyle) return;
  const _StyleInfo& st = m_pStyle->m_info;
  const uint32_t sides[4] = {st.m_dwBorderLeftColor, st.m_dwBorderTopColor, st.m_dwBorderRightColor,
                             st.m_dwBorderBottomColor};
  for (int i = 0; i < 4; ++i) {
    if (sides[i] != kStyleNoColor) c[i] = sides[i];
    else if (st.m_dwBorderColor != kStyleNoColor) c[i] = st.m_dwBorderColor;
  }
}

// The view port takes the same colours as the page picture, so that a
// border copied back after a focus move matches the one drawn on the screen.
void _TagIMG::drawBorder(int left, int top, int right, int bottom, int wLeft, int wTop, int wRight, int wBottom,
                         void* viewPort) {
  unsigned long c[4];
  borderColours(c);
  zelRect box(left, top, right, bottom);
  // The base class takes the colours top first but the widths left first. Indexing c by side name
  // keeps the two orders apart.
  _TagBlockBeh::drawBorder(viewPort, &box, wLeft, wTop, wRight, wBottom, c[kTop], c[kLeft], c[kRight], c[kBottom]);
}

void _TagIMG::drawBorderMemDC(int left, int top, int right, int bottom, int wLeft, int wTop, int wRight,
                              int wBottom, PaintPort* paintPort) {
  unsigned long c[4];
  borderColours(c);
  zelRect box(left, top, right, bottom);
  _TagBlockBeh::drawBorderMemDC(paintPort, &box, wLeft, wTop, wRight, wBottom, c[kTop], c[kLeft], c[kRight],
                                c[kBottom]);
}

void _TagIMG::drawFrame(_DrawInfor* info, const int w[4]) {
  // The rectangle is in page coordinates; the context's offsets turn it into coordinates of the
  // surface being drawn on, which is either the page picture or the view port.
  const zelRect f = framedImage();
  const int l = page(f.left() + static_cast<long long>(info->m_lOffsetX)),
            t = page(f.top() + static_cast<long long>(info->m_lOffsetY)),
            r = page(f.right() + static_cast<long long>(info->m_lOffsetX)),
            b = page(f.bottom() + static_cast<long long>(info->m_lOffsetY));
  if (info->toPaintPort())
    drawBorderMemDC(l, t, r, b, w[kLeft], w[kTop], w[kRight], w[kBottom], info->m_hPaintPort);
  else
    drawBorder(l, t, r, b, w[kLeft], w[kTop], w[kRight], w[kBottom], reinterpret_cast<void*>(info->m_hViewPort));
}

void _TagIMG::drawMissing(_DrawInfor* info, const int w[4]) {
  const zelRect f = framedImage();
  // Nothing is drawn in a space of 3 pixels or less, not even the frame.
  if (width(f) <= 3 || height(f) <= 3) return;
  const int bits = _BrowserConfig::m_nNullImgDisplay;
  if (!(bits & kNoFrame)) {
    // A missing picture with no border of its own still gets a frame 2 pixels wide, so that its
    // place can be seen.
    const bool none = std::all_of(w, w + 4, [](int v) { return v <= 0; });
    const int two[4] = {2, 2, 2, 2};
    drawFrame(info, none ? two : w);
  }
  const long areaW = width(m_rcContent), areaH = height(m_rcContent);
  // The 24 pixel logo is inset by 4 and needs 28 pixels each way, so it fits in any area that
  // passes this test.
  if (areaW < 32 || areaH < 32) return;
  const DrawTarget port(info);
  const long x = m_rcContent.left() + info->m_lOffsetX, y = m_rcContent.top() + info->m_lOffsetY;
  const bool noLogo = bits & kNoLogo;
  if (!noLogo && m_pDoc && m_pDoc->m_hImageLogo) port.bitmap(static_cast<Bitmap*>(m_pDoc->m_hImageLogo), x + 4, y + 4);
  if (m_strAlt.isEmpty() || areaW <= 34 || (bits & kNoAltText)) return;
  // Each character takes 7 pixels, and text that does not fit is cut. An area 104 wide shows up to
  // 10 characters beside the logo and up to 14 when the logo is switched off. The width test above
  // keeps the count from going negative.
  const long n = std::min<long>((noLogo ? areaW - 4 : areaW - 34) / 7, m_strAlt.length());
  const uint32_t colour = info->m_dwTextColor != kDrawNoColor ? info->m_dwTextColor : _BrowserConfig::dwDefauleTextColor;
  port.setValue(kPortFill, static_cast<long>(0xFFFFFFFF));
  port.setValue(kPortFore, static_cast<long>(colour));
  port.text(m_strAlt.data(), n, x + (noLogo ? 4 : 30), y + 6, 7, 13, false, 0, true);
}

void _TagIMG::draw(_DrawInfor* info) {
  if (!info) return;
  // Outside the clip the picture is skipped, but the base class still draws; every path that has a
  // context ends with that call.
  if (!intersectsClip(framedImage(), info->m_pClip)) {
    _TagBeh::draw(info);
    return;
  }
  const int w[4] = {getBorderWidth(kLeft), getBorderWidth(kTop), getBorderWidth(kRight), getBorderWidth(kBottom)};
  if (drawSrcImage(info)) {
    if (std::all_of(w, w + 4, [](int v) { return v <= 0; })) {
      _TagBeh::draw(info);
      return;
    }
    drawFrame(info, w);
  } else {
    drawMissing(info, w);
  }
  _TagBeh::draw(info);
}

int _TagIMG::drawSrcImage(_DrawInfor* info) {
  _Image* image = m_pImageRes ? m_pImageRes->m_pImage : nullptr;
  // A result of 0 means that there is no picture to show yet, which makes draw() use the
  // placeholder.
  if (!info || !image || m_pImageRes->m_fWaitSize || !image->isValid()) return 0;
  const long x = m_rcContent.left() + info->m_lOffsetX, y = m_rcContent.top() + info->m_lOffsetY;
  const long w = width(m_rcContent), h = height(m_rcContent);
  const DrawTarget port(info);
  if (image->isAniGif() && static_cast<long long>(w) * h > kMaxAnimatedArea) {
    port.stillImage(image, x, y, w, h);
    return 1;
  }
  // An animation that needs its background saves the pixels it is about to cover, so this must run
  // before the picture is drawn. Only the part inside the clip is saved. The source is in surface
  // coordinates and the destination relative to the image area: with the area at 100, the clip at
  // 120 and an offset of -50, they start at 70 and 20.
  if (image->isAniGif() && image->m_fNeedBack && info->toPaintPort() && info->m_pClip) {
    const zelRect* c = info->m_pClip;
    const long l = std::max<long>(m_rcContent.left(), c->left()), t = std::max<long>(m_rcContent.top(), c->top());
    const long r = std::min<long>(m_rcContent.right(), c->right()),
               b = std::min<long>(m_rcContent.bottom(), c->bottom());
    if (l <= r && t <= b) {
      zelRect from(l + info->m_lOffsetX, t + info->m_lOffsetY, r + info->m_lOffsetX, b + info->m_lOffsetY);
      zelRect to(l - m_rcContent.left(), t - m_rcContent.top(), r - m_rcContent.left(), b - m_rcContent.top());
      image->saveBackImage(info->m_hPaintPort, from, to, w, h);
    }
  }
  port.image(image, x, y, w, h);
  return 1;
}

int _TagIMG::drawImage(_DrawInfor* info) {
  // Off the clip or hidden, the call reports 1 without drawing and without touching the animation
  // clock. A result of 0 is left for a missing resource and for an animation that drew nothing
  // this time.
  if (!info || !intersectsClip(framedImage(), info->m_pClip) || styleHidden()) return 1;
  if (!m_pImageRes) return 0;
  _Image* image = m_pImageRes->m_pImage;
  if (image && image->isAniGif()) {
    // The elapsed time on the current frame runs with the timer clock; the
    // picture's users share it, so it advances once per moment.
    const uint32_t now = _Timer::Now();
    // The first call only records the time. Later, if the last stamp is 950 and two users draw at
    // 1000, the first adds 50 and the second adds 0. The sum stops at INT32_MAX instead of
    // overflowing.
    if (m_pImageRes->m_fAdvanced) {
      const long long sum = static_cast<long long>(image->m_lElapsed) + (now - m_pImageRes->m_dwAdvancedAt);
      image->m_lElapsed = static_cast<int32_t>(std::min<long long>(sum, INT32_MAX));
    }
    m_pImageRes->m_dwAdvancedAt = now;
    m_pImageRes->m_fAdvanced = 1;
    // A loop count of 0 sets no limit. Otherwise the animation stops once the finished loops
    // exceed the count: with 3, at the fourth.
    const bool loopsDone = image->m_lLoops != 0 && image->m_lLoops < image->m_lLoopsDone;
    const long long delayMs = static_cast<long long>(image->m_lDelay) * kMsPerDelayUnit;
    // The time was added before this test, so waiting calls still bring the frame closer. A delay
    // of 10 is due after 100 milliseconds.
    if (loopsDone || image->m_lElapsed < delayMs || m_pImageRes->m_fWaitSize || !image->isValid()) return 0;
  }
  if (!drawSrcImage(info)) return image && image->isAniGif() ? 0 : 1;
  const int w[4] = {getBorderWidth(kLeft), getBorderWidth(kTop), getBorderWidth(kRight), getBorderWidth(kBottom)};
  // Unlike draw(), this path draws no placeholder and does not call the base class.
  if (std::any_of(w, w + 4, [](int v) { return v > 0; })) drawFrame(info, w);
  return 1;
}

int _TagIMG::highLight(_DrawInfor* info, const Point& p, bool force) {
  if (!info) return 0;
  const zelRect f = framedImage();
  if (intersectsClip(f, info->m_pClip) && isSized()) {
    zelViewPort_SetValue(info->m_hViewPort, kPortRaster, kRasterXor);
    bool outlined = false;
    const bool inside = p.x >= f.left() && p.x <= f.right() && p.y >= f.top() && p.y <= f.bottom();
    if (inMapMode() && inside && m_pMap) {
      // Works on a copy, so the caller's offsets stay intact. Areas use coordinates relative to
      // the image area, so the offsets move to its corner and the point is reduced by the same
      // amount.
      _DrawInfor at = *info;
      at.m_lOffsetX += m_rcContent.left();
      at.m_lOffsetY += m_rcContent.top();
      outlined = m_pMap->highLightShape(&at, p.x - m_rcContent.left(), p.y - m_rcContent.top()) != 0;
    }
    if (!outlined && force) {
      zelViewPort_Rectangle(info->m_hViewPort, page(f.left() + info->m_lOffsetX), page(f.top() - 1LL + info->m_lOffsetY),
                            page(f.right() + info->m_lOffsetX), page(f.bottom() - 1LL + info->m_lOffsetY));
      _TagBeh::highLight(info);
      return 1;
    }
  }
  if (force || _TagBeh::pointIn(p)) {
    _TagBeh::highLight(info);
    return 1;
  }
  return 0;
}

int _TagIMG::pointIn(const Point& p) {
  // The border counts as part of the picture; the outer spacing does not, unless the base class
  // claims the point.
  const zelRect f = framedImage();
  if (p.x >= f.left() && p.x <= f.right() && p.y >= f.top() && p.y <= f.bottom()) return 1;
  return _TagBeh::pointIn(p);
}

// ---- focus ----

bool _TagIMG::mapFocus() const { return !m_pLink && isSized() && inMapMode() && m_pMap; }

int _TagIMG::searchFocusRegion(zelRect& rect) {
  // A link takes precedence over a map, so areas are not visited one by one inside a link. The
  // base class may fill rect even when the result is 0.
  if (m_pLink) {
    _TagBeh::searchFocusRegion(rect);
    if (!isSized() || inMapMode()) return 0;
    if (isEmptyRegion(rect)) rect = framedImage();
    return 1;
  }
  return mapFocus() ? m_pMap->searchFocusImageAreaRegion(rect, m_rcContent) : 0;
}

int _TagIMG::getCurFocusRegion(zelRect& rect) {
  if (m_pLink) {
    _TagBeh::searchFocusRegion(rect);
    if (!isSized() || inMapMode()) return 0;
    // The search above uses the picture only when the link's region is empty; here the picture is
    // always added to that region.
    uniteRegion(rect, framedImage());
    return 1;
  }
  return mapFocus() ? m_pMap->getCurFocusRegion(rect, m_rcContent) : 0;
}

int _TagIMG::getFocusRegionByDrtn(long direction, zelRect& current, zelRect& out) {
  if (!mapFocus()) return 0;
  // The result goes through a local, so out is written only on success.
  zelRect chosen;
  if (!m_pMap->getFocusRegionByDrtn(direction, current, chosen, m_rcContent)) return 0;
  out = chosen;
  return 1;
}

int _TagIMG::drawFocusRegion(_DrawInfor* info, bool show) {
  if (!info) return 0;
  if (m_pLink) {
    _TagBeh::drawFocusRegion(info, show);
    if (!isSized() || inMapMode()) return 0;
    const zelRect f = framedImage();
    drawFocusRect(info, f.left(), f.top(), static_cast<int>(width(f)), static_cast<int>(height(f)), show ? 1 : 0);
    return 1;
  }
  if (!mapFocus()) return 0;
  // The copied context carries the corner with the view offsets, while the extra point gives the
  // same corner on the page picture. The show flag is not passed on: the map erases its previous
  // area and draws its current one from its own state.
  _DrawInfor at = *info;
  at.m_lOffsetX += m_rcContent.left();
  at.m_lOffsetY += m_rcContent.top();
  return m_pMap->drawfocusShape(&at, Point(m_rcContent.left(), m_rcContent.top()));
}

int _TagIMG::restoreFocusRegion(_DrawInfor* info) {
  if (!info) return 0;
  // Only a link's focus is restored here; map areas are erased in drawfocusShape.
  if (!m_pLink) return 0;
  _TagBeh::restoreFocusRegion(info);
  if (!isSized()) return 0;
  if (inMapMode()) return 1;
  const zelRect f = framedImage();
  // The first pair of coordinates includes the view offsets and the second does not, because the
  // page picture is addressed in page coordinates.
  copyFromPage(info, f.left() + info->m_lOffsetX, f.top() + info->m_lOffsetY, f.left(), f.top(), width(f), height(f));
  return 1;
}

void _TagIMG::setFocusMapItem(int index) {
  if (inMapMode() && m_pMap) m_pMap->setCurArea(index);
}

// Gives -1 without a usable map or without a current area. Passing that back to setFocusMapItem
// leaves no area current.
int _TagIMG::getFocusMapItem() const { return inMapMode() && m_pMap ? m_pMap->curAreaIndex() : -1; }

void _TagIMG::resetFocusRegionIfHasMap() {
  // Inside a link mapFocus() is false, so the map's focus state is left alone; the same holds for
  // the next method.
  if (mapFocus()) m_pMap->resetFocus();
}

void _TagIMG::resetToPrevFocusRegionIfHasMap() {
  if (mapFocus()) m_pMap->resetToPrevFocusRegion();
}

// ---- hrefs ----

String _TagIMG::getHref(long x, long y, String& target) {
  const zelRect f = framedImage();
  const bool inside = x >= f.left() && x <= f.right() && y >= f.top() && y <= f.bottom();
  String href;
  if (!inside) {
    // Beyond the picture, a point counts only if the base class claims it and there is a link to
    // follow.
    if (!_TagBeh::pointIn(Point(x, y)) || !m_pLink) return String();
  } else if (inMapMode()) {
    href = getClientMapHref(x, y, target);
  } else if (m_fIsMap) {
    if (m_pLink) target = m_pLink->m_strTarget;
    // The result is null without a link or with an empty href, and href then stays empty.
    if (std::unique_ptr<char[]> server = getServerMapHref(x, y)) href = String(server.get());
  }
  // A point that hits no area with an address falls back to the link, whose target then replaces
  // whatever was set before.
  if (!href.isEmpty() || !m_pLink) return href;
  target = m_pLink->m_strTarget;
  return getHref();
}

String _TagIMG::getCurFocusHref(String& target) const {
  // A current map area wins here even inside a link, unlike in the focus region methods.
  if (inMapMode() && m_pMap && m_pMap->m_posCurArea) return m_pMap->getFocusHref(target);
  if (!m_pLink) return String();
  target = m_pLink->m_strTarget;
  return getHref();
}

String _TagIMG::getClientMapHref(long x, long y, String& target) const {
  if (!m_pMap) return String();
  return m_pMap->getAreaHref(x - m_rcContent.left(), y - m_rcContent.top(), target);
}

std::unique_ptr<char[]> _TagIMG::getServerMapHref(long x, long y) const {
  const String href = getHref();
  if (!m_pLink || href.isEmpty()) return nullptr;
  // Points on the left or top border lie before the image area and would give negative numbers;
  // they count as 0. With the area starting at 7, x = 5 gives 0.
  auto number = [](long long v) { return static_cast<long>(std::min<long long>(std::max(v, 0LL), kMaxMapNumber)); };
  const long dx = number(static_cast<long long>(x) - m_rcContent.left());
  const long dy = number(static_cast<long long>(y) - m_rcContent.top());
  // The href, "?", two numbers of at most eight digits, "," and the NUL.
  const size_t size = static_cast<size_t>(href.length()) + 19;
  std::unique_ptr<char[]> out(new char[size]);
  // The explicit length means the href's data need not end in a NUL. An href of "/m" and a point
  // 12 right and 34 down give "/m?12,34".
  std::snprintf(out.get(), size, "%.*s?%ld,%ld", static_cast<int>(href.length()), href.data(), dx, dy);
  return out;
}
