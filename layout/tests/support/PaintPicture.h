// A page picture for drawing tests: a paint port filled white with a
// context that draws into it, and one-colour BMP pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "layout/paint/DrawInfor.h"
#include "layout/tests/support/BmpPicture.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/image/Image.h"

// A page picture filled white with a context that draws into it.
struct Picture {
  explicit Picture(int w = 640, int h = 200) : port(zelPaintPort_Create(w, h)), clip(0, 0, w - 1, h - 1) {
    zelPaintPort_FillBackground(port, 0xFFFFFF);
    info.m_hPaintPort = port;
    info.m_pClip = &clip;
    info.m_nTarget = kDrawToPaintPort;
  }
  ~Picture() { zelPaintPort_Destroy(port); }
  uint32_t at(int x, int y) const { return static_cast<uint32_t>(zelPaintPort_GetPixel(port, x, y)) & 0xFFFFFF; }
  // Pixels of colour c in row y between x1 and x2.
  int countRow(int y, int x1, int x2, uint32_t c) const {
    int n = 0;
    for (int x = x1; x <= x2; ++x) n += at(x, y) == c;
    return n;
  }
  PaintPort* port;
  zelRect clip;
  _DrawInfor info;
};

struct Picture16 {
  Picture16(int w = 16, int h = 16) {
    const auto data = bmp(w, h, 0xFF0000);
    EXPECT_EQ(image.createByBMP(data.data(), static_cast<long>(data.size())), 1);
    res.m_pImage = &image;
  }
  ~Picture16() { image.remove(); }
  _Image image;
  _ImageRes res;
};

