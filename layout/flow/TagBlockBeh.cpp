#include "layout/flow/TagBlockBeh.h"

#include <vector>

#include "layout/flow/LayoutStatus.h"
#include "layout/paint/DrawTarget.h"
#include "layout/tree/AttributeWalk.h"
#include "webbase/markup/HTMLAttr.h"

namespace {

constexpr uint8_t kFloatLeft = 2;
constexpr uint8_t kFloatRight = 3;

long pageSum(long a, long b) { return clampPage(static_cast<long long>(a) + b); }

// A size read from an attribute or a style: held in the attribute range, the
// unset marker kept.
long sizeValue(long value) { return value == kBoxSizeUnset ? value : clampAttrNumber(value); }

// Pixels of a size field against a reference: p percent when negative.
long sizeAgainst(long spec, long reference) {
  if (spec >= 0) return spec;
  return clampPage(-static_cast<long long>(spec) * reference / 100);
}

// A saved line frame as the float stack holds them.
_LayoutStatus* newFrame(long x, long width, long bottom) {
  auto* frame = new _LayoutStatus;
  frame->m_lX = x;
  frame->m_lWidth = width;
  frame->m_lFloatBottom = bottom;
  frame->m_nDefAlign = 1;
  frame->m_nCurAlign = 1;
  return frame;
}

// A float whose bottom c lies below the current frame's: the saved frames
// that end above c are narrowed beside it (adjust), and the first frame that
// outlasts it gets a frame of its own under the float (split), so the lines
// stay narrow down to c. Frames that end with the float are adjusted and the
// walk stops there.
template <typename Adjust, typename Split>
void narrowSavedFrames(_LayoutStatus* s, long c, Adjust adjust, Split split) {
  std::vector<_LayoutStatus*> passed;  // first popped first
  while (auto* frame = static_cast<_LayoutStatus*>(s->m_floatStack.removeTail())) {
    if (frame->m_lFloatBottom == -1 || frame->m_lFloatBottom > c) {
      s->m_floatStack.addTail(frame);
      s->m_floatStack.addTail(split(*frame));
      break;
    }
    adjust(*frame);
    if (frame->m_lFloatBottom == c) {
      s->m_floatStack.addTail(frame);
      break;
    }
    passed.push_back(frame);
  }
  for (auto it = passed.rbegin(); it != passed.rend(); ++it) s->m_floatStack.addTail(*it);
}

}  // namespace

_TagBlockBeh::_TagBlockBeh(_Tag* tag, _HTMLDocument* doc) : _TagBeh(tag, doc) { parseAttribute(); }

void _TagBlockBeh::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)); };
    if (is("height")) {
      _HTMLAttr::parsePercentage(end, attr, m_lSpecHeight);
      m_lSpecHeight = sizeValue(m_lSpecHeight);
    } else if (is("width")) {
      _HTMLAttr::parsePercentage(end, attr, m_lSpecWidth);
      m_lSpecWidth = sizeValue(m_lSpecWidth);
    } else if (is("align")) {
      char code = static_cast<char>(m_nImgAlign);
      _HTMLAttr::parseIAlign(end, attr, code);
      m_nImgAlign = static_cast<uint8_t>(code);
    } else if (is("hspace") || is("vspace")) {
      long& field = is("hspace") ? m_lHSpace : m_lVSpace;
      _HTMLAttr::parseNumber(end, attr, field);
      field = field < 0 ? 0 : clampAttrNumber(field);
    } else {
      return false;
    }
    return true;
  });
  // A style rule sizes and floats the box also when the start tag has no
  // attributes at all.
  if (m_pStyle) {
    const _StyleInfo& st = m_pStyle->m_info;
    if (st.m_nFloat == kFloatLeft) m_nImgAlign = kImgAlignLeft;
    if (st.m_nFloat == kFloatRight) m_nImgAlign = kImgAlignRight;
    if (st.m_lWidth != kStyleUnset32) {
      const long w = clampAttrNumber(st.m_lWidth);
      m_lSpecWidth = st.m_nWidthUnit == kUnitPercent ? -w : w;
    }
    if (st.m_lHeight != kStyleUnset32) {
      const long h = clampAttrNumber(st.m_lHeight);
      m_lSpecHeight = st.m_nHeightUnit == kUnitPercent ? -h : h;
    }
  }
  if (m_lSpecWidth > 0)
    m_rcBox.right() = static_cast<int32_t>(
        clampPage(static_cast<long long>(m_rcBox.left()) + m_lSpecWidth + 2 * (m_lBorder + m_lHSpace) - 1));
  if (m_lSpecHeight > 0)
    m_rcBox.bottom() = static_cast<int32_t>(
        clampPage(static_cast<long long>(m_rcBox.top()) + m_lSpecHeight + 2 * (m_lBorder + m_lVSpace) - 1));
}

void _TagBlockBeh::moveBox(long dx, long dy) {
  for (zelRect* r : {&m_rcBox, &m_rcContent}) *r = movedRect(*r, dx, dy);
}

void _TagBlockBeh::initLayOut() {
  // A float waiting for the next line keeps what it has laid out so far.
  if (m_fDeferred) return;
  m_lTextPos = 0;
  m_fStarted = m_fPlaced = m_fBoxCurrent = 0;
  remoteTextList();
}

_TagBlockBeh::Entry _TagBlockBeh::enterLine(_LayoutStatus* s) {
  if (m_fStarted) {
    m_fBoxCurrent = 0;
    return Entry::TextOnly;
  }
  if (isFloat() && s->m_lUsed > 0) {
    m_fDeferred = 1;
    if (!s->m_pendingFloats.getObjPosition(this)) s->m_pendingFloats.addTail(this);
    return Entry::TextOnly;
  }
  m_fStarted = 1;
  m_fDeferred = 0;
  if (void* pos = s->m_pendingFloats.getObjPosition(this)) s->m_pendingFloats.removeAt(pos);
  if (isFloat()) return Entry::Float;
  m_fBoxCurrent = 1;
  return Entry::Inline;
}

bool _TagBlockBeh::waitsForNextLine(const _LayoutStatus* s) const {
  const uint8_t align = m_nAlign ? m_nAlign : s->m_nDefAlign;
  return isFloat() && s->m_lUsed > 0 && align == s->m_nCurAlign && !(m_pTag && m_pTag->m_fBreak);
}

void _TagBlockBeh::makeRoomBesideFloats(_LayoutStatus* s) {
  while (s->m_lFloatBottom != -1 && boxWidth() > s->m_lWidth) {
    const long bottom = s->m_lFloatBottom;
    const long down = bottom > s->m_lY ? bottom - s->m_lY : 0;
    // Only the lines move here; the floats waiting for a line wait on.
    const uint8_t placing = s->m_fPlacingFloats;
    s->m_fPlacingFloats = 1;
    _TagBeh::reInitLayoutStatus(s, down);
    s->m_fPlacingFloats = placing;
    if (s->m_lFloatBottom != -1 && s->m_lFloatBottom <= bottom) break;
  }
}

void _TagBlockBeh::closeFloatLine(_LayoutStatus* s, bool alignLeft) {
  makeRoomBesideFloats(s);
  m_lCurDataWidth = 0;
  m_fBoxCurrent = 1;
  s->m_lineList.addTail(this);
  s->m_lUsed = pageSum(s->m_lUsed, getCurDataWidth());
  const uint8_t align = s->m_nCurAlign;
  if (alignLeft) s->m_nCurAlign = kAlignLeft;
  makeLine(s);
  if (alignLeft) s->m_nCurAlign = align;
  m_fBoxCurrent = 0;
}

int _TagBlockBeh::layoutToCL(_LayoutStatus* s) {
  if (enterLine(s) == Entry::Float) closeFloatLine(s, false);
  return _TagBeh::layoutToCL(s);
}

void _TagBlockBeh::layoutToEnd(_LayoutStatus* s) {
  if (enterLine(s) == Entry::Float) closeFloatLine(s, false);
  _TagBeh::layoutToEnd(s);
}

void _TagBlockBeh::layoutToWidth(_LayoutStatus* s, long width) {
  switch (enterLine(s)) {
    case Entry::TextOnly:
      _TagBeh::layoutToWidth(s, width);
      return;
    case Entry::Float:
      m_pCurData = nullptr;
      closeFloatLine(s, true);
      _TagBeh::layoutToWidth(s, s->m_lWidth - s->m_lUsed);
      return;
    case Entry::Inline:
      layoutBesideBox(s, width, boxWidth());
      return;
  }
}

void _TagBlockBeh::reInitLayoutStatus(_LayoutStatus* s, long height) {
  // The float's own line takes no height, also beside floats placed before
  // it (it fits there, see makeRoomBesideFloats): the text goes on at its
  // top, between it and them, instead of below the earlier ones.
  if (m_fBoxCurrent && isFloat()) height = 0;
  const long y = s->m_lY;
  // The element base starts the line; the floats waiting for it are placed
  // only after this float has narrowed the frame.
  const uint8_t placing = s->m_fPlacingFloats;
  s->m_fPlacingFloats = 1;
  _TagBeh::reInitLayoutStatus(s, height);
  s->m_fPlacingFloats = placing;
  if (m_fBoxCurrent && isFloat()) narrowBesideFloat(s, y);
  const bool waiting = m_fDeferred && s->m_pendingFloats.getObjPosition(this);
  placePendingFloats(s);
  // The walk stops at this float and takes it off the list: when its own
  // text ended the line it waited on, nothing would place it any more, so
  // it keeps waiting, first in line.
  if (waiting && m_fDeferred && !s->m_pendingFloats.getObjPosition(this)) s->m_pendingFloats.addHead(this);
}

void _TagBlockBeh::narrowBesideFloat(_LayoutStatus* s, long y) {
  const long w = boxWidth();
  const long c = pageSum(y, boxHeight());
  if (m_nImgAlign == kImgAlignLeft)
    narrowBesideLeftFloat(s, c, w);
  else
    narrowBesideRightFloat(s, c, w);
}

void _TagBlockBeh::narrowBesideLeftFloat(_LayoutStatus* s, long c, long w) {
  const bool newBottom = s->m_lFloatBottom == -1 || c < s->m_lFloatBottom;
  if (newBottom) s->pushFrame();
  s->m_lX = pageSum(s->m_lX, w);
  s->m_lWidth = pageSum(s->m_lWidth, -w);
  if (newBottom) {
    s->m_lFloatBottom = c;
    return;
  }
  if (c == s->m_lFloatBottom) return;
  const long x = s->m_lX;
  narrowSavedFrames(
      s, c,
      [x](_LayoutStatus& f) {
        const long right = pageSum(f.m_lX, f.m_lWidth);
        f.m_lX = x;
        f.m_lWidth = pageSum(right, -x);
      },
      [x, c](const _LayoutStatus& f) { return newFrame(x, pageSum(pageSum(f.m_lX, f.m_lWidth), -x), c); });
}

void _TagBlockBeh::narrowBesideRightFloat(_LayoutStatus* s, long c, long w) {
  const long edge = pageSum(pageSum(s->m_lX, s->m_lWidth), -w);
  const bool newBottom = s->m_lFloatBottom == -1 || c < s->m_lFloatBottom;
  if (newBottom) s->pushFrame();
  s->m_lWidth = pageSum(s->m_lWidth, -w);
  if (newBottom) {
    s->m_lFloatBottom = c;
    return;
  }
  if (c == s->m_lFloatBottom) return;
  narrowSavedFrames(
      s, c, [edge](_LayoutStatus& f) { f.m_lWidth = pageSum(edge, -f.m_lX); },
      [edge, c](const _LayoutStatus& f) { return newFrame(f.m_lX, pageSum(edge, -f.m_lX), c); });
}

int _TagBlockBeh::isLastData() const {
  if (!m_fStarted && !m_fDeferred) return 0;
  return _TagBeh::isLastData();
}

int _TagBlockBeh::curHasData() const { return m_fBoxCurrent || m_pCurData ? 1 : 0; }

long _TagBlockBeh::getCurDataWidth() const {
  return m_fBoxCurrent ? pageSum(m_lCurDataWidth, boxWidth()) : m_lCurDataWidth;
}

long _TagBlockBeh::getCurDataTop() const {
  if (!m_fBoxCurrent) return _TagBeh::getCurDataTop();
  long top = m_rcBox.top();
  if (m_pCurData && m_pCurData->top() < top) top = m_pCurData->top();
  return top;
}

long _TagBlockBeh::getCurDataBottom() const {
  if (!m_fBoxCurrent) return _TagBeh::getCurDataBottom();
  // A float never makes its line taller.
  if (isFloat()) return m_pCurData ? m_pCurData->bottom() : m_rcBox.top();
  // Text pieces end at their base line, the box on its last row: the line
  // takes the edge below that row, so a line of boxes is as high as they are.
  long bottom = pageSum(m_rcBox.bottom(), 1);
  if (m_pCurData && m_pCurData->bottom() > bottom) bottom = m_pCurData->bottom();
  return bottom;
}

void _TagBlockBeh::curDataMoveY(long dy) {
  if (m_fBoxCurrent) moveBox(0, dy);
  _TagBeh::curDataMoveY(dy);
}

int _TagBlockBeh::addToDataList(_LayoutStatus* s, long x, long baseline) {
  if (!m_fBoxCurrent) return _TagBeh::addToDataList(s, x, baseline);
  if (m_fPlaced) return isFloat() ? 1 : _TagBeh::addToDataList(s, x, baseline);
  const long h = boxHeight(), w = boxWidth();
  const long t = m_font.getTextHeight(s->m_nFontSize);
  long top = pageSum(baseline, -h);
  long left = x;
  long next = pageSum(x, w);
  switch (m_nImgAlign) {
    case kImgAlignMiddle:
      top = pageSum(baseline, -(t + h) / 2);
      break;
    case kImgAlignLeft:
      top = baseline;
      break;
    case kImgAlignRight:
      top = baseline;
      left = pageSum(pageSum(x, s->m_lWidth), -w);
      if (left < 0) left = x;
      next = x;
      s->m_lUsed = s->m_lWidth;
      break;
    case kImgAlignTop:
      top = pageSum(baseline, -t);
      break;
    default:
      break;
  }
  moveBox(left - m_rcBox.left(), top - m_rcBox.top());
  m_fPlaced = 1;
  if (isFloat()) return 1;
  return _TagBeh::addToDataList(s, next, baseline);
}

void _TagBlockBeh::move(const Point& d) {
  if (m_fPositioned) return;
  moveBox(d.x, d.y);
  movePosition(d);
}

void _TagBlockBeh::getNextLineWidth_init() {
  m_fBoxCurrent = 0;
  m_fStarted = 0;
  _TagBeh::getNextLineWidth_init();
}

int _TagBlockBeh::getNextLineWidth(char level) {
  // The box counts once, on the first line.
  if (!m_fStarted) {
    m_fStarted = 1;
    m_fBoxCurrent = 1;
  } else {
    m_fBoxCurrent = 0;
  }
  return _TagBeh::getNextLineWidth(level);
}

long _TagBlockBeh::getContentMinWidth(char level) {
  const long text = _TagBeh::getContentMinWidth(level);
  return text > boxWidth() ? text : boxWidth();
}

long _TagBlockBeh::getContentMaxWidth(char level) { return pageSum(_TagBeh::getContentMaxWidth(level), boxWidth()); }

void _TagBlockBeh::draw(_DrawInfor* info) {
  if (!info || !intersectsClipBox(m_rcBox, info->m_pClip)) return;
  if (!m_pStyle || !m_pStyle->m_info.m_pBackgroundImage) return;
  const _StyleInfo& st = m_pStyle->m_info;
  drawBackImage(info, m_rcBox, st.m_pBackgroundImage, st.m_nBackgroundRepeat, st.m_nBackgroundPosition);
}

int _TagBlockBeh::drawFocusRegion(_DrawInfor* info, bool show) {
  drawFocusRect(info, m_rcBox.left(), m_rcBox.top(), static_cast<int>(boxWidth()), static_cast<int>(boxHeight()),
                show ? 1 : 0);
  return 1;
}

int _TagBlockBeh::hasData() const { return 1; }

Point _TagBlockBeh::getLeftTop() const {
  long top = m_rcBox.top();
  if (m_dataList.m_pFirst) {
    const auto* first = static_cast<const _TextObj*>(m_dataList.m_pFirst->m_pObject);
    if (first->top() < top) top = first->top();
  }
  return Point(m_rcBox.left(), top);
}

void _TagBlockBeh::layout(_LayoutStatus* s) {
  const long width = s->m_lWidth;
  const long left = m_rcBox.left(), top = m_rcBox.top();
  const long w = m_lSpecWidth == kBoxSizeUnset ? width : sizeAgainst(m_lSpecWidth, width);
  const long reference = s->m_lFloatBottom != -1 ? s->m_lFloatBottom : s->m_lViewHeight;
  const long h = m_lSpecHeight == kBoxSizeUnset ? reference : sizeAgainst(m_lSpecHeight, reference);
  const long minW = 2 * (m_lHSpace + m_lBorder), minH = 2 * (m_lVSpace + m_lBorder);
  m_rcBox.right() = static_cast<int32_t>(pageSum(left, (w < minW ? minW : w) - 1));
  m_rcBox.bottom() = static_cast<int32_t>(pageSum(top, (h < minH ? minH : h) - 1));
  // Without a style record the element's alignment leads its line.
  const uint8_t defAlign = s->m_nDefAlign;
  const bool lead = !m_pStyle && m_nAlign != 0;
  if (lead) s->m_nDefAlign = m_nAlign;
  _TagBeh::layout(s);
  if (lead) s->m_nDefAlign = defAlign;
}
