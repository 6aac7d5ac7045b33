// The seek bar of a seekable video-on-demand stream: a window near the
// bottom of the screen with the stream's total time, a blue fill up to the
// seek position, a red marker where the seek started and the time the
// stream will jump to. A worker thread moves the seek time one step every
// 100 ms; the player's thread holds it to change speed or direction.
#pragma once

#include <atomic>
#include <cstdint>

#include "toolkit/core/Message.h"
#include "toolkit/draw/ViewPort.h"

// The player and OSD calls the bar drives (replaceable for tests).
struct SeekBarHost {
  int (*seekPauseCommand)();
  int (*seekPauseWaitOK)();
  int (*totalTime)();
  int (*curTime)();
  void (*seekTo)(int seconds);
  void (*drawSymbol)(unsigned kind);
};

class _PlayerBar {
 public:
  // The bar's hidden window, screen width - 150 wide, on `port`.
  _PlayerBar(const SeekBarHost& host, zelHPORT port);
  // Ends the thread (the window is not cleared) and destroys the window.
  ~_PlayerBar();
  _PlayerBar(const _PlayerBar&) = delete;
  _PlayerBar& operator=(const _PlayerBar&) = delete;

  // A forward or backward key: starts a seek, or changes its speed or
  // direction. 1 when the bar runs, 0 when seeking could not start.
  int run(bool forward);
  // Confirms: 1 when a bar was up and the stream was seeked to the time
  // shown, else 0.
  int play();
  // Cancels: the bar goes, and a stream paused for the seek goes back to
  // where the seek started.
  void cancel();
  // Ends the thread, clears and hides the window.
  void quit();

  int32_t m_nFullWidth;
  int32_t m_nBarLeft = 0;
  int32_t m_nLength;
  int32_t m_nHeight = 50;
  std::atomic<int32_t> m_nStepPixels{100};
  std::atomic<int32_t> m_nFill{0};
  int32_t m_nSpeed = 0;
  int32_t m_nBaseStepPixels = 0, m_nBaseStepSecs = 0;
  std::atomic<int32_t> m_nStepSecs{1};
  int32_t m_nStartTime = 0;
  int32_t m_nTotalTime = 0;
  std::atomic<int32_t> m_nSeekTime{0};
  zelHVIEW m_hWin = 0;
  zelHVIEWPORT m_hPort = 0;
  zelHTHREAD m_hThread = 0;
  // 0 none, 1 drawn, 2 held, 3 moving forward, 4 moving backward.
  std::atomic<int32_t> m_nState{0};
  std::atomic<uint8_t> m_bForward{1};
  std::atomic<uint8_t> m_bHold{0};
  std::atomic<uint8_t> m_bQuit{0};

 private:
  static int seek_progress_thread(void* arg);
  void firstDrawing(int& G, int& E);
  void redrawSeekTime(int G, int& E);
  void moveForward();
  void moveBackward();
  void endThread();
  void clearWindow();

  const SeekBarHost& m_host;
};
