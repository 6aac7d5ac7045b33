// What the media views ask of the rest of the box: the built-in player, the
// channel keys and bit-rate window of the signage side, the screen and the
// browser window. One object stands for all of it so that tests can put a
// recording one in place.
#pragma once

#include "player/core/MPlayJob.h"
#include "toolkit/core/Message.h"

class PlayerPort {
 public:
  virtual ~PlayerPort() = default;

  // Starts the player unless it runs already; true when this call started
  // it (so only that caller ends it).
  virtual bool start(zelHVIEW owner);
  virtual void end();
  // 0 accepted, 1 the player is not started, 2 dropped: a job is pending.
  virtual int run(const _VRQMPLAY_MPlay_Obj& job);
  // Waits while the player reports a running job (status 2); false when it
  // is still busy after 10 s.
  virtual bool waitIdle();
  // Whether the job that just ended had started playing (read on its end
  // message).
  virtual bool lastJobPlayed();
  // One command word for the running job (the zelMPLAY_mono_* calls).
  enum Command { kClean, kStop, kPause, kPlay, kFastForward, kIframeBackward, kVolumeUp, kVolumeDown, kMute, kSizeFull };
  virtual void command(Command c);
  virtual void size(int x, int y, int width, int height);
  virtual void channelKey(int message, int code, int key);
  virtual void bitrateWindow();
  // The whole screen black and see-through, so the video plane shows.
  virtual void clearScreen();
  // The browser window's shown record (its page and bars hide with it);
  // shown also redraws its main view.
  virtual void showBrowser(bool shown);
};

// The port in use (the box's own unless a test set another).
PlayerPort& playerPort();
// Null puts the box's own back.
void setPlayerPort(PlayerPort* port);
