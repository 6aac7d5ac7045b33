/*
 * Draws a horizontal bar whose filled width is held in m_lProgress and grows from pixel 2 to the
 * right. go and full paint only the part they add, straight into the view port, while a paint
 * message makes draw rebuild the whole bar from the stored width. The mutex is not recursive, so a
 * method that holds it must not call another that takes it; setColors and barHeight take no lock
 * for that reason.
 */
#include "browser/toolbar/ProgressBar.h"

#include "browser/window/XPanel.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/winsys/ViewApi.h"

namespace {
constexpr int kFillKey = 2;
constexpr int kForeKey = 0;
}  // namespace

_ProgressBar::_ProgressBar(void* parent, long left, long top, long right, long bottom, void* port) {
  create(reinterpret_cast<zelHVIEW>(parent), left, top, right, bottom, reinterpret_cast<zelHPORT>(port));
}

int _ProgressBar::create(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT port) {
  std::lock_guard<std::mutex> hold(m_pSem);
  // A repeated create drops the old drawing context first, and the zero below stays in place if
  // the new window can't be made.
  if (m_hViewPort) zelViewPort_Destroy(m_hViewPort);
  m_hViewPort = 0;
  if (!_xView::create(parent, left, top, right, bottom, port)) return 0;
  bindBrowserObject(this);
  m_hViewPort = zelViewPort_Create(m_hView);
  return 1;
}

_ProgressBar::~_ProgressBar() {
  // The drawing context belongs to the window and so goes before it.
  if (m_hViewPort) zelViewPort_Destroy(m_hViewPort);
  destroyView();
}

long _ProgressBar::barHeight() const { return _BrowserConfig::m_nBrowserProgressBarHeight; }

long _ProgressBar::progress() const {
  std::lock_guard<std::mutex> hold(m_pSem);
  return m_lProgress;
}

void _ProgressBar::setColors(uint32_t fill, uint32_t fore) {
  zelViewPort_SetValue(m_hViewPort, kFillKey, static_cast<long>(fill));
  zelViewPort_SetValue(m_hViewPort, kForeKey, static_cast<long>(fore));
}

int _ProgressBar::msgProc(tagMessage* msg) {
  if (!msg || msg->id != zelMSG_PAINT) return 0;
  draw();
  return 1;
}

void _ProgressBar::draw() {
  std::lock_guard<std::mutex> hold(m_pSem);
  zelViewPort_FillBackground(m_hViewPort, static_cast<int>(m_dwBkColor));
  if (m_lProgress <= 0) return;
  setColors(m_dwFillColor, m_dwForeColor);
  zelViewPort_Rectangle(m_hViewPort, 2, 2, m_lProgress + 2, static_cast<int>(barHeight() - 1));
}

void _ProgressBar::go() {
  std::lock_guard<std::mutex> hold(m_pSem);
  // Keeps the steps inside the bar: at a width of 100 the step from 88 to 92 is the last, since 92
  // + 4 is not below 95. After full the width itself is stored, so steps do nothing until clean.
  if (m_lProgress + 4 >= m_lWidth - 5) return;
  setColors(m_dwFillColor, m_dwForeColor);
  zelViewPort_Rectangle(m_hViewPort, m_lProgress + 2, 2, m_lProgress + 5, static_cast<int>(barHeight() - 1));
  m_lProgress += 4;
}

void _ProgressBar::full() {
  std::lock_guard<std::mutex> hold(m_pSem);
  setColors(m_dwFillColor, m_dwForeColor);
  zelViewPort_Rectangle(m_hViewPort, m_lProgress + 2, 2, static_cast<int>(m_lWidth + 1),
                        static_cast<int>(barHeight() - 1));
  m_lProgress = static_cast<int32_t>(m_lWidth);
}

void _ProgressBar::clean() {
  std::lock_guard<std::mutex> hold(m_pSem);
  if (m_lProgress > 0) {
    // Painting the filled part in the background colour erases it. The fill colour members stay as
    // they are for the next step.
    setColors(m_dwBkColor, m_dwBkColor);
    zelViewPort_Rectangle(m_hViewPort, 2, 2, m_lProgress + 2, static_cast<int>(barHeight() - 1));
  }
  m_lProgress = 0;
}

void _ProgressBar::setErrorColor(bool red) {
  std::lock_guard<std::mutex> hold(m_pSem);
  // Only stored: pixels already drawn keep their colour until the next paint.
  m_dwFillColor = m_dwForeColor = red ? zelRED : kFillColor;
}
