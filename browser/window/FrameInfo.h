// One frame view of the current frameset as the browser window lists it.
#pragma once

#include <atomic>

#include "layout/tree/HtmlView.h"
#include "webbase/text/ObList.h"

struct _FrameInfo : public _Object {

  explicit _FrameInfo(_HtmlView* view = nullptr) : m_pView(view) {}
  zelHVIEW handle() const { return m_pView ? m_pView->m_hView : 0; }

  _HtmlView* m_pView;
  // Ids of frame records; back to 1 whenever history is recorded or walked.
  static std::atomic<long> ms_lSeqFrameNodeID;
};
