/*
 * Reads the attributes of embedded elements and drives the plug-in views of EMBED, OBJECT and
 * VIDEO. The constructors parse the tag, which for EMBED and OBJECT also settles the plug-in kind.
 * createObject then runs in a fixed order: makeView takes a document slot and creates the view,
 * openView gives it the element and a window, and a load starts only while loadsNow holds.
 * Afterwards moveCtrl changes the view's place, and the layouts of OBJECT and VIDEO change its
 * size. APPLET and BGSOUND use no view.
 */
#include "layout/embed/EmbedElements.h"

#include <algorithm>

#include "layout/embed/PlugView.h"
#include "layout/flow/LayoutStatus.h"
#include "layout/paint/DrawInfor.h"
#include "layout/paint/DrawTarget.h"
#include "layout/text/HTMLDrawText.h"
#include "layout/tree/AttributeWalk.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/ViewSlots.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/markup/TagNames.h"
#include "webbase/url/URL.h"

namespace {

// Callers add in long long, so the sum is clamped before it is narrowed to int.
int page(long long v) { return static_cast<int>(clampPage(v)); }

bool isTrue(const String& value) { return value.equalsIgnoreCase(String("true")); }

constexpr char kAppletNotice[] = "JavaApplet no support";
constexpr long kNoticeCellWidth = 6;
constexpr long kNoticeCellHeight = 12;
constexpr long kNoticeMinSide = 33;

}  // namespace

// ---- the plug-in host ----

_TagPlugBeh::~_TagPlugBeh() {
  // The view is destroyed before its slot is returned, so the document never counts fewer slots
  // than there are live views.
  delete m_pPlugView;
  m_pPlugView = nullptr;
  if (m_fHasSlot && m_pDoc) m_pDoc->giveBackViewSlot();
}

void _TagPlugBeh::moveCtrl(long dx, long dy) {
  const long x = clampPage(static_cast<long long>(dx) + m_rcBox.left());
  const long y = clampPage(static_cast<long long>(dy) + m_rcBox.top());
  if (x == m_lCtrlX && y == m_lCtrlY) return;
  // The place is recorded even while there is no view, because openView later makes the window at
  // these coordinates.
  m_lCtrlX = x;
  m_lCtrlY = y;
  if (m_pPlugView) m_pPlugView->move(x, y);
}

bool _TagPlugBeh::makeView(int kind, const char* tagName) {
  if (!m_pDoc) return false;
  // The slot comes first and is handed back if no view is made. m_fHasSlot is set only when both
  // succeed, so the destructor returns exactly the slot this element holds.
  if (!m_pDoc->takeViewSlot()) {
    reportViewLimit(tagName);
    return false;
  }
  m_pPlugView = createPlugin(kind);
  if (!m_pPlugView) {
    m_pDoc->giveBackViewSlot();
    return false;
  }
  m_fHasSlot = 1;
  return true;
}

void _TagPlugBeh::openView(void* window, _HtmlView* view) {
  m_pPlugView->setAttribute(this);
  // Only the size comes from the box; the corner is the recorded place. A box from 10 to 110 with
  // m_lCtrlX at 40 gives a window from 40 to 140.
  const long w = static_cast<long>(m_rcBox.right()) - m_rcBox.left();
  const long h = static_cast<long>(m_rcBox.bottom()) - m_rcBox.top();
  m_pPlugView->createWindow(window, view, m_lCtrlX, m_lCtrlY, clampPage(static_cast<long long>(m_lCtrlX) + w),
                            clampPage(static_cast<long long>(m_lCtrlY) + h), nullptr);
}

bool _TagPlugBeh::loadsNow() const { return m_pDoc && m_pDoc->getXctID() == getXctID(); }

void _TagPlugBeh::updateViewSize() {
  if (!m_pPlugView) return;
  // The rectangle starts at 0, 0 because it lies inside the view's own window; moveCtrl alone
  // handles the place on the page.
  m_pPlugView->updateWindow(0, 0, page(static_cast<long long>(m_rcBox.right()) - m_rcBox.left()),
                            page(static_cast<long long>(m_rcBox.bottom()) - m_rcBox.top()));
}

// ---- EMBED ----

_TagEMBED::_TagEMBED(_Tag* tag, _HTMLDocument* doc) : _TagPlugBeh(tag, doc) { parseAttribute(); }

void _TagEMBED::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)); };
    if (is("src")) {
      _HTMLAttr::parseURLString(end, attr, m_strSrc);
    } else if (is("type")) {
      _HTMLAttr::parseString(end, attr, m_strType);
    } else if (is("hidden")) {
      String value;
      _HTMLAttr::parseString(end, attr, value);
      // Only the value "true", in any case, hides the element; it then asks for a box of zero
      // width and height.
      if (isTrue(value)) {
        m_fHidden = 1;
        m_lSpecWidth = 0;
        m_lSpecHeight = 0;
      }
    } else {
      return false;
    }
    return true;
  });
  // Worked out after the walk, so the order of the attributes in the tag doesn't matter.
  m_nMediaType = PluginCheckType(&m_strType);
}

int _TagEMBED::drawFocusRegion(_DrawInfor*, bool) { return 1; }

void _TagEMBED::createObject(void* window, _HtmlView* view) {
  // A repeated call keeps the first view, so one element never takes a second slot.
  if (m_pPlugView) return;
  if (m_nMediaType != kPluginMediaPlayer && m_nMediaType != kPluginRss) return;
  if (!makeView(m_nMediaType, "EMBED")) return;
  openView(window, view);
  // A media-player EMBED gets its window but never media.
  if (!loadsNow() || m_nMediaType == kPluginMediaPlayer || m_strSrc.isEmpty()) return;
  // Resolved against the document's base and kept, so m_strSrc holds the full address from here
  // on.
  m_strSrc = _URL(m_pDoc->m_strBaseURL, m_strSrc).getHref();
  m_pPlugView->load(m_pDoc->getXctID(), m_strSrc);
}

void _TagEMBED::setfocus() {
  if (m_pPlugView) m_pPlugView->setActiveFocus(5);
}

// ---- PARAM and OBJECT ----

_TagPARAM::_TagPARAM(const String& attributeText) {
  walkAttributeText(attributeText, [&](const String& name, long& end, const String& attr) {
    if (name.equalsIgnoreCase(String("name"))) {
      _HTMLAttr::parseString(end, attr, m_strName);
    } else if (name.equalsIgnoreCase(String("value"))) {
      _HTMLAttr::parseString(end, attr, m_strValue);
    } else {
      return false;
    }
    return true;
  });
}

_TagOBJECT::_TagOBJECT(_Tag* tag, _HTMLDocument* doc) : _TagPlugBeh(tag, doc) { parseAttribute(); }

_TagOBJECT::~_TagOBJECT() {
  while (_Object* param = m_paramList.removeHead()) delete param;
}

void _TagOBJECT::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    if (!name.equalsIgnoreCase(String("classid"))) return false;
    _HTMLAttr::parseString(end, attr, m_strClassID);
    return true;
  });
  if (m_pTag) {
    // The PARAMs must be read before the tag's text is replaced below.
    parseParams(String(m_pTag->m_text));
    // The raw content is never page text.
    m_pTag->m_text = _TextOfTag();
    m_pTag->m_text.m_nSpaceWidth = -1;
  }
  // The whole value has to match, prefix included but without regard to case. Any other class gets
  // no kind, and createObject then returns before it takes a slot.
  if (m_strClassID.equalsIgnoreCase(String("clsid:6BF52A52-394A-11d3-B153-00C04F79FAA6")))
    m_nMediaType = kPluginMediaPlayer;
  else if (m_strClassID.equalsIgnoreCase(String("clsid:22D6F312-B0F6-11D0-94AB-0080C74C7E95")))
    m_nMediaType = kObjectMediaPlayer64;
  else
    m_nMediaType = kPluginNone;
}

void _TagOBJECT::parseParams(const String& content) {
  if (content.isEmpty()) return;
  _HTMLSource src(content, tagName2ID);
  _TagInfor tag;
  // The attributes are taken from the source's current tag, so they must be read before the next
  // getNextTag. Closing tags are skipped.
  while (src.getNextTag(&tag))
    if (tag.m_nTagID == TAG_PARAM && !tag.m_fClose) m_paramList.addTail(new _TagPARAM(startTagAttributes(src)));
}

void _TagOBJECT::layout(_LayoutStatus* s) {
  // The box has to be laid out first, since updateViewSize reads m_rcBox.
  _TagBlockBeh::layout(s);
  updateViewSize();
}

void _TagOBJECT::createObject(void* window, _HtmlView* view) {
  if (m_pPlugView) return;
  if (m_nMediaType != kPluginMediaPlayer && m_nMediaType != kObjectMediaPlayer64) return;
  // Both accepted kinds get the same media-player view; m_nMediaType still tells them apart.
  if (!makeView(kPluginMediaPlayer, "OBJECT")) return;
  openView(window, view);
  if (loadsNow()) m_pPlugView->load(m_pDoc->getXctID());
}

// ---- VIDEO ----

_TagVIDEO::_TagVIDEO(_Tag* tag, _HTMLDocument* doc) : _TagPlugBeh(tag, doc) { parseAttribute(); }

void _TagVIDEO::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)); };
    if (is("src")) {
      _HTMLAttr::parseURLString(end, attr, m_strSrc);
    } else if (is("poster")) {
      _HTMLAttr::parseString(end, attr, m_strPoster);
      if (m_pDoc) m_pDoc->addToImgResSet(this);
    } else if (is("controls")) {
      String value;
      _HTMLAttr::parseString(end, attr, value);
      if (isTrue(value)) m_fControls = 1;
    } else {
      return false;
    }
    return true;
  });
}

int _TagVIDEO::drawFocusRegion(_DrawInfor*, bool) { return 1; }

void _TagVIDEO::layout(_LayoutStatus* s) {
  _TagBlockBeh::layout(s);
  updateViewSize();
}

void _TagVIDEO::createObject(void* window, _HtmlView* view) {
  if (m_pPlugView) return;
  // There is no type test here: every VIDEO asks for the media player.
  if (!makeView(kPluginMediaPlayer, "VIDEO")) return;
  openView(window, view);
  if (loadsNow()) m_pPlugView->load(m_pDoc->getXctID());
}

// ---- APPLET ----

void _TagAPPLET::draw(_DrawInfor* info) {
  _TagBlockBeh::draw(info);
  if (!info || !info->m_hPaintPort || !intersectsClip(m_rcBox, info->m_pClip)) return;
  PaintPort* port = info->m_hPaintPort;
  zelPaintPort_SetValue(port, 2, static_cast<long>(zelTRANSPARENT));
  zelPaintPort_SetValue(port, 1, static_cast<long>(zelTRANSPARENT));
  zelPaintPort_SetValue(port, 0, static_cast<long>(zelBLACK));
  const long long x = info->m_lOffsetX, y = info->m_lOffsetY;
  // The right and bottom edges lie one past the box, so a box from 0 to 100 is framed from 0 to
  // 99.
  zelPaintPort_Rectangle(port, page(x + m_rcBox.left()), page(y + m_rcBox.top()), page(x + m_rcBox.right() - 1),
                         page(y + m_rcBox.bottom() - 1));
  const long w = boxWidth(), h = boxHeight();
  if (w < kNoticeMinSide || h < kNoticeMinSide) return;
  // Cuts the notice to the whole cells that fit: a width of 33 shows 5 characters, and 126 or more
  // shows all 21.
  const long n = std::min<long>(static_cast<long>(sizeof(kAppletNotice) - 1), w / kNoticeCellWidth);
  _HTMLDrawText::preformatDrawMemDC(port, kAppletNotice, n, page(x + m_rcBox.left()), page(y + m_rcBox.top()),
                                    kNoticeCellWidth, kNoticeCellHeight, false, 0);
}

// ---- BGSOUND ----

_TagBgSound::_TagBgSound(_Tag* tag, _HTMLDocument* doc) : _TagBeh(tag, doc) { parseAttribute(); }

void _TagBgSound::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    if (name.equalsIgnoreCase(String("SRC"))) {
      _HTMLAttr::parseURLString(end, attr, m_strSrc);
    } else if (name.equalsIgnoreCase(String("LOOP"))) {
      // The value is read twice from this position, first as a word for INFINITE and then as a
      // number.
      const long from = end;
      String value;
      _HTMLAttr::parseString(end, attr, value);
      if (value.equalsIgnoreCase(String("INFINITE"))) {
        m_lLoop = -1;
      } else {
        m_lLoop = 0;
        long again = from;
        _HTMLAttr::parseRelativeNumber(again, attr, m_lLoop);
        m_lLoop = clampAttrNumber(m_lLoop);
        // A count of zero is stored as one.
        if (m_lLoop == 0) m_lLoop = 1;
      }
    } else {
      return false;
    }
    return true;
  });
}
