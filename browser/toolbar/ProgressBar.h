// The thin bar of the browser window that shows page-load progress: a fixed
// step for every finished load, full when a page is complete, empty when
// loading stops. Steps, fills and paints come from the browser thread, the
// emptying also from the toolbar thread, so every drawing and its change of
// the filled width is one unit under the bar's own lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "layout/views/XView.h"
#include "toolkit/draw/ViewPort.h"

class _ProgressBar : public _xView {
 public:
  static constexpr uint32_t kBackColor = 0xC0C0C0;
  static constexpr uint32_t kFillColor = 0xDC0000;

  _ProgressBar() = default;
  _ProgressBar(void* parent, long left, long top, long right, long bottom, void* port);
  ~_ProgressBar() override;

  // The bar's window in parent with its drawing context; 1 when made.
  int create(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT port) override;

  // Paint (1008) redraws the bar: 1; anything else 0.
  int msgProc(tagMessage* msg) override;
  void draw();
  // One step of 4 pixels; nothing once the bar is at its end.
  void go();
  // Fills the rest of the bar.
  void full();
  // Empties the bar.
  void clean();
  // Fill and foreground in red (true) or back in the normal blue (false).
  void setErrorColor(bool red);

  long progress() const;

 private:
  // The drawn height: the configured bar height, within the window.
  long barHeight() const;
  void setColors(uint32_t fill, uint32_t fore);

  zelHVIEWPORT m_hViewPort = 0;
  mutable std::mutex m_pSem;
  int32_t m_lProgress = 0;
  uint32_t m_dwBkColor = kBackColor;
  uint32_t m_dwFillColor = kFillColor;
  uint32_t m_dwForeColor = kFillColor;
};
