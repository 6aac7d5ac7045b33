// The window system's timer slots: 16 for all panes, fired by the GUI thread
// between key reads. A due slot delivers zelMSG_TIMER (p1 = the slot) to its
// pane. Times are 32-bit milliseconds of the monotonic clock, compared
// wrap-safe, so setting the box's clock never moves a timer.
#pragma once
#include <cstdint>

class Pane;

struct TimerItem {
  Pane* pane = nullptr;  // null: the slot is free
  uint32_t period = 0;   // milliseconds (ticks of 10 ms times 10)
  uint32_t due = 0;      // milliseconds

  // Fires slot i when it is due; takes the window-system lock.
  static void Kick(int i);
};

class _Timer {
 public:
  static int Num;             // number of slots (16 after start-up)
  static TimerItem* s_pItems; // the slots; null before Initial and after Release

  static void Initial(int n);
  static void Release();
  // The first free slot for a live pane with a period of n ticks of 10 ms;
  // -1 when none is free or the pane is not live. The main loop's key wait
  // in progress ends, so the new slot fires at its time. The caller holds the
  // window-system lock.
  static int GetTimer(Pane* pane, int n);
  // Frees slot id of the pane (id -1: every slot of the pane); 1 when one was
  // freed. Freeing one slot also drops its message still waiting in the port.
  // The caller holds the window-system lock.
  static int ReleaseTimer(Pane* pane, int id);
  // Fires every due slot; the main loop calls it after a pass without a key.
  static void Kick();
  // Milliseconds until the first taken slot is due (0 when one is due now),
  // at most `most`; `most` when no slot is taken. Takes the window-system
  // lock.
  static uint32_t MsUntilDue(uint32_t most);

  // The millisecond clock of the slots.
  static uint32_t Now();
  // For tests: another clock (null: the monotonic clock again).
  static void SetClockForTest(uint32_t (*now)());
};
