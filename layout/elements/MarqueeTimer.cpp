/*
 * Drives the marquees of a document from one shared timer. A tick walks the document's marquee
 * list, asks those with content and passes left how many steps are due, advances them and, if the
 * page is shown, paints them. The other functions give the timer period and drop what is kept for
 * marquees when the view or the tree changes.
 */
#include "layout/elements/MarqueeTimer.h"

#include "layout/elements/TagMARQUEE.h"
#include "layout/paint/DrawInfor.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/HTMLDocument.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/ViewPort.h"
#include "webbase/markup/TagNames.h"

namespace {

// Passes made: a positive loop count ends them.
bool passesLeft(const _TagMARQUEE* m) { return !(m->m_lLoop > 0 && m->m_lLoopCount > m->m_lLoop); }

}  // namespace

// The division drops the remainder: delays of 250 and 85 give 85 / 10 = 8 ticks.
long getMarqueeTimeout(const _HTMLDocument* doc) {
  long delay = kMarqueeLongestDelay;
  if (!doc) return delay / 10;
  forEachElement<_TagMARQUEE>(doc->m_tagMarqueeList, [&](const _TagMARQUEE* m) {
    if (m->m_lScrollDelay < delay) delay = m->m_lScrollDelay;
  });
  return delay / 10;
}

void drawMarquee(_HTMLDocument* doc, const zelRect& visible, zelHVIEW window, bool shown) {
  if (!doc || !doc->m_tagMarqueeList.m_pFirst) return;
  zelRect clip = visible;
  _DrawInfor info;
  info.m_lOffsetX = -static_cast<long>(visible.left());
  info.m_lOffsetY = -static_cast<long>(visible.top());
  info.m_dwBkColor = zelWHITE;
  info.m_pClip = &clip;
  info.m_nTarget = kDrawToPaintPort;
  info.m_hPaintPort = htmlViewPaintPort(doc->m_pView);
  // A step due within half a period is taken at this tick rather than a
  // whole period late.
  const auto slack = static_cast<uint32_t>(getMarqueeTimeout(doc) * 10 / 2);
  forEachElement<_TagMARQUEE>(doc->m_tagMarqueeList, [&](_TagMARQUEE* m) {
    if (!m->m_pContentPort || !passesLeft(m)) return;
    const int steps = m->isTimeOut(slack);
    if (steps == 0 || m->m_fFinished) return;
    // The flag is tested again before each step, since a step may finish the marquee while more
    // are owed.
    for (int i = 0; i < steps && !m->m_fFinished; ++i) m->stepmove();
    if (!shown) return;
    info.m_hViewPort = zelViewPort_Create(window);
    m->stillDraw(&info);
    zelViewPort_Destroy(info.m_hViewPort);
    // The port is gone, so its handle must not reach the next marquee through the shared info.
    info.m_hViewPort = 0;
  });
}

void forgetMarqueeBackgrounds(_HTMLDocument* doc) {
  if (!doc) return;
  forEachElement<_TagMARQUEE>(doc->m_tagMarqueeList, [](_TagMARQUEE* m) { m->dropPorts(); });
}

// The node's id is read here, so call this before the node is freed.
void forgetMarqueeNode(_HTMLDocument* doc, _Tag* node) {
  if (!doc || !node || node->m_nID != TAG_MARQUEE) return;
  doc->m_tagMarqueeList.removeEveryObj(node);
}
