/*
 * Ties a child view to the box of an inline frame. The constructor reads the attributes, layout
 * positions the box, link creates the view and may load the source, and moveCtrl shifts the view
 * when the page offset changes. m_lCtrlX and m_lCtrlY hold the last position and are shared by
 * layout and moveCtrl. The view holds one of the document's view slots, which the destructor gives
 * back after releasing the view.
 */
#include "layout/frames/TagIFRAME.h"

#include <string>

#include "layout/flow/LayoutStatus.h"
#include "layout/frames/FrameElements.h"
#include "layout/tree/AttributeWalk.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/HtmlView.h"
#include "layout/tree/ViewSlots.h"
#include "webbase/url/URL.h"

_TagIFRAME::_TagIFRAME(_Tag* tag, _HTMLDocument* doc) : _TagBlockBeh(tag, doc) { parseAttribute(); }

_TagIFRAME::~_TagIFRAME() {
  if (m_pView) m_pView->release();
  m_pView = nullptr;
  // The flag is set only once link has both slot and view. A link that failed has already returned
  // its slot, so it is not returned twice.
  if (m_fHasSlot && m_pDoc) m_pDoc->giveBackViewSlot();
}

void _TagIFRAME::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)); };
    String value;
    if (is("src")) {
      _HTMLAttr::parseURLString(end, attr, m_strSrc);
    } else if (is("marginwidth") || is("marginheight")) {
      _HTMLAttr::parseString(end, attr, value);
    } else if (is("scrolling")) {
      _HTMLAttr::parseString(end, attr, value);
      if (value.equalsIgnoreCase(String("yes"))) m_fScrolling = 1;
    } else if (is("name")) {
      _HTMLAttr::parseString(end, attr, m_strName);
    } else if (is("frameborder")) {
      // Only "1" counts: "yes" leaves the flag.
      _HTMLAttr::parseString(end, attr, value);
      if (value.equals(String("1"))) m_fFrameBorder = 1;
    } else if (is("longdesc")) {
      _HTMLAttr::parseString(end, attr, m_strLongDesc);
    } else if (is("hspace") || is("vspace")) {
      long& field = is("hspace") ? m_lHSpace : m_lVSpace;
      _HTMLAttr::parseNumber(end, attr, field);
      // Negative spaces count as 0, so the view is not placed outside its box.
      field = field < 0 ? 0 : clampAttrNumber(field);
    } else {
      return false;
    }
    return true;
  });
}

void _TagIFRAME::draw(_DrawInfor* info) { _TagBeh::draw(info); }

void _TagIFRAME::layout(_LayoutStatus* s) {
  _TagBlockBeh::layout(s);
  // With both width and height specified, the view's size does not depend on this layout, and
  // placing it is left to moveCtrl.
  if (m_lSpecWidth >= 0 && m_lSpecHeight >= 0) return;
  const long left = clampPage(static_cast<long long>(m_rcBox.left()) + m_lHSpace);
  const long top = clampPage(static_cast<long long>(m_rcBox.top()) + m_lVSpace);
  // Recorded so that a following moveCtrl(0, 0) finds the view in place and does nothing.
  m_lCtrlX = left;
  m_lCtrlY = top;
  if (m_pView)
    m_pView->m_fxnRePosSize(left, top, clampPage(static_cast<long long>(m_rcBox.right()) - m_lHSpace),
                            clampPage(static_cast<long long>(m_rcBox.bottom()) - m_lVSpace));
}

void _TagIFRAME::link(long xct, void* window, String baseURL, _HtmlView* parentView) {
  // An element gets one view; a later call leaves the existing one alone.
  if (m_pView || !m_pDoc) return;
  const std::string what = "IFRAME " + std::string(m_strSrc.data() ? m_strSrc.data() : "", m_strSrc.length());
  // Checked before a slot is taken, so a refusal has nothing to give back.
  if (!m_pDoc->memoryAllowsFrame(what.c_str())) return;
  if (!m_pDoc->takeViewSlot()) {
    reportViewLimit("IFRAME");
    return;
  }
  m_pView = newHtmlView();
  if (!m_pView) {
    m_pDoc->giveBackViewSlot();
    return;
  }
  m_fHasSlot = 1;
  // The box edges are inclusive: left 10 and right 109 are 100 wide, and an hspace of 5 leaves 90.
  // The view is then created with a right edge of 89.
  const long long w = static_cast<long long>(m_rcBox.right()) + 1 - m_rcBox.left() - 2LL * m_lHSpace;
  const long long h = static_cast<long long>(m_rcBox.bottom()) + 1 - m_rcBox.top() - 2LL * m_lVSpace;
  if (w > 0 && h > 0)
    m_pView->create(window, parentView, String(""), String(""), 0, 0, clampPage(w - 1), clampPage(h - 1), nullptr,
                    kHtmlViewInlineFrame);
  else
    m_pView->create(window, parentView, String(""), String(""), 0, 0, 0, 0, nullptr, kHtmlViewInlineFrame);
  // Made absolute before the refusal test, because a relative source gets its type from the base
  // address.
  if (!m_strSrc.isEmpty()) m_strSrc = _URL(baseURL, m_strSrc).getHref();
  // If the transaction has changed or the source is refused, the view stays in place without a
  // document.
  if (xct == getXctID() && !refusedFrameSource(m_pDoc, m_strSrc)) m_pView->link(xct, m_strSrc);
}

void _TagIFRAME::moveCtrl(long dx, long dy) {
  const long x = clampPage(static_cast<long long>(dx) + m_rcBox.left() + m_lHSpace);
  const long y = clampPage(static_cast<long long>(dy) + m_rcBox.top() + m_lVSpace);
  if (x == m_lCtrlX && y == m_lCtrlY) return;
  m_lCtrlX = x;
  m_lCtrlY = y;
  if (m_pView) m_pView->move(x, y);
}
