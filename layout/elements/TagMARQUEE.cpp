/*
 * Scrolls a block's content through a box without repainting the page. After a layout the first
 * draw() saves the page under the box in one port and paints the children into a second,
 * transparent one; each picture is then composed from these two into the page's paint port and
 * passed on by copyFromPage(). Timing, movement and painting are separate: isTimeOut() tells how
 * many steps are due, stepmove() changes the offset, stillDraw() shows it. Layout drops both ports
 * but remembers the last position, so a new layout with the same sizes goes on from there. The
 * ports count against a pixel budget shared through the document.
 */
#include "layout/elements/TagMARQUEE.h"

#include <algorithm>
#include <initializer_list>

#include "layout/flow/LayoutStatus.h"
#include "layout/paint/DrawTarget.h"
#include "layout/tree/AttributeWalk.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/HTMLDocument.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/winsys/Timer.h"
#include "webbase/markup/HTMLColor.h"

namespace {

constexpr uint32_t kNoColour = 0xFFFFFE;
// The box height when no positive height is given.
constexpr long kDefaultHeight = 200;

// Rectangles that do not meet give a reversed result, which callers detect with empty().
MarqueeRect intersect(const MarqueeRect& a, const MarqueeRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

MarqueeRect unite(const MarqueeRect& a, const MarqueeRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

MarqueeRect rectOf(const zelRect& r) { return {r.left(), r.top(), r.right(), r.bottom()}; }

int32_t pageCoord(int64_t v) { return static_cast<int32_t>(clampPage(v)); }

// The part of the page that the last picture showed and the new one (n)
// no longer covers. The strips right of and below n start past n; those left
// of and above n take n's first column or row with them.
MarqueeRect uncoveredStrip(const MarqueeRect& p, const MarqueeRect& n) {
  if (p.empty()) return {};
  const bool sameRows = p.top == n.top && p.bottom == n.bottom;
  bool side = false;
  if (p.left < n.left) {
    // When the rows differ as well, a single strip cannot describe the change, so the whole old
    // rectangle is restored.
    if (!sameRows) return p;
    side = true;
  } else if (p.top >= n.top && p.right <= n.right && p.bottom <= n.bottom) {
    // The old part lies wholly inside the new one, which will paint over it.
    return {};
  } else if (p.left == n.left && p.right == n.right) {
    side = true;
  } else {
    if (!sameRows) return p;
    side = true;
  }
  if (!side) return {};
  const MarqueeRect u = unite(p, n);
  // The content moved down: old rows 0 to 99 and new rows 3 to 102 give the strip 0 to 3.
  if (u.top != n.top) return {u.left, u.top, u.right, n.top};
  // First assumes a strip below the new part, and replaces it when the bottoms agree and the move
  // was sideways. Old columns 3 to 102 and new 0 to 99 give 100 to 102; the reverse move gives 0
  // to 3.
  MarqueeRect s{u.left, n.bottom + 1, u.right, p.bottom};
  if (u.bottom == n.bottom) {
    s = {n.right + 1, u.top, p.right, u.bottom};
    if (u.left != n.left) s = {u.left, u.top, n.left, u.bottom};
  }
  return s;
}

// Copies the part (sx, sy, w, h) of a port to (x, y) of the paint port,
// each in the coordinates of the picture its port holds a part of (the
// page's canvas may hold only its visible part).
void copyInto(PaintPort* target, int64_t x, int64_t y, PaintPort* from, int64_t sx, int64_t sy, int64_t w, int64_t h) {
  if (!target || !from) return;
  // Subtracting the origin turns picture coordinates into the port's own: with an origin at row
  // 300, row 310 is row 10 of the port.
  const Point to = target->origin(), at = from->origin();
  zelPaintPort_MoveTo(target, static_cast<int>(x - to.x), static_cast<int>(y - to.y));
  zelPaintPort_TailorBitmap(target, static_cast<int>(sx - at.x), static_cast<int>(sy - at.y), static_cast<int>(w),
                            static_cast<int>(h), from);
}

// A port can exist without pixel memory, so the pointer alone is not enough.
bool hasPixels(const PaintPort* p) { return p && p->Data() && p->Width() > 0 && p->Height() > 0; }

}  // namespace

_TagMARQUEE::_TagMARQUEE(_Tag* tag, _HTMLDocument* doc) : _TagBlockBeh(tag, doc) { parseAttribute(); }

// Returns this box's pixels to the document's count, so a non-null m_pDoc must still be alive
// here.
_TagMARQUEE::~_TagMARQUEE() { dropPorts(); }

void _TagMARQUEE::parseAttribute() {
  if (m_nImgAlign == kImgAlignNone) m_nImgAlign = kImgAlignBottom;
  if (!m_pTag || m_pTag->m_strAttr.isEmpty()) return;
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)); };
    // Codes count up from first in the order of the words, so each list must follow the order of
    // its constants. An unknown word leaves the field unchanged.
    auto keyword = [&](std::initializer_list<const char*> words, uint8_t first, uint8_t& field) {
      String v;
      _HTMLAttr::parseString(end, attr, v);
      uint8_t code = first;
      for (const char* w : words) {
        if (v.equalsIgnoreCase(String(w))) field = code;
        ++code;
      }
    };
    // Clamped on reading, because these numbers enter the step and timer arithmetic.
    auto number = [&](long& field) {
      _HTMLAttr::parseNumber(end, attr, field);
      field = clampAttrNumber(field);
    };
    if (is("behavior")) {
      keyword({"scroll", "alternate", "slide"}, kMarqueeScroll, m_nBehavior);
    } else if (is("bgcolor")) {
      String v;
      _HTMLAttr::parseString(end, attr, v);
      m_dwBgColor = static_cast<uint32_t>(_HTMLCOLOR::colorString2Value(v.data(), v.length()));
    } else if (is("direction")) {
      keyword({"left", "right", "down", "up"}, kMarqueeLeft, m_nDirection);
    } else if (is("loop")) {
      number(m_lLoop);
    } else if (is("scrollamount")) {
      number(m_lScrollAmount);
    } else if (is("scrolldelay")) {
      number(m_lScrollDelay);
    } else {
      return false;
    }
    return true;
  });
  // Shorter delays would only load the window thread: the timer never runs
  // faster than this.
  if (m_lScrollDelay < kMarqueeMinDelay) m_lScrollDelay = kMarqueeMinDelay;
}

// The box plus its spacing on both sides: 100 with a spacing of 5 gives 110.
long _TagMARQUEE::getCurDataWidth() const { return clampPage(static_cast<long long>(boxWidth()) + 2 * m_lHSpace); }

// The children are not moved: they keep content coordinates starting at 0, in which they are
// painted into the content port.
void _TagMARQUEE::move(const Point& d) {
  if (m_fPositioned) return;
  moveBox(d.x, d.y);
}

// Lets the inner behaviour find the marquee it stands in.
void _TagMARQUEE::copyStyleTo(_TagBeh* inner) {
  if (inner) inner->m_pMarquee = this;
}

MarqueeRect _TagMARQUEE::box() const { return rectOf(m_rcBox); }

void _TagMARQUEE::layout(_LayoutStatus* s) {
  if (!m_fVisible || styleHidden()) return;
  s->removeHeadSpace();
  if (waitsForNextLine(s)) {
    _TagBeh::layout(s);
    s->m_lY = clampPage(static_cast<long long>(s->m_lY) + m_lVSpace);
    return;
  }
  // On a line of 600 with spacing 10, an unset width gives 580 and 50 percent, stored as -50,
  // gives 300 - 20 = 280. A positive width is taken as it is.
  const int64_t L = m_rcBox.left(), T = m_rcBox.top(), line = s->m_lWidth;
  int64_t R;
  if (m_lSpecWidth == kBoxSizeUnset)
    R = L + line - 2 * static_cast<int64_t>(m_lHSpace) - 1;
  else if (m_lSpecWidth < 0)
    R = L - 1 - 2 * static_cast<int64_t>(m_lHSpace) + (-static_cast<int64_t>(m_lSpecWidth) * line) / 100;
  else
    R = L + m_lSpecWidth - 1;
  // A line narrower than the spacing leaves an empty box, not a reversed one.
  if (R < L - 1) R = L - 1;
  m_rcBox.right() = pageCoord(R);
  m_lContentWidth = boxWidth();
  const int64_t height = m_lSpecHeight > 0 ? m_lSpecHeight : kDefaultHeight;
  m_rcBox.bottom() = pageCoord(T + height - 1);
  // layoutContent() is offered the box width and hands back the content's real width, which can be
  // larger as the text does not wrap.
  long contentWidth = static_cast<long>(m_lContentWidth);
  m_lContentHeight = layoutContent(contentWidth, s);
  m_lContentWidth = contentWidth;
  const bool across = m_nDirection == kMarqueeLeft || m_nDirection == kMarqueeRight;
  // Sideways movement needs only the content's height, so a box without a given height shrinks
  // from 200 to, say, 20. Movement up or down keeps the full height to travel through.
  if (m_lSpecHeight == kBoxSizeUnset && across && m_lContentHeight < boxHeight())
    m_rcBox.bottom() = pageCoord(T + m_lContentHeight - 1);
  // Must follow the last change of box and content size, since the decision to resume compares
  // these sizes.
  resumeOrStart();
  _TagBeh::layout(s);
  s->m_lY = clampPage(static_cast<long long>(s->m_lY) + m_lVSpace);
  // The saved page and the painted content belong to the old layout; the next draw() makes them
  // again. m_rcDrawn is cleared with them, or the next picture would restore a strip at the old
  // place.
  dropPorts();
  m_rcDrawn = MarqueeRect{};
}

// Offsets give the content's top left corner relative to the box. Scroll and slide start just
// outside the box, on the side the content comes from: moving left in a box 300 wide starts at
// 300, moving right with content 100 wide starts at -100.
void _TagMARQUEE::startPosition() {
  const int64_t W = boxWidth(), H = boxHeight(), cw = m_lContentWidth, ch = m_lContentHeight;
  if (m_nBehavior == kMarqueeScroll || m_nBehavior == kMarqueeSlide) {
    switch (m_nDirection) {
      case kMarqueeLeft: m_lOffsetX = W, m_lOffsetY = 0; break;
      case kMarqueeRight: m_lOffsetX = -cw, m_lOffsetY = 0; break;
      case kMarqueeDown: m_lOffsetX = 0, m_lOffsetY = -ch; break;
      case kMarqueeUp: m_lOffsetX = 0, m_lOffsetY = H; break;
      default: break;
    }
    return;
  }
  // Any other behaviour is treated as alternate from here on. It starts inside the box against the
  // far edge: box 300 and content 100, moving left, start at 200.
  m_nBehavior = kMarqueeAlternate;
  // A direction already reached by a turn is kept when the position starts anew.
  if (m_nCurDirection == 0) m_nCurDirection = m_nDirection;
  switch (m_nDirection) {
    case kMarqueeLeft: m_lOffsetX = W - cw, m_lOffsetY = 0; break;
    case kMarqueeRight:
    case kMarqueeDown: m_lOffsetX = 0, m_lOffsetY = 0; break;
    case kMarqueeUp: m_lOffsetX = 0, m_lOffsetY = H - ch; break;
    default: break;
  }
}

// Sizes travel with the position because an offset only makes sense for the box and content it was
// reached in.
MarqueePlace _TagMARQUEE::place() const {
  MarqueePlace p;
  p.boxW = boxWidth();
  p.boxH = boxHeight();
  p.contentW = m_lContentWidth;
  p.contentH = m_lContentHeight;
  p.x = m_lOffsetX;
  p.y = m_lOffsetY;
  p.direction = m_nCurDirection;
  return p;
}

// A new layout that leaves the sizes alone does not make the content jump back; a changed size
// starts the movement over.
void _TagMARQUEE::resumeOrStart() {
  if (m_fShown && place().sameSizes(m_shown)) {
    m_lOffsetX = m_shown.x;
    m_lOffsetY = m_shown.y;
    m_nCurDirection = m_shown.direction;
    return;
  }
  startPosition();
}

long _TagMARQUEE::layoutContent(long& width, _LayoutStatus* s) {
  // With no room nothing is laid out, and the zero size later makes makePorts() refuse.
  if (width < 1) {
    width = 0;
    return 0;
  }
  _LayoutStatus c;
  c.m_lWidth = width;
  c.m_nDefAlign = 1;
  c.m_nCurAlign = 1;
  c.m_nFontSize = s ? s->m_nFontSize : 3;
  // Without wrapping the text runs on past the box width, and m_lMaxRight then tells how wide the
  // content port must be.
  c.m_fNoWrap = 1;
  for (_Tag* n = m_pTag ? m_pTag->m_pChild : nullptr; n; n = n->m_pNext)
    if (_TagBeh* b = n->getBeh()) b->layout(&c);
  closeLastLine(&c);
  long height = c.m_lY;
  if (c.m_lFloatBottom != -1 && c.m_lFloatBottom > height) height = c.m_lFloatBottom;
  const long widest = c.m_lMaxRight;
  // Floats may end below the last line, and the port must be high enough for them; the frames are
  // freed once they are read.
  void* pos = c.m_floatStack.m_pFirst;
  while (pos) {
    const auto* frame = static_cast<const _LayoutStatus*>(c.m_floatStack.getNext(pos));
    if (c.m_lFloatBottom != -1 && frame->m_lFloatBottom > height) height = frame->m_lFloatBottom;
  }
  c.deleteFloatFrames();
  c.m_pendingFloats.removeAll();
  width = widest;
  return height;
}

// The style's background takes precedence over the bgcolor attribute.
uint32_t _TagMARQUEE::backgroundColour() const {
  if (m_pStyle && m_pStyle->m_info.m_dwBackgroundColor != kStyleNoColor) return m_pStyle->m_info.m_dwBackgroundColor;
  return m_dwBgColor;
}

void _TagMARQUEE::dropPorts() {
  zelPaintPort_Destroy(m_pContentPort);
  zelPaintPort_Destroy(m_pBackPort);
  m_pContentPort = m_pBackPort = nullptr;
  // The min keeps the shared count from going below zero. Setting m_nPortPixels to 0 makes a
  // second call subtract nothing.
  if (m_pDoc) m_pDoc->m_nMarqueePixels -= std::min(m_pDoc->m_nMarqueePixels, m_nPortPixels);
  m_nPortPixels = 0;
}

bool _TagMARQUEE::makePorts(_DrawInfor* info) {
  const zelRect page = m_pDoc ? htmlViewPageRect(m_pDoc->m_pView) : zelRect();
  const int64_t viewW = static_cast<int64_t>(page.right()) - page.left() + 1;
  const int64_t viewH = static_cast<int64_t>(page.bottom()) - page.top() + 1;
  // The port for the saved page is never larger than the view.
  const int64_t bw = std::min<int64_t>(viewW, boxWidth()), bh = std::min<int64_t>(viewH, boxHeight());
  const int64_t cw = m_lContentWidth, ch = m_lContentHeight;
  constexpr auto limit = static_cast<int64_t>(kMarqueePortPixelLimit);
  // A port of no pixels shows nothing to step.
  if (bw <= 0 || bh <= 0 || cw <= 0 || ch <= 0 || bw > limit || bh > limit || cw > limit || ch > limit) return false;
  // Each side was held to the limit before this multiplication. A box of 300 by 20 with content of
  // 500 by 20 needs 6000 + 10000 = 16000 pixels.
  const size_t need = static_cast<size_t>(bw) * static_cast<size_t>(bh) + static_cast<size_t>(cw) * static_cast<size_t>(ch);
  const size_t used = m_pDoc ? m_pDoc->m_nMarqueePixels : 0;
  // need is tested first, so the subtraction cannot wrap below zero.
  if (need > kMarqueePortPixelLimit || used > kMarqueePortPixelLimit - need) return false;
  m_pBackPort = zelPaintPort_Create(static_cast<int>(bw), static_cast<int>(bh));
  m_pContentPort = zelPaintPort_Create(static_cast<int>(cw), static_cast<int>(ch));
  // Both ports are needed, so one failure drops the pair. The pixels are counted only after this
  // test, so nothing has to be given back.
  if (!hasPixels(m_pBackPort) || !hasPixels(m_pContentPort)) {
    dropPorts();
    return false;
  }
  m_nPortPixels = need;
  if (m_pDoc) m_pDoc->m_nMarqueePixels += need;
  copyInto(m_pBackPort, 0, 0, info->m_hPaintPort, m_rcBox.left(), m_rcBox.top(), bw, bh);
  // A transparent ground lets the saved page show between the letters when the content is copied
  // over it.
  zelPaintPort_FillBackground(m_pContentPort, static_cast<int>(zelBITMAP_TRANSPARENT));
  zelRect clip(0, 0, static_cast<int>(cw), static_cast<int>(ch));
  // Works on a copy, so the caller's offsets, clip and target stay as they were. The offsets are 0
  // because the children were laid out from the port's corner.
  _DrawInfor content = *info;
  content.m_lOffsetX = 0;
  content.m_lOffsetY = 0;
  content.m_pClip = &clip;
  content.m_nTarget = kDrawToPaintPort;
  content.m_hPaintPort = m_pContentPort;
  for (_Tag* n = m_pTag ? m_pTag->m_pChild : nullptr; n; n = n->m_pNext)
    if (_TagBeh* b = n->getBeh()) b->draw(&content);
  return true;
}

void _TagMARQUEE::fillBand(_DrawInfor* info) {
  const uint32_t bg = backgroundColour();
  if (bg == kNoColour) return;
  zelPaintPort_SetValue(info->m_hPaintPort, kPortFill, static_cast<long>(bg));
  zelPaintPort_SetValue(info->m_hPaintPort, kPortFore, static_cast<long>(bg));
  zelPaintPort_Rectangle(info->m_hPaintPort, pageCoord(info->m_lOffsetX + m_rcBox.left()),
                         pageCoord(info->m_lOffsetY + m_rcBox.top()), pageCoord(info->m_lOffsetX + m_rcBox.right()),
                         pageCoord(info->m_lOffsetY + m_rcBox.bottom()));
}

void _TagMARQUEE::draw(_DrawInfor* info) {
  if (!info || !m_fVisible || styleHidden() || !intersectsClipBox(m_rcBox, info->m_pClip)) return;
  // The band is part of the page: every paint of the page fills it, as the
  // first one did before it saved the page under the box.
  fillBand(info);
  // The ports are made once per layout. If they cannot be made only the band shows, and the next
  // paint tries again.
  if (!m_pContentPort && !makePorts(info)) return;
  m_shown = place();
  m_fShown = true;
  stillDraw(info);
}

void _TagMARQUEE::restore(_DrawInfor* info, const MarqueeRect& r) {
  // Only the box holds the saved page.
  const MarqueeRect s = intersect(r, box());
  if (s.empty()) return;
  // The saved page starts at the box's corner, hence the subtraction; the page picture is mended
  // before copyFromPage() passes the part on.
  copyInto(info->m_hPaintPort, s.left, s.top, m_pBackPort, s.left - m_rcBox.left(), s.top - m_rcBox.top(), s.width(),
           s.height());
  copyFromPage(info, s.left + info->m_lOffsetX, s.top + info->m_lOffsetY, s.left, s.top, s.width(), s.height());
}

void _TagMARQUEE::stillDraw(_DrawInfor* info) {
  if (!info || !m_pContentPort || !m_pBackPort) return;
  const int64_t L = m_rcBox.left(), T = m_rcBox.top();
  // The content's whole rectangle in page coordinates, with inclusive edges; v is its part inside
  // the box and n the part of that inside the clip.
  const MarqueeRect k{L + m_lOffsetX, T + m_lOffsetY, L + m_lOffsetX + m_lContentWidth - 1,
                      T + m_lOffsetY + m_lContentHeight - 1};
  const MarqueeRect v = intersect(k, box());
  const MarqueeRect n = info->m_pClip ? intersect(v, rectOf(*info->m_pClip)) : MarqueeRect{};
  if (v.empty() || n.empty()) {
    // The content has left the box: what the last picture showed is page.
    restore(info, m_rcDrawn);
    m_rcDrawn = MarqueeRect{};
    return;
  }
  // The strip comes first because it can include a column or row of the new part, which the copies
  // below then paint again.
  restore(info, uncoveredStrip(m_rcDrawn, n));
  // The saved page goes down before the content: the content port is transparent, so without this
  // the previous step would show through.
  copyInto(info->m_hPaintPort, n.left, n.top, m_pBackPort, n.left - L, n.top - T, n.width(), n.height());
  copyInto(info->m_hPaintPort, n.left, n.top, m_pContentPort, n.left - k.left, n.top - k.top, n.width(), n.height());
  // Passed on only after both copies, so the half-finished picture is not shown.
  copyFromPage(info, n.left + info->m_lOffsetX, n.top + info->m_lOffsetY, n.left, n.top, n.width(), n.height());
  m_rcDrawn = n;
}

// Returns how many steps are due, 0 when it is too early. slack lets a step be taken that many
// ticks ahead of time.
int _TagMARQUEE::isTimeOut(uint32_t slack) {
  const uint32_t now = _Timer::Now();
  const auto delay = static_cast<uint32_t>(m_lScrollDelay);
  // The signed difference stays right when the 32-bit clock wraps round.
  const int32_t ahead = static_cast<int32_t>(now + slack - m_dwNextStep);
  if (m_fTimed && ahead < 0) return 0;
  // Steps are counted from when they were due, not from the tick that took
  // them: a timer whose period does not divide the delay would otherwise
  // step on every second tick.
  const uint32_t late = static_cast<uint32_t>(ahead);
  // The first call, or one after a very long gap, makes one step and starts the schedule afresh
  // instead of catching up on everything missed.
  if (!m_fTimed || late > static_cast<uint32_t>(kMarqueeLongestDelay)) {
    m_fTimed = 1;
    m_dwNextStep = now + delay;
    return 1;
  }
  // With delay 60, a step due at 1000 and a clock of 1130 without slack, late is 130: 1 + 130 / 60
  // = 3 steps, and the next is due at 1180. The delay must not be 0 here.
  const uint32_t steps = 1 + late / delay;
  m_dwNextStep += steps * delay;
  return static_cast<int>(steps);
}

// A loop count of 0 or less never sets the finished mark here, so the movement goes on.
void _TagMARQUEE::countPass() {
  ++m_lLoopCount;
  if (m_lLoop > 0 && m_lLoopCount >= m_lLoop) m_fFinished = 1;
}

// Moves until the content has wholly left the box, then uses one step to jump back to the start
// and count a pass. With W 300, content 100 and a step of 6, moving left goes from 300 to -102 in
// 67 steps, and the next returns to 300.
void _TagMARQUEE::stepScroll(int64_t a, int64_t W, int64_t H) {
  const int64_t cw = m_lContentWidth, ch = m_lContentHeight;
  int64_t& X = m_lOffsetX;
  int64_t& Y = m_lOffsetY;
  switch (m_nDirection) {
    case kMarqueeLeft:
      if (X > -cw) X -= a; else X = W, countPass();
      break;
    case kMarqueeRight:
      if (X < W) X += a; else X = -cw, countPass();
      break;
    case kMarqueeDown:
      if (Y < H) Y += a; else Y = -ch, countPass();
      break;
    case kMarqueeUp:
      if (Y > -ch) Y -= a; else Y = H, countPass();
      break;
    default: break;
  }
}

// Follows m_nCurDirection, not the given direction, since it changes at each turn, and each turn
// counts as a pass. In a box of 300 with content 100 and a step of 6, moving left from 200 reaches
// 2; the next step turns and goes to 8.
void _TagMARQUEE::stepAlternate(int64_t a, int64_t W, int64_t H) {
  const int64_t cw = m_lContentWidth, ch = m_lContentHeight;
  int64_t& X = m_lOffsetX;
  int64_t& Y = m_lOffsetY;
  // A turn takes one step back in the new direction, so the content never
  // rests on an edge.
  switch (m_nCurDirection) {
    case kMarqueeLeft:
      if (X > a) X -= a; else X += a, m_nCurDirection = kMarqueeRight, countPass();
      break;
    case kMarqueeRight:
      if (X + cw < W - a) X += a; else X -= a, m_nCurDirection = kMarqueeLeft, countPass();
      break;
    case kMarqueeDown:
      if (Y + ch < H - a) Y += a; else Y -= a, m_nCurDirection = kMarqueeUp, countPass();
      break;
    case kMarqueeUp:
      if (Y > a) Y -= a; else Y += a, m_nCurDirection = kMarqueeDown, countPass();
      break;
    default: break;
  }
}

// Each direction reduces to an offset, a target and a signed step; fits tells that a whole step
// still ends short of the target. From 300 with a step of 6 the content moves to 6, then is set to
// exactly 0, and only the following call counts the pass.
void _TagMARQUEE::stepSlide(int64_t a, int64_t W, int64_t H) {
  const int64_t cw = m_lContentWidth, ch = m_lContentHeight;
  int64_t* offset = nullptr;
  int64_t target = 0, toward = 0;
  bool fits = false;
  switch (m_nDirection) {
    case kMarqueeLeft: offset = &m_lOffsetX, target = 0, toward = -a, fits = m_lOffsetX > a; break;
    case kMarqueeRight: offset = &m_lOffsetX, target = W - cw, toward = a, fits = m_lOffsetX + cw < W - a; break;
    case kMarqueeDown: offset = &m_lOffsetY, target = H - ch, toward = a, fits = m_lOffsetY + ch < H - a; break;
    case kMarqueeUp: offset = &m_lOffsetY, target = 0, toward = -a, fits = m_lOffsetY > a; break;
    default: return;
  }
  if (fits) {
    *offset += toward;
  } else if (*offset != target) {
    *offset = target;
  } else {
    // Arrived on the previous step: with passes to make, the content goes
    // back outside the box.
    if (m_lLoop > 0) startPosition();
    // Unlike countPass(), a loop count of 0 or less finishes at the first arrival, with the
    // content resting on the target.
    ++m_lLoopCount;
    if (!(m_lLoopCount < m_lLoop)) m_fFinished = 1;
  }
}

// Changes the position only; stillDraw() has to be called to show it. It does not look at
// m_fFinished, so stopping is up to the caller.
void _TagMARQUEE::stepmove() {
  const int64_t a = m_lScrollAmount, W = boxWidth(), H = boxHeight();
  switch (m_nBehavior) {
    case kMarqueeScroll: stepScroll(a, W, H); break;
    case kMarqueeAlternate: stepAlternate(a, W, H); break;
    case kMarqueeSlide: stepSlide(a, W, H); break;
    default: break;
  }
  // Recorded after each step, so a layout between two paints resumes from the newest position.
  m_shown = place();
  m_fShown = true;
}
