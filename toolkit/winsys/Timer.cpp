#include "toolkit/winsys/Timer.h"

#include "platform/Clock.h"
#include "toolkit/core/Message.h"
#include "toolkit/winsys/Pane.h"
#include "toolkit/winsys/WinSys.h"

int _Timer::Num = 0;
TimerItem* _Timer::s_pItems = nullptr;

namespace {
uint32_t (*s_pfnTestClock)() = nullptr;
}

uint32_t _Timer::Now() {
  return s_pfnTestClock ? s_pfnTestClock() : static_cast<uint32_t>(platform::monotonicMs());
}

void _Timer::SetClockForTest(uint32_t (*now)()) { s_pfnTestClock = now; }

void _Timer::Initial(int n) {
  delete[] s_pItems;
  s_pItems = new TimerItem[n]();
  Num = n;
}

void _Timer::Release() {
  delete[] s_pItems;
  s_pItems = nullptr;
  Num = 0;
}

int _Timer::GetTimer(Pane* pane, int n) {
  if (!s_pItems || !Pane::IsPane(pane)) return -1;
  for (int i = 0; i < Num; ++i) {
    TimerItem& t = s_pItems[i];
    if (t.pane) continue;
    t.pane = pane;
    t.period = static_cast<uint32_t>(n) * 10u;
    t.due = Now() + t.period;
    // The main loop may be waiting for a key as long as the timers it knew
    // allowed, up to a second; this one may be due sooner.
    if (WinSys* winSys = WinSys::theWinSys()) winSys->WakeInput();
    return i;
  }
  return -1;
}

int _Timer::ReleaseTimer(Pane* pane, int id) {
  if (!s_pItems) return 0;
  int freed = 0;
  for (int i = 0; i < Num; ++i) {
    TimerItem& t = s_pItems[i];
    if ((id != i && id != -1) || t.pane != pane) continue;
    t.pane = nullptr;
    t.period = 0;
    t.due = Now();
    freed = 1;
    if (id != -1 && Pane::IsPane(pane)) pane->RemoveMessage(Event(zelMSG_TIMER, id, 0, 0, 0));
  }
  return freed;
}

void _Timer::Kick() {
  for (int i = 0; i < Num; ++i) TimerItem::Kick(i);
}

uint32_t _Timer::MsUntilDue(uint32_t most) {
  WinSysLock lock;
  if (!s_pItems) return most;
  const uint32_t now = Now();
  uint32_t wait = most;
  for (int i = 0; i < Num && wait > 0; ++i) {
    const TimerItem& t = s_pItems[i];
    if (!t.pane) continue;
    const uint32_t left = platform::ticksReached(now, t.due) ? 0 : t.due - now;
    if (left < wait) wait = left;
  }
  return wait;
}

void TimerItem::Kick(int i) {
  // The slots are taken and freed under this lock on the applications'
  // threads: even a free slot is read only while holding it.
  WinSysLock lock;
  TimerItem* items = _Timer::s_pItems;
  if (!items || i >= _Timer::Num) return;
  TimerItem& t = items[i];
  uint32_t now = _Timer::Now();
  if (!t.pane || !platform::ticksReached(now, t.due)) return;
  if (!Pane::IsPane(t.pane)) return;
  t.pane->Deliver(Event(zelMSG_TIMER, i, 0, 0, 0));
  // Keeps the phase; periods missed meanwhile are not made up.
  if (t.period != 0) t.due = now + t.period - ((now - t.due) % t.period);
}
