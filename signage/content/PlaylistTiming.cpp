/*
 * Decides which playlist item runs next and how long a picture stays up. choosePlaylistItem
 * prefers a timed item whose window covers the current second of the day and otherwise takes the
 * next loop item. Its PlaylistCursor has to be handed back at the next call, as it holds both list
 * positions and the next check time. The two waiting functions poll a PictureControl and take
 * their time from a PlaylistClock.
 */
#include "signage/content/PlaylistTiming.h"

#include <unistd.h>

#include <algorithm>

#include "platform/Clock.h"
#include "signage/documents/ChannelRecords.h"

namespace {

class PlatformPlaylistClock : public PlaylistClock {
 public:
  time_t now() override { return platform::wallTime(); }
  uint64_t monotonicMs() override { return platform::monotonicMs(); }
  void sleepMs(int ms) override { usleep(static_cast<useconds_t>(ms) * 1000); }
};

// The display time counts in whole seconds of the monotonic clock.
int64_t monotonicSeconds(PlaylistClock& clock) { return static_cast<int64_t>(clock.monotonicMs() / 1000); }

_RSSChannelPLAYLIST_VIDEOIMG* itemAt(const _ObList& list, void* position) {
  return position ? static_cast<_RSSChannelPLAYLIST_VIDEOIMG*>(list.getAt(position)) : nullptr;
}

// Walks the timed list from the cursor: items already over are passed, the
// walk stops before an item whose start has not come yet.
_RSSChannelPLAYLIST_VIDEOIMG* takeDueTimedItem(const _ObList& timed, void*& cursor, int32_t t, void*& at) {
  while (cursor) {
    void* here = cursor;
    // getNext moves the cursor on, so a returned item already lies behind it; an item still to
    // come gets the cursor put back, or it would be skipped at the next check.
    auto* item = static_cast<_RSSChannelPLAYLIST_VIDEOIMG*>(timed.getNext(cursor));
    if (!item) continue;
    if (t < item->m_nFrom) {
      cursor = here;
      return nullptr;
    }
    if (t < item->m_nTo) {
      at = here;
      return item;
    }
  }
  return nullptr;
}

// A running item is never cut short: the timed list is looked at again at
// the end of a timed item, or 5 s before the next timed start.
int32_t nextCheckAfter(const _RSSChannelPLAYLIST_VIDEOIMG& item, const _ObList& timed, void* timedCursor) {
  if (item.m_nFrom >= 0 && item.m_nTo >= 0) return item.m_nTo;
  const _RSSChannelPLAYLIST_VIDEOIMG* next = itemAt(timed, timedCursor);
  if (!next || next->m_nFrom == -1) return -1;
  const int32_t check = next->m_nFrom - 5;
  // A start at second 3 gives -2, which becomes 86395, five seconds before midnight.
  return check < 0 ? 86395 : check;
}

}  // namespace

PlaylistClock& platformPlaylistClock() {
  static PlatformPlaylistClock clock;
  return clock;
}

// Counts in local time, so 10:00:05 gives 36005; the items' m_nFrom and m_nTo are compared with
// this value.
int32_t secondsOfDay(time_t t) {
  struct tm local {};
  localtime_r(&t, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

PlaylistChoice choosePlaylistItem(const _RSSChannelPLAYLIST_VIDEOLIST& list, PlaylistCursor& cursor,
                                  int32_t t) {
  PlaylistChoice choice;
  // A smaller time than at the last call means a new day or a clock set back: the timed list
  // starts over, while the loop position is kept.
  if (cursor.lastTime >= 0 && t < cursor.lastTime) {
    cursor.timed = nullptr;
    cursor.timedDone = false;
    cursor.nextCheck = -1;
  }
  cursor.lastTime = t;
  if (!cursor.timed && !cursor.timedDone) cursor.timed = list.m_listTimed.m_pFirst;
  if (cursor.nextCheck == -1) {
    const _RSSChannelPLAYLIST_VIDEOIMG* head = itemAt(list.m_listTimed, cursor.timed);
    cursor.nextCheck = head ? head->m_nFrom : -1;
  }
  if (!cursor.timedDone && t >= cursor.nextCheck && list.m_listTimed.m_nCount > 0) {
    choice.item = takeDueTimedItem(list.m_listTimed, cursor.timed, t, choice.position);
    choice.timed = choice.item != nullptr;
    // Going back to the head now would play a finished item again.
    if (!cursor.timed) cursor.timedDone = true;
  }
  if (!choice.item) {
    // A null cursor, at the start or after the last loop item, goes to the head; an empty loop
    // list leaves the choice without an item.
    if (!cursor.sequential) cursor.sequential = list.m_listLoop.m_pFirst;
    if (!cursor.sequential) return choice;
    choice.position = cursor.sequential;
    choice.item = static_cast<_RSSChannelPLAYLIST_VIDEOIMG*>(list.m_listLoop.getNext(cursor.sequential));
    if (!choice.item) return choice;
  }
  cursor.nextCheck = nextCheckAfter(*choice.item, list.m_listTimed, cursor.timed);
  return choice;
}

void waitSequentialPicture(PlaylistClock& clock, PictureControl& control, int32_t d, const int64_t* resumeAt,
                           const std::function<void(int64_t)>& logPosition) {
  int64_t now = monotonicSeconds(clock);
  int64_t deadline = now + d;
  int64_t remaining = d;
  // With d = 10 and 4 seconds already spent, 6 remain; once d or more are spent the call returns
  // without sleeping.
  if (resumeAt) {
    const int32_t spent = static_cast<int32_t>(*resumeAt);
    if (spent != 0) {
      remaining = std::max<int64_t>(static_cast<int64_t>(d) - spent, 0);
      if (remaining == 0) return;
      deadline = now + remaining;
    }
  }
  auto ended = [&] { return control.command.load() == 2 || control.leave(); };
  if (ended()) return;
  for (;;) {
    clock.sleepMs(200);
    const int32_t command = control.command.load();
    if (command == 1) {
      // Only the flag is set here: remaining keeps its last value for the resume branch below.
      control.paused = 1;
    } else if (command == 2) {
      return;
    } else {
      now = monotonicSeconds(clock);
      if (control.paused.load() == 1) {
        // The pause does not eat display time: the rest starts now.
        control.paused = 0;
        deadline = now + remaining;
      } else {
        const int64_t left = deadline - now;
        // Polls come every 200 ms but time is counted in whole seconds, so the position is logged
        // only on a change: 7 left of 10 logs 3.
        if (left != remaining) {
          remaining = left;
          if (logPosition) logPosition(static_cast<int64_t>(d) - remaining);
        }
        if (remaining <= 0) return;
      }
    }
    if (ended()) return;
  }
}

void holdTimedPicture(PlaylistClock& clock, PictureControl& control, int32_t to) {
  const int64_t left = static_cast<int64_t>(to) - secondsOfDay(clock.now());
  if (left <= 0) return;
  // The monotonic limit ends the hold where the second of the day cannot: past midnight that drops
  // to 0 and stays below `to` for hours. With `to` = 36000 at second 35990, the limit lies 10
  // seconds ahead.
  const uint64_t until = clock.monotonicMs() + static_cast<uint64_t>(left) * 1000;
  while (!control.leave() && secondsOfDay(clock.now()) < to && clock.monotonicMs() < until) clock.sleepMs(100);
}
