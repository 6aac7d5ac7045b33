// The progress lines of the update screen, drawn by the worker thread into
// the text view, and the same texts on standard output.
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/update/UpdateInternal.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"

std::atomic<int> g_nUpdateState{kUpdateIdle};
std::atomic<int> g_fUpdateCancel{0};
const char* g_pszCurDownloadFile = nullptr;

namespace update {
namespace {

constexpr int kSpinnerWidth = 80;

// Both corners belong to the area, so left 10 and right 409 make a width of 400.
int areaWidth(const ProgressArea& a) { return a.area.right() - a.area.left() + 1; }
int areaHeight(const ProgressArea& a) { return a.area.bottom() + 1 - a.area.top(); }

void fillGray(zelHVIEWPORT vp, int l, int t, int r, int b) {
  zelViewPort_SetValue(vp, 0, static_cast<long>(zelGRAY));
  zelViewPort_SetValue(vp, 2, static_cast<long>(zelGRAY));
  zelViewPort_Rectangle(vp, l, t, r, b);
}

int textWidth(const char* text) {
  int gw = 0, gh = 0;
  zelWinSys_GetSystemFontSize(&gw, &gh);
  const int n = static_cast<int>(std::strlen(text));
  ZEL_DRVFONT* font = zelFont_GetSysFont();
  const int w = font ? zelFont_GetTextWidth(font, text, n, gw, gh, 0) : 0;
  // Without a font or a usable width, each character counts as one system font width: 5 characters
  // at 8 make 40.
  return w > 0 ? w : n * gw;
}

void drawText(zelHVIEWPORT vp, const char* text, int x, int y, uint32_t colour) {
  int gw = 0, gh = 0;
  zelWinSys_GetSystemFontSize(&gw, &gh);
  // The colours are set for each text because fillGray leaves values 0 and 2 grey.
  zelViewPort_SetValue(vp, 0, static_cast<long>(colour));
  zelViewPort_SetValue(vp, 1, static_cast<long>(zelGRAY));
  zelViewPort_SetValue(vp, 2, -1);
  zelViewPort_MoveTo(vp, x, y);
  zelViewPort_SizeText(vp, text, static_cast<int>(std::strlen(text)), gw, gh, nullptr);
}

}  // namespace

// One area serves both threads; the drawing functions below hold progressLock while they use it.
ProgressArea& progressArea() {
  static ProgressArea area;
  return area;
}

std::mutex& progressLock() {
  static std::mutex* lock = new std::mutex;  // the worker may outlive statics' order
  return *lock;
}

std::string dataProgressText(bool first, long long received, long long contentLength) {
  char text[64];
  // The first event is shown in bytes whatever its size. Later, 1024 still reads " 1024 bytes",
  // while 3000 of 12000 reads " 2 K (25%)". Without a positive content length the percentage is
  // left out.
  if (first || received < 1025)
    std::snprintf(text, sizeof text, " %lld bytes", received);
  else if (contentLength > 0)
    std::snprintf(text, sizeof text, " %lld K (%lld%%)", received / 1024, received * 100 / contentLength);
  else
    std::snprintf(text, sizeof text, " %lld K", received / 1024);
  return text;
}

std::string shownName(const std::string& name) { return name.size() > 20 ? name.substr(name.size() - 20) : name; }

}  // namespace update

void printUpdateLine(zelHVIEWPORT vp, const char* text, int x, int y) {
  // While idle, nothing is drawn or printed.
  if (g_nUpdateState.load() == kUpdateIdle || !text) return;
  // The mutex is not recursive, so a caller must not already hold it.
  std::lock_guard<std::mutex> hold(update::progressLock());
  std::printf("%s\n", text);
  std::fflush(stdout);
  update::ProgressArea& a = update::progressArea();
  const int height = update::areaHeight(a), width = update::areaWidth(a);
  if (x == 0 && y == 0) {
    a.lineTop += a.lineHeight;
    // Wraps when the new line would reach the bottom. With a line height of 20 and a height of
    // 200, a top of 180 goes back to 60, which keeps the first three line heights and clears the
    // rest.
    const bool wrap = a.lineTop + a.lineHeight >= height;
    if (wrap) a.lineTop = 3 * a.lineHeight;
    if (vp && wrap) update::fillGray(vp, 0, a.lineTop, width, height);
    if (vp) update::drawText(vp, text, 0, a.lineTop, zelBLACK);
    a.textEnd = update::textWidth(text);
  } else if (x == -1 && y == -1) {
    if (vp) {
      // Clears from the end of the black text to the right edge, the waiting mark included.
      // textEnd is not moved, so the next appended text replaces this one.
      update::fillGray(vp, a.textEnd, a.lineTop, width, a.lineTop + a.lineHeight);
      update::drawText(vp, text, a.textEnd, a.lineTop, zelBLUE);
    }
  } else {
    if (vp) update::drawText(vp, text, x, y, zelBLACK);
    // Text at a fixed place moves textEnd but not lineTop, so an appended text still lands on the
    // current line.
    a.textEnd = x + update::textWidth(text);
  }
  if (vp) zelViewPort_Flush(vp);
}

void drawUpdateSpinner(zelHVIEWPORT vp, const char* symbol) {
  if (g_nUpdateState.load() == kUpdateIdle || !vp || !symbol) return;
  std::lock_guard<std::mutex> hold(update::progressLock());
  const update::ProgressArea& a = update::progressArea();
  // Gives the last 80 columns, counted from the area's own left edge: an area from 10 to 409 puts
  // the mark at 320 to 399.
  const int x = a.area.right() - 79 - a.area.left();
  update::fillGray(vp, x, a.lineTop, x + update::kSpinnerWidth - 1, a.lineTop + a.lineHeight);
  update::drawText(vp, symbol, x, a.lineTop, zelGREEN);
  zelViewPort_Flush(vp);
}
