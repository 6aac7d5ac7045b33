// A pending page-script timer: a toolkit timer slot of its view and what
// runs when it fires once (a function kept by the document's global, or
// script text compiled then). The document view keeps and owns them.
#pragma once

#include <memory>

#include "document/page/PageMemory.h"
#include "webbase/text/ObList.h"

class _TimerInfo : public _Object {
 public:
  _TimerInfo() = default;
  ~_TimerInfo() override;
  _TimerInfo(const _TimerInfo&) = delete;
  _TimerInfo& operator=(const _TimerInfo&) = delete;

  // Keeps a NUL-terminated copy of n bytes of text.
  void setSource(const char* text, int n);
  // A toolkit timer of ticks (10 ms) on view, replacing an earlier one: its
  // id, -1 when view is null or no slot is free.
  int createTimer(void* view, long ticks);
  void removeTimer();

  int m_nTimerID = -1;
  void* m_hView = nullptr;
  std::unique_ptr<char[]> m_pText;
  int m_nLength = 0;
  // The key of the function the document's global keeps for this timer; 0
  // when the text runs.
  long m_lFunction = 0;
  // What the text holds of its page's memory bound, given back with it.
  std::unique_ptr<PageCharge> m_pCharge;
};

// The ticks of a delay in milliseconds: delay / 10, at least one.
long timerTicks(int delay);
