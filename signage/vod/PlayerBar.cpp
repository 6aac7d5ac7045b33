/*
 * Runs the seek bar with two threads. The first run() pauses the stream, draws the frame and
 * starts a worker, which then moves the fill and the seek time on each tick; later calls adjust
 * speed or direction. They talk through atomics: m_bHold and m_bQuit ask, m_nState answers. The
 * port is drawn on by one thread at a time, since run() draws before the worker exists and quit()
 * clears after it has ended.
 */
#include "signage/vod/PlayerBar.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "signage/vod/SeekSteps.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/WinSysApi.h"

namespace {

constexpr int kGlyph = 32;
constexpr int kTextY = 105;
constexpr useconds_t kTick = 100000;
constexpr long kClear = static_cast<long>(zelBLACK | 0xFF000000u);

void setColour(zelHVIEWPORT port, long colour) {
  zelViewPort_SetValue(port, 2, colour);
  zelViewPort_SetValue(port, 0, colour);
}

void draw_play_time(zelHVIEWPORT port, const char* text, int x, int y, uint32_t colour) {
  setColour(port, static_cast<long>(colour));
  zelViewPort_MoveTo(port, x, y);
  zelViewPort_SizeText(port, text, -1, kGlyph, kGlyph, nullptr);
}

int textWidth(const char* text) { return zelFont_GetTextWidth(nullptr, text, -1, kGlyph, kGlyph, 0); }

int currentX(zelHVIEWPORT port) {
  int xy[2] = {0, 0};
  zelViewPort_GetCurrentPosition(port, xy);
  return xy[0];
}

std::string playTime(int seconds) {
  char text[32];
  // Even the largest int fits the 32 bytes: it reads 596523:14:07.
  format_play_time(seconds, text, sizeof text);
  return text;
}

}  // namespace

_PlayerBar::_PlayerBar(const SeekBarHost& host, zelHPORT port)
    : m_nFullWidth(zelWinSys_GetMetrics(2) - 150), m_nLength(m_nFullWidth), m_host(host) {
  // On a 1920 x 1080 screen m_nFullWidth is 1770 and the window spans x 100 to 1870 and y 880 to
  // 1020.
  const int h = zelWinSys_GetMetrics(3);
  m_hWin = zelView_Create(0, 100, h - 200, m_nFullWidth + 100, h - 60, port);
  m_hPort = zelViewPort_Create(m_hWin);
}

_PlayerBar::~_PlayerBar() {
  // The worker draws through m_hPort, so it must have ended before the port and the window go.
  endThread();
  zelViewPort_Destroy(m_hPort);
  zelView_Destroy(m_hWin);
}

void _PlayerBar::endThread() {
  if (!m_hThread) return;
  // The worker may be asleep in its tick and sees the flag on waking, hence the polling before the
  // handle is released.
  m_bQuit = 1;
  while (zelThread_GetStatus(m_hThread) != 1) usleep(50000);
  zelThread_Release(m_hThread);
  m_hThread = 0;
}

void _PlayerBar::clearWindow() { zelViewPort_FillBackground(m_hPort, static_cast<int>(kClear)); }

void _PlayerBar::quit() {
  if (m_hThread) {
    endThread();
    clearWindow();
    zelView_SetVisible(m_hWin, 0);
  }
  // Reset after the worker has ended, since the worker writes the state too.
  m_nState = 0;
}

int _PlayerBar::run(bool forward) {
  m_host.drawSymbol(forward ? 3 : 2);
  if (m_hThread) {
    m_bHold = 1;
    // State 2 is the worker's word that it is between steps, so the speed and both step sizes
    // change together as far as it can tell.
    while (m_nState != 2) {
      if (m_bQuit) return 1;
      usleep(kTick);
    }
    if (forward == (m_bForward != 0)) {
      m_nSpeed = nextSeekSpeed(m_nSpeed);
      // Computed from the base step, not the last one: a base of 3 seconds gives 6, 12, 24 and
      // then 3 again.
      m_nStepSecs = seekStepAtSpeed(m_nBaseStepSecs, m_nSpeed);
      m_nStepPixels = seekStepAtSpeed(m_nBaseStepPixels, m_nSpeed);
    } else {
      // Turning round keeps the speed reached so far.
      m_bForward = forward ? 1 : 0;
    }
    m_bHold = 0;
    return 1;
  }
  // The steps divide by the total time: a stream without one gets no bar.
  const int total = m_host.totalTime();
  if (total <= 0 || !m_host.seekPauseCommand()) {
    m_host.drawSymbol(0);
    return 0;
  }
  m_bForward = forward ? 1 : 0;
  m_nSpeed = 0;
  m_bQuit = 0;
  m_bHold = 0;
  m_nTotalTime = total;
  const SeekSteps steps = seekStepsFor(m_nFullWidth, total);
  m_nStepPixels = m_nBaseStepPixels = steps.stepPixels;
  m_nStepSecs = m_nBaseStepSecs = steps.stepSecs;
  m_nLength = steps.length;

  zelView_SetVisible(m_hWin, 1);
  // A total of 3600 seconds on 1770 pixels gives a length of 1200 and a left edge of 280. The four
  // rectangles below form a frame 5 pixels thick around the inner area, which starts at L + 5.
  const int L = m_nBarLeft = (m_nFullWidth - 10 - m_nLength) / 2;
  const int N = m_nLength;
  const int B = m_nHeight;
  setColour(m_hPort, static_cast<long>(zelGRAY));
  zelViewPort_Rectangle(m_hPort, L, 40, L + N + 9, 44);
  zelViewPort_Rectangle(m_hPort, L, 45, L + 4, B + 44);
  zelViewPort_Rectangle(m_hPort, L + N + 5, 45, L + N + 9, B + 44);
  zelViewPort_Rectangle(m_hPort, L, B + 45, L + N + 9, B + 49);
  const std::string totalText = "total time: " + playTime(total);
  draw_play_time(m_hPort, totalText.c_str(), L + N - textWidth(totalText.c_str()), kTextY, zelGRAY);

  // The frame is drawn between the pause command and this wait; if the pause fails, it has to be
  // cleared again.
  if (!m_host.seekPauseWaitOK()) {
    clearWindow();
    zelView_SetVisible(m_hWin, 0);
    m_host.drawSymbol(0);
    return 0;
  }
  const int position = m_host.curTime();
  m_nSeekTime = m_nStartTime = position;
  // Dividing first keeps the fill on whole steps: position 100 with steps of 3 seconds and 1 pixel
  // gives 33 pixels.
  m_nFill = position / m_nStepSecs * m_nStepPixels;
  m_nFill = std::min(std::max(m_nFill.load(), 0), m_nLength);
  // Started last, because the worker reads the fields set above as soon as it runs.
  m_hThread = zelThread_Create(m_hWin, seek_progress_thread, 0x4000, this);
  return 1;
}

int _PlayerBar::play() {
  if (!m_hThread && m_nState == 0) return 0;
  m_bHold = 1;
  const int target = m_nSeekTime;
  quit();
  m_host.drawSymbol(0);
  m_host.seekTo(target);
  return 1;
}

void _PlayerBar::cancel() {
  // Noted before quit(), which zeroes the handle.
  const bool paused = m_hThread != 0;
  quit();
  m_host.drawSymbol(0);
  // The stream paused for the seek: without a seek it would stay frozen.
  if (paused) m_host.seekTo(m_nStartTime);
}

void _PlayerBar::firstDrawing(int& G, int& E) {
  const int L = m_nBarLeft;
  const int B = m_nHeight;
  if (m_nFill > 0) {
    setColour(m_hPort, static_cast<long>(zelBLUE));
    zelViewPort_Rectangle(m_hPort, L + 5, 45, L + m_nFill + 4, B + 44);
  }
  const int X = L + m_nFill;
  setColour(m_hPort, static_cast<long>(zelRED));
  zelViewPort_Line(m_hPort, X - 11, 25, X + 19, 25);
  // Each line is one pixel shorter at both ends, so the marker narrows to a tip at X + 4, y 40,
  // the last column of the fill.
  for (int y = 26; y <= 40; ++y) zelViewPort_Line(m_hPort, X - 10 + (y - 26), y, X + 18 - (y - 26), y);
  const std::string start = playTime(m_nStartTime);
  const int w = textWidth(start.c_str());
  const int th = zelFont_GetHeight(nullptr, kGlyph, kGlyph, 0);
  // The start time goes right of the marker, or left of it when the rest of the bar is too short
  // for the text and its margin.
  const int tx = m_nLength - m_nFill < w + 20 ? X + 4 - (w + 20) : X + 4 + 20;
  draw_play_time(m_hPort, start.c_str(), tx, 40 - th, zelGRAY);
  draw_play_time(m_hPort, "time:", L + m_nLength / 2 - 100, kTextY, zelGRAY);
  G = currentX(m_hPort) + 15;
  draw_play_time(m_hPort, playTime(m_nSeekTime).c_str(), G, kTextY, zelWHITE);
  E = currentX(m_hPort);
}

void _PlayerBar::redrawSeekTime(int G, int& E) {
  setColour(m_hPort, kClear);
  // Clears up to where the previous text ended, as the new one may be narrower.
  zelViewPort_Rectangle(m_hPort, G, kTextY, E, 139);
  draw_play_time(m_hPort, playTime(m_nSeekTime).c_str(), G, kTextY, zelWHITE);
  E = currentX(m_hPort);
}

void _PlayerBar::moveForward() {
  const int L = m_nBarLeft;
  const int to = std::min(m_nFill.load() + m_nStepPixels.load(), m_nLength);
  setColour(m_hPort, static_cast<long>(zelBLUE));
  // Paints just the new strip: a fill of 100 and a step of 4 paint L + 105 to L + 108.
  zelViewPort_Rectangle(m_hPort, L + m_nFill + 5, 45, L + 4 + to, m_nHeight + 44);
  m_nFill = to;
  m_nSeekTime = std::min(m_nSeekTime.load() + m_nStepSecs.load(), m_nTotalTime);
}

void _PlayerBar::moveBackward() {
  const int L = m_nBarLeft;
  const int to = std::max(m_nFill.load() - m_nStepPixels.load(), 0);
  setColour(m_hPort, kClear);
  // The mirror case blacks out the strip given up: from 100 back to 96 clears L + 101 to L + 104.
  zelViewPort_Rectangle(m_hPort, L + 5 + to, 45, L + m_nFill + 4, m_nHeight + 44);
  m_nFill = to;
  m_nSeekTime = std::max(m_nSeekTime.load() - m_nStepSecs.load(), 0);
}

int _PlayerBar::seek_progress_thread(void* arg) {
  auto* bar = static_cast<_PlayerBar*>(arg);
  int G = 0, E = 0;
  bar->m_nState = 1;
  bar->firstDrawing(G, E);
  while (!bar->m_bQuit) {
    // Hold is tested before moving, so a held bar stands still. At either end of the bar no branch
    // runs, and the thread idles until a hold or quit.
    if (bar->m_bHold) {
      bar->m_nState = 2;
    } else if (bar->m_bForward && bar->m_nFill < bar->m_nLength) {
      bar->m_nState = 3;
      bar->moveForward();
      bar->redrawSeekTime(G, E);
    } else if (!bar->m_bForward && bar->m_nFill > 0) {
      bar->m_nState = 4;
      bar->moveBackward();
      bar->redrawSeekTime(G, E);
    }
    usleep(kTick);
  }
  return 0;
}
