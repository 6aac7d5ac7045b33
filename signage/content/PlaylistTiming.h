// The timing of the video playlist, apart from its thread and the real
// clock so that it can be checked on its own: which item a pass plays (the
// walk over the timed list, the sequential loop, the next time the timed
// list is looked at) and how long a picture stays.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>

class _ObList;
class _RSSChannelPLAYLIST_VIDEOIMG;
class _RSSChannelPLAYLIST_VIDEOLIST;

// The clocks and the sleeps of the playlist thread: the wall clock says
// which timed item is due, the monotonic one how long anything has shown
// (the control server may set the wall clock back or forth at any time).
class PlaylistClock {
 public:
  virtual ~PlaylistClock() = default;
  virtual time_t now() = 0;
  virtual uint64_t monotonicMs() = 0;
  virtual void sleepMs(int ms) = 0;
};

// The box's wall clock (it follows the control server's clock), its
// monotonic clock and real sleeps.
PlaylistClock& platformPlaylistClock();

// Seconds after local midnight of t.
int32_t secondsOfDay(time_t t);

// Where one pass of the playlist stands between passes.
struct PlaylistCursor {
  void* timed = nullptr;       // next timed item not yet over
  void* sequential = nullptr;  // next sequential item
  int32_t nextCheck = -1;      // seconds of the day; -1 unknown
  // Every timed item of the day has been taken or is over: the timed list
  // starts again from its head only on the next day (a new list or a
  // cleared cursor clears this too).
  bool timedDone = false;
  int32_t lastTime = -1;  // time of day of the pass before, -1 none
};

struct PlaylistChoice {
  _RSSChannelPLAYLIST_VIDEOIMG* item = nullptr;  // null: nothing to play now
  void* position = nullptr;                      // the item's place in its list
  bool timed = false;
};

// Chooses the item of one pass at time of day t: a timed item that is due
// when the timed list is looked at, else the next item of the sequential
// loop. Sets the next check time for the chosen item. A time of day below
// the one of the pass before starts a new day.
PlaylistChoice choosePlaylistItem(const _RSSChannelPLAYLIST_VIDEOLIST& list, PlaylistCursor& cursor,
                                  int32_t t);

// The flags the picture waits read and write, and the outside reasons to end
// a picture early (a pause request, the run flag cleared).
struct PictureControl {
  std::atomic<int32_t>& command;  // 0 play, 1 pause, 2 stop
  std::atomic<int32_t>& paused;   // 1 while the display time is paused
  std::function<bool()> leave;
};

// Shows a sequential picture for d seconds: a pause command stops the count
// and a play command goes on with what was left. resumeAt, when not null,
// is the display time already spent before a restart (the picture then
// shows only the rest). logPosition, when set, gets the elapsed seconds each
// time they change.
void waitSequentialPicture(PlaylistClock& clock, PictureControl& control, int32_t d, const int64_t* resumeAt,
                           const std::function<void(int64_t)>& logPosition);

// Holds a timed picture until the time of day reaches `to` (the picture
// commands do not shorten it), and no longer than the time to `to` when the
// hold began: a clock set back does not stretch it.
void holdTimedPicture(PlaylistClock& clock, PictureControl& control, int32_t to);
