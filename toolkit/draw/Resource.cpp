/*
 * Sets up and tears down what the toolkit's windows share: the system font object, the two button
 * pictures and the hook through which panels open a painter. Resource::Initial installs
 * openViewPortPainter in Panel, and each painter it opens owns a ViewPort that turns frame calls
 * into brush settings and port drawing. Release takes the hook out before it frees the font and
 * pictures.
 */
#include "toolkit/draw/Resource.h"

#include <memory>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/Font.h"
#include "toolkit/core/Message.h"
#include "toolkit/winsys/Panel.h"
#include "toolkit/draw/PanelFrame.h"
#include "toolkit/draw/ViewPort.h"

Bitmap* BMP_Radiobtn = nullptr;
Bitmap* BMP_Checkbtn = nullptr;
int ZEL_CHARSET_FLAG = 0;

namespace {

// Panel plates and frames drawn through a view port on the panel.
class ViewPortPainter : public FramePainter {
 public:
  // ViewPort takes a bound only from a zelMSG_PAINT event, so a clip is passed in the form of one.
  ViewPortPainter(Pane* pane, const zelRect* clip)
      : m_Port(*pane, clip ? Event(zelMSG_PAINT, clip->left(), clip->top(), clip->right(), clip->bottom())
                           : Event(0, 0, 0, 0, 0)) {}

  void Bevel(const zelRect& r, uint32_t topLeft, uint32_t bottomRight) override {
    m_Port.Bevel(r, static_cast<int>(topLeft), static_cast<int>(bottomRight));
  }
  // The transparent fill leaves the inside untouched. The colours stay in the port's brush
  // afterwards, so each method sets the ones it depends on.
  void Outline(const zelRect& r, uint32_t colour) override {
    m_Port.ForeColor(static_cast<int>(colour));
    m_Port.FillColor(static_cast<int>(zelTRANSPARENT));
    m_Port.Rectangle(r);
  }
  void Fill(const zelRect& r, uint32_t colour) override {
    m_Port.ForeColor(static_cast<int>(zelTRANSPARENT));
    m_Port.FillColor(static_cast<int>(colour));
    m_Port.Rectangle(r);
  }
  void Line(long x1, long y1, long x2, long y2, uint32_t colour) override {
    m_Port.ForeColor(static_cast<int>(colour));
    m_Port.Line(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2));
  }

 private:
  ViewPort m_Port;
};

// The caller owns the painter; a null pane gives none.
std::unique_ptr<FramePainter> openViewPortPainter(Pane* pane, const zelRect* clip) {
  if (!pane) return nullptr;
  return std::make_unique<ViewPortPainter>(pane, clip);
}

// A picture that does not load is left out; the toolkit works without it.
Bitmap* loadPicture(const char* name) {
  auto* bmp = new FileBitmap(name);
  if (bmp->getErrNo()) {
    delete bmp;
    return nullptr;
  }
  return bmp;
}

}  // namespace

void Resource::Initial() {
  delete FNT_SysFont;
  FNT_SysFont = new Font;
  ZEL_CHARSET_FLAG = 0;
  BMP_Radiobtn = loadPicture("radiobtn.bmp");
  BMP_Checkbtn = loadPicture("checkbtn.bmp");
  Panel::s_pfnOpenPainter = openViewPortPainter;
  zelGUI_InitialFont();
}

void Resource::Release() {
  Panel::s_pfnOpenPainter = nullptr;
  delete FNT_SysFont;
  FNT_SysFont = nullptr;
  // Each pointer is nulled once freed, so a repeated Release deletes only nulls.
  delete BMP_Radiobtn;
  BMP_Radiobtn = nullptr;
  delete BMP_Checkbtn;
  BMP_Checkbtn = nullptr;
}
