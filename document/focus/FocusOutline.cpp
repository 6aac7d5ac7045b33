// The focus outline on the view, the input focus of native controls and
// the pointer's pressed highlight.
#include <algorithm>

#include "document/focus/FocusKinds.h"
#include "document/focus/PageFocus.h"
#include "layout/elements/BodyElements.h"
#include "layout/elements/TagA.h"
#include "layout/elements/TagMARQUEE.h"
#include "layout/embed/EmbedElements.h"
#include "layout/embed/PlugView.h"
#include "layout/frames/TagIFRAME.h"
#include "layout/tree/HtmlView.h"
#include "layout/forms/TagINPUT.h"
#include "layout/forms/TagSELECT.h"
#include "layout/image/TagIMG.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/views/XFileField.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/markup/TagNames.h"

using namespace focus;

namespace {

constexpr int kPortFore = 0, kPortFill = 2, kPortRaster = 5;
constexpr long kRasterCopy = 0;
constexpr long kUIFocusMarks = 4;

bool linkHasHref(const _TagBeh* b) { return b && b->m_pLink && b->m_pLink->m_fHasHref; }

bool isHiddenInput(const _TagBeh* b) {
  const auto* in = b && b->tagID() == TAG_INPUT ? dynamic_cast<const _TagINPUT*>(b) : nullptr;
  return in && in->m_nType == kInputHidden;
}

bool drawsFocusMarks() { return (_BrowserConfig::m_nUIStatus & kUIFocusMarks) != 0; }

}  // namespace

// Prepares clip and info for drawing the visible part of the page; false means that no part of the
// page is in view. With visible rows 300 to 899 and a page height of 700, clip ends at 700 and the
// offset of -300 takes page row 350 to view row 50. info keeps a pointer to clip, so the caller's
// clip must live as long as info is used.
bool _PageFocus::viewContext(const zelRect& visible, zelHVIEWPORT vp, PaintPort* port, zelRect& clip,
                             _DrawInfor& info) const {
  const long left = std::max<long>(visible.left(), 0), top = std::max<long>(visible.top(), 0);
  const long right = std::min<long>(visible.right(), focusPageWidth());
  const long bottom = std::min<long>(visible.bottom(), focusPageHeight());
  if (right < left || bottom < top) return false;
  clip = zelRect(left, top, right, bottom);
  const _TagBODY* body = m_pFocusDoc->m_pBody;
  info = _DrawInfor();
  info.m_lOffsetX = -visible.left();
  info.m_lOffsetY = -visible.top();
  info.m_dwBkColor = static_cast<uint32_t>(body ? body->m_nBgColor : 0xFFFFFE);
  info.m_dwTextColor = static_cast<uint32_t>(body ? body->m_nTextColor : 0xFFFFFE);
  info.m_dwLinkColor = static_cast<uint32_t>(body ? body->m_nLinkColor : 0xFFFFFE);
  info.m_pClip = &clip;
  info.m_nTarget = 0;
  info.m_hViewPort = vp;
  info.m_hPaintPort = port;
  return true;
}

int _PageFocus::drawFocusRegion(_Tag* start, _Tag* end, _DrawInfor* info, bool on) {
  if (!start) return 0;
  foundTag() = nullptr;
  return drawFocusRegionInTree(start, end, info, on);
}

// Draws start, what is below it and its following siblings up to end. 1 tells the calling level to
// stop, because end was reached or start is hidden; 0 means the siblings ran out or a hidden one
// was met, and the calling level goes on.
int _PageFocus::drawFocusRegionInTree(_Tag* start, _Tag* end, _DrawInfor* info, bool on) {
  if (start == end || !isShownNode(start)) return 1;
  if (_TagBeh* b = start->getBeh()) b->drawFocusRegion(info, on);
  if (start->m_pChild) {
    if (isAnchor(start)) return 1;
    if (drawFocusRegionInTree(start->m_pChild, end, info, on)) return 1;
  }
  _Tag* s = start->m_pNext;
  for (; s && s != end; s = s->m_pNext) {
    if (!isShownNode(s)) return 0;
    if (_TagBeh* b = s->getBeh()) b->drawFocusRegion(info, on);
    // The content of tables and their parts is not entered. The first child is tested for being
    // shown because a hidden start returns 1, which would end the whole walk.
    if (!(s->m_nID == TAG_TABLE || s->m_nID == TAG_CAPTION || s->m_nID == TAG_TR || s->m_nID == TAG_TD ||
          s->m_nID == kNeutralTag) &&
        s->m_pChild && isShownNode(s->m_pChild) && drawFocusRegionInTree(s->m_pChild, end, info, on))
      return 1;
  }
  // end is not on this level, so the calling level goes on looking for it; only the level that
  // reaches end restores its pieces.
  if (!s) return 0;
  // Outlines drawn over neighbours' pixels: the pieces themselves come back.
  if (on)
    for (_Tag* n = start; n && n != end; n = n->m_pNext)
      if (_TagBeh* b = n->getBeh(); b && isShown(b)) b->restoreFocusRegion(info);
  return 1;
}

// Draws (on) or erases the outline of one element in the way its kind needs. -1 means nothing of
// the page is in view; 1 is returned even when no case applies, as for an object outside a link.
int _PageFocus::outline(_TagBeh* element, const zelRect& visible, zelHVIEWPORT vp, PaintPort* port, bool on) {
  zelRect clip;
  _DrawInfor info;
  if (!viewContext(visible, vp, port, clip, info)) return -1;
  zelViewPort_SetValue(vp, kPortRaster, kRasterCopy);
  zelViewPort_SetValue(vp, kPortFill, static_cast<long>(zelTRANSPARENT));
  const bool inLink = element->m_pLink != nullptr;
  if (element->tagID() == TAG_A) {
    drawFocusRegion(element->m_pTag, element->m_pCloseTag, &info, on);
  } else if (isFormField(element) && (on || !inLink)) {
    element->drawFocusRegion(&info, on);
  } else if (inLink) {
    if (linkHasHref(element)) element->drawFocusRegion(&info, on);
  } else if (element->tagID() == TAG_IMG || element->tagID() == TAG_IFRAME || element->tagID() == TAG_EMBED) {
    element->drawFocusRegion(&info, on);
  }
  return 1;
}

// Passes the focus to the native control, plug-in or frame behind the element. It returns 0 only
// when a marquee takes over the drawing, and the caller then draws no outline. Fields and objects
// return before the marquee test, so inside a marquee they are treated as anywhere else.
int _PageFocus::giveInputFocus(_TagBeh* element, long code) {
  if (isFormField(element)) {
    auto* field = dynamic_cast<_TagFORMFIELD*>(element);
    // In the background no native control takes the focus, but the 1 still lets the outline be
    // drawn.
    if (browserInBackground() || !field || !field->m_pCtrl) return 1;
    if (_TagINPUT* in = fileInput(element)) {
      auto* file = dynamic_cast<_xFileField*>(field->m_pCtrl.get());
      // Part 1 is the file field's text control, part 2 its button.
      if (in->m_nFocusPart == 1) field->m_pCtrl->setFocus();
      if (in->m_nFocusPart == 2 && file) zelWidget_SetFocus(file->m_button.handle());
    } else if (element->tagID() == TAG_SELECT) {
      if (auto* select = dynamic_cast<_TagSELECT*>(element)) select->setFocus(true);
    } else if (!isHiddenInput(element) && element->tagID() != TAG_INPUT) {
      // Only a TEXTAREA gets here, since SELECT and file inputs were handled above and other
      // inputs follow below.
      field->m_pCtrl->setFocus();
    } else if (auto* in = dynamic_cast<_TagINPUT*>(element); in && in->m_nType != kInputImage && in->m_nType != kInputHidden) {
      // Image and hidden inputs are the types that get no native focus.
      field->m_pCtrl->setFocus();
    }
    return 1;
  }
  const int tag = element->tagID();
  if (tag == TAG_OBJECT) {
    if (auto* plug = dynamic_cast<_TagPlugBeh*>(element); plug && plug->m_pPlugView)
      plug->m_pPlugView->setActiveFocus(static_cast<int>(code));
    return 1;
  }
  // A marquee draws the outline of its focused content itself.
  if (element->m_pMarquee) {
    element->m_pMarquee->m_pFocusTag = element;
    element->m_pMarquee->m_lFocusCode = code;
    return 0;
  }
  if (tag == TAG_EMBED) {
    if (auto* plug = dynamic_cast<_TagPlugBeh*>(element); plug && plug->m_pPlugView)
      plug->m_pPlugView->setActiveFocus(static_cast<int>(code));
  } else if (tag == TAG_IFRAME) {
    if (auto* frame = dynamic_cast<_TagIFRAME*>(element); frame && frame->m_pView) {
      frame->m_pView->setFocus();
      frame->m_pView->redraw();
    }
  }
  return 1;
}

void _PageFocus::marqueeForgetsFocus(_TagBeh* element) {
  // The marquee may already be gone with its subtree: only one still listed
  // is touched.
  if (!element || !element->m_pMarquee) return;
  // The marquee's address is only compared until a listed node is found to own it; reading its
  // fields earlier could touch a freed object.
  for (_ListNode* n = m_pFocusDoc->m_tagMarqueeList.m_pFirst; n; n = n->m_pNext) {
    auto* node = static_cast<_Tag*>(static_cast<_Object*>(n->m_pObject));
    if (node->getBeh() != element->m_pMarquee) continue;
    // Another element of the same marquee may have taken the focus since, and its entry must stay.
    if (element->m_pMarquee->m_pFocusTag == element) {
      element->m_pMarquee->m_pFocusTag = nullptr;
      element->m_pMarquee->m_lFocusCode = 0;
    }
    return;
  }
}

// Run after a move has set the current and previous focus: erases the old outline, hands over the
// input focus, then draws the new outline. Null means there is nothing to focus, nothing in view,
// or a marquee that draws for itself.
_TagBeh* _PageFocus::FocusCurClickRegion(const zelRect& visible, zelHVIEWPORT viewPort, PaintPort* paintPort,
                                         long code) {
  _TagBeh* cur = m_pCurFocus;
  if (!isBodyPage() || !cur) return nullptr;
  // Without a remembered element the current one counts as the old one, so its outline is erased
  // and drawn afresh, except on an unlinked image.
  _TagBeh* old = m_pPrevFocus ? m_pPrevFocus : cur;
  const bool unchanged = old == cur;
  if (old->m_pMarquee)
    marqueeForgetsFocus(old);
  else if (!(unchanged && isUnlinkedImage(cur)) && drawsFocusMarks() && !isHiddenInput(old) &&
           outline(old, visible, viewPort, paintPort, false) < 0)
    return nullptr;
  // Cleared only after the erase step: when nothing was in view the early return keeps it, and the
  // next call can still erase the old outline.
  m_pPrevFocus = nullptr;
  if (!giveInputFocus(cur, code)) return nullptr;
  // An object's plug-in view marks its own focus.
  if (!drawsFocusMarks() || cur->tagID() == TAG_OBJECT) return cur;
  if (outline(cur, visible, viewPort, paintPort, true) < 0) return nullptr;
  return cur;
}

// Highlights the pressed element if it belongs to a link with an href. An image outside any link
// is highlighted too, with the point passed on; other elements outside links stay unchanged.
void _PageFocus::highLightTarget(_TagBeh* element, const Point& point, const zelRect& visible,
                                 zelHVIEWPORT viewPort) {
  zelRect clip;
  _DrawInfor info;
  if (!element || !viewContext(visible, viewPort, nullptr, clip, info)) return;
  zelViewPort_SetValue(viewPort, kPortFill, static_cast<long>(zelWHITE));
  zelViewPort_SetValue(viewPort, kPortFore, static_cast<long>(zelWHITE));
  auto* img = element->tagID() == TAG_IMG ? dynamic_cast<_TagIMG*>(element) : nullptr;
  if (!element->m_pLink) {
    if (img) img->highLight(&info, point, false);
  } else if (element->m_pLink->m_fHasHref) {
    if (img)
      img->highLight(&info, point, true);
    else
      element->highLight(&info);
  }
}
