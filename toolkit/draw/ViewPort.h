// The drawing context of one pane: four colours, raster mode, font style,
// the key colour of bitmaps and a current point in the pane's logical
// coordinates. Every drawing call runs once per rectangle of the pane's
// visible region (cut to the bound of a view port made for a paint message),
// under the cursor lock, the drawing lock and the region's lock, in that
// order.
#pragma once
#include <cstdint>
#include <memory>

#include "toolkit/draw/Brush.h"
#include "toolkit/core/Event.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/core/Message.h"
#include "toolkit/winsys/WinObj.h"

class Bitmap;
class Graphic;
class ScreenWords;
class Pane;
struct ZEL_DRVFONT;

class ViewPort : public WinObj {
 public:
  explicit ViewPort(const Pane& pane);
  // A paint message (zelMSG_PAINT) bounds the drawing to its rectangle.
  ViewPort(const Pane& pane, const Event& e);
  ~ViewPort() override;
  ViewPort(const ViewPort&) = delete;
  ViewPort& operator=(const ViewPort&) = delete;

  static bool IsViewPort(ViewPort* vp);

  int ForeColor(int c) { return m_Brush.ForeColor(c); }
  int BackColor(int c) { return m_Brush.BackColor(c); }
  int FillColor(int c) { return m_Brush.FillColor(c); }
  int OutlineColor(int c) { return m_Brush.OutlineColor(c); }
  void Mode(int m) { m_nMode = m; }
  void Transparent(long key) { m_nKey = static_cast<int32_t>(key); }
  void FontStyle(unsigned long s) { m_nStyle = s ? (m_nStyle | static_cast<uint32_t>(s)) : 0; }
  const Brush& brush() const { return m_Brush; }
  int mode() const { return m_nMode; }
  uint32_t fontStyle() const { return m_nStyle; }
  long key() const { return m_nKey; }

  void MoveTo(int x, int y) {
    m_Cur.x = x;
    m_Cur.y = y;
  }
  void MoveTo(const Point& p) { m_Cur = p; }
  Point CP() const { return m_Cur; }

  void Pixel();
  void Pixel(int x, int y) {
    MoveTo(x, y);
    Pixel();
  }
  void LineTo(int x, int y);
  void Line(int x1, int y1, int x2, int y2) {
    MoveTo(x1, y1);
    LineTo(x2, y2);
  }
  void Rectangle(const zelRect& r);
  void Rectangle(int l, int t, int r, int b);
  void Ellipse(const zelRect& r);
  void Ellipse(int l, int t, int r, int b);
  void FillBackground(int colour);
  void Bevel(const zelRect& r, int topLeft, int bottomRight);
  void SizeDrawString(const char* text, int length, int glyphW, int glyphH, ZEL_DRVFONT* font);
  void DrawString(const char* text, int length, ZEL_DRVFONT* font);
  void Draw(const Bitmap& bitmap);
  void Draw(const Bitmap& bitmap, int sx, int sy, int w, int h);
  // As Draw(bitmap) for the bitmap the words were made from.
  void Draw(const ScreenWords& words);
  void StretchBitmap(int w, int h, const Bitmap& bitmap);
  // As PaintPort::BlendBitmap, over what the screen shows.
  void BlendBitmap(int x, int y, int w, int h, const Bitmap& bitmap, const unsigned char* alpha, uint32_t back,
                   const zelRect& show);
  void DrawIcon(const Bitmap& image, const Bitmap& mask);

 private:
  // Runs draw(graphic) once per visible rectangle that survives the clip;
  // true when at least one did. checkPane: draw nothing once the pane is
  // gone.
  template <class Primitive>
  bool frame(bool checkPane, Primitive draw);
  Point toScreen(int x, int y) const;
  zelRect toScreen(const zelRect& r) const;

  const Pane* m_pPane;
  uint32_t m_nStyle = 0;
  Brush m_Brush;
  Point m_Cur;
  int m_nMode = 0;
  std::unique_ptr<zelRect> m_pBound;
  int32_t m_nKey = -1;
};

typedef intptr_t zelHVIEWPORT;

zelHVIEWPORT zelViewPort_Create(zelHVIEW pane);
zelHVIEWPORT zelViewPort_CreateFromMessage(zelHVIEW pane, const tagMessage* msg);
void zelViewPort_Destroy(zelHVIEWPORT vp);
void zelViewPort_Flush(zelHVIEWPORT vp);
void zelViewPort_SetValue(zelHVIEWPORT vp, int key, long value);
void zelViewPort_GetCurrentPosition(zelHVIEWPORT vp, int* xy);
int zelViewPort_MoveTo(zelHVIEWPORT vp, int x, int y);
void zelViewPort_Pixel(zelHVIEWPORT vp, int x, int y);
void zelViewPort_Line(zelHVIEWPORT vp, int x1, int y1, int x2, int y2);
void zelViewPort_LineTo(zelHVIEWPORT vp, int x, int y);
void zelViewPort_Rectangle(zelHVIEWPORT vp, int l, int t, int r, int b);
void zelViewPort_Ellipse(zelHVIEWPORT vp, int l, int t, int r, int b);
void zelViewPort_FillBackground(zelHVIEWPORT vp, int colour);
void zelViewPort_Text(zelHVIEWPORT vp, const char* text, int length, ZEL_DRVFONT* font);
void zelViewPort_SizeText(zelHVIEWPORT vp, const char* text, int length, int w, int h, ZEL_DRVFONT* font);
void zelViewPort_Bitmap(zelHVIEWPORT vp, Bitmap* bitmap);
void zelViewPort_ScreenWords(zelHVIEWPORT vp, const ScreenWords* words);
void zelViewPort_TailorBitmap(zelHVIEWPORT vp, int sx, int sy, int w, int h, Bitmap* bitmap);
void zelViewPort_StretchBitmap(zelHVIEWPORT vp, int w, int h, Bitmap* bitmap);
void zelViewPort_BlendBitmap(zelHVIEWPORT vp, int x, int y, int w, int h, Bitmap* bitmap, const unsigned char* alpha,
                             uint32_t back, const zelRect& show);
