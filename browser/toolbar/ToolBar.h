// The browser's small toolbar window: a 3 x 3 grid of pen-operated buttons
// that send the browser commands to the toolbar manager. Nothing loads
// pictures into its buttons, so they draw nothing but their frame's grey.
#pragma once

#include <cstdint>

#include "layout/views/XView.h"

class Bitmap;

// One toolkit bitmap handle, released with the object.
class _Bitmap {
 public:
  _Bitmap() = default;
  _Bitmap(const _Bitmap&) = delete;
  _Bitmap& operator=(const _Bitmap&) = delete;
  virtual ~_Bitmap();

  Bitmap* m_hBitmap = nullptr;
};

class _BTN {
 public:
  enum : int32_t { kPush = 0, kToggle = 1 };
  enum : int32_t { kUp = 0, kDown = 1, kDisabled = 2 };

  _BTN() = default;
  _BTN(const _BTN&) = delete;
  _BTN& operator=(const _BTN&) = delete;
  virtual ~_BTN() = default;
  virtual void draw() const {}

  bool contains(long x, long y) const { return x >= m_nLeft && x <= m_nRight && y >= m_nTop && y <= m_nBottom; }

  int32_t m_nKind = 0;
  int32_t m_nState = 0;
  int32_t m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
  zelHVIEW m_hWindow = 0;
};

class _ButtonBMP : public _BTN {
 public:
  // The picture of the current state, when there is one.
  void draw() const override;
  _Bitmap m_bitmaps[3];
};

class _ButtonFONT : public _BTN {
 public:
  void draw() const override;
  // The next state, from the last back to the first.
  void cycle();
  _Bitmap m_bitmaps[6];
  int32_t m_nStateCount = 4;
  int32_t m_nFirstState = 0;
};

class _ToolBar : public _xView {
 public:
  // Window and buttons: value is the first value of every command sent.
  _ToolBar(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT port, long value);
  ~_ToolBar() override;

  int msgProc(tagMessage* msg) override = 0;
  // Pen down, pen up and paint: 1; anything else 0.
  int msgProcDefault(tagMessage* msg) override;
  void doPenDown(long x, long y);
  void doPenUp(long x, long y);
  void doPaint();

  int32_t m_nButtonCount = 8;
  int32_t m_nPressed = -1;
  int32_t m_lCommandValue = -1;
  int32_t m_nCapture = 0;
  _ButtonBMP* m_pButtons = nullptr;
  _ButtonFONT m_btnFont;

 private:
  // Index of the picture button under the point; -1 none.
  int buttonAt(long x, long y) const;
  void sendCommand(long subCommand);
};

class _BToolBar : public _ToolBar {
 public:
  // Lays the buttons out below top (x not offset by left); hidden.
  _BToolBar(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT port, long value);
  // Leaves everything to msgProcDefault.
  int msgProc(tagMessage*) override { return 0; }
};
