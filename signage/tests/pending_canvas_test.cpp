// What arrow keys owe the VOD menu's canvas: which pictures may skip it,
// that playing the record leaves the canvas as drawing each part at once
// does, and that parts covered by newer ones leave the record.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "signage/vod/PendingCanvas.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/WinObj.h"

namespace {

struct PortDeleter {
  void operator()(PaintPort* p) const { zelPaintPort_Destroy(p); }
};
using Port = std::unique_ptr<PaintPort, PortDeleter>;

Port solid(int w, int h, uint32_t colour) {
  Port p(zelPaintPort_Create(w, h));
  zelPaintPort_FillBackground(p.get(), static_cast<int>(colour));
  return p;
}

class Pending : public ::testing::Test {
 protected:
  void SetUp() override { WinObj::InitialObjMan(); }
  void TearDown() override { WinObj::ReleaseObjMan(); }
};

TEST_F(Pending, PicturesThatMaySkipTheCanvas) {
  Port canvas = solid(100, 80, zelBLACK);
  Port picture = solid(20, 10, 0x00123456);
  Port holed = solid(20, 10, 0x00123456);
  holed->pixels()[5 * 20 + 19] = zelBITMAP_TRANSPARENT;
  Port empty(zelPaintPort_Create(0, 10));
  PendingCanvas pending(canvas.get());
  struct Case {
    const PaintPort* picture;
    int sx, sy, w, h, x, y;
    bool takes;
  } cases[] = {
      {picture.get(), 0, 0, 20, 10, 0, 0, true},
      {picture.get(), 5, 2, 15, 8, 85, 72, true},    // up to the canvas's last pixel
      {picture.get(), 5, 2, 16, 8, 0, 0, false},     // past the picture's right edge
      {picture.get(), 0, 3, 20, 8, 0, 0, false},     // past its bottom
      {picture.get(), -1, 0, 10, 10, 0, 0, false},   // before its left edge
      {picture.get(), 0, 0, 20, 10, 81, 0, false},   // past the canvas's right edge
      {picture.get(), 0, 0, 20, 10, 0, 71, false},   // past its bottom
      {picture.get(), 0, 0, 20, 10, -1, 0, false},   // before its left edge
      {holed.get(), 0, 0, 5, 5, 0, 0, false},        // transparent outside the part counts too
      {empty.get(), 0, 0, 0, 10, 0, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pending.takes(*c.picture, c.sx, c.sy, c.w, c.h, c.x, c.y, 100, 80), c.takes)
        << c.sx << "," << c.sy << " " << c.w << "x" << c.h << " at " << c.x << "," << c.y;
  }
  // A canvas without pixels takes nothing.
  Port none(zelPaintPort_Create(-1, 10));
  PendingCanvas nowhere(none.get());
  EXPECT_FALSE(nowhere.takes(*picture, 0, 0, 20, 10, 0, 0, 100, 80));
}

TEST_F(Pending, PlayedRecordEqualsDrawingAtOnce) {
  Port played = solid(100, 80, 0x00010203);
  Port direct = solid(100, 80, 0x00010203);
  std::vector<Port> pictures;
  for (int i = 0; i < 4; ++i) pictures.push_back(solid(30 + 5 * i, 20 + 3 * i, 0x00200000u * (i + 1) + 0x11));
  PendingCanvas pending(played.get());
  // Overlapping parts and clears in one order, some covering earlier ones
  // wholly and some only in part, repeated as keys repeat.
  struct Step {
    int picture;  // -1: a black rectangle (l, t, r, b) in x, y, w, h
    int sx, sy, w, h, x, y;
  } steps[] = {
      {0, 0, 0, 30, 20, 10, 10}, {1, 2, 1, 30, 20, 20, 15}, {-1, 0, 0, 50, 30, 15, 12},
      {2, 0, 0, 40, 26, 5, 5},   {3, 5, 5, 40, 24, 50, 40}, {0, 0, 0, 30, 20, 12, 14},
      {-1, 0, 0, 60, 50, 70, 60}, {1, 0, 0, 35, 23, 60, 50}, {-1, 0, 0, 99, 79, 55, 45},
  };
  for (int round = 0; round < 50; ++round) {
    for (const Step& s : steps) {
      if (s.picture < 0) {
        pending.addClear(s.x, s.y, s.w, s.h);
        zelPaintPort_SetValue(direct.get(), 2, static_cast<long>(zelBLACK));
        zelPaintPort_SetValue(direct.get(), 0, static_cast<long>(zelBLACK));
        zelPaintPort_Rectangle(direct.get(), s.x, s.y, s.w, s.h);
        continue;
      }
      PaintPort* p = pictures[s.picture].get();
      ASSERT_TRUE(pending.takes(*p, s.sx, s.sy, s.w, s.h, s.x, s.y, 100, 80));
      pending.addPicture(p, s.sx, s.sy, s.w, s.h, s.x, s.y);
      zelPaintPort_MoveTo(direct.get(), s.x, s.y);
      zelPaintPort_TailorBitmap(direct.get(), s.sx, s.sy, s.w, s.h, p);
    }
    // Covered parts left the record: one round's worth at most.
    EXPECT_LE(pending.owed(), std::size(steps));
  }
  pending.play();
  EXPECT_EQ(pending.owed(), 0u);
  const std::vector<uint32_t> a(played->pixels(), played->pixels() + 100 * 80);
  const std::vector<uint32_t> b(direct->pixels(), direct->pixels() + 100 * 80);
  EXPECT_TRUE(a == b);
  // Dropped parts are never drawn.
  pending.addClear(0, 0, 99, 79);
  pending.dropOwed();
  pending.play();
  EXPECT_EQ(played->pixels()[0], b[0]);
}

}  // namespace
