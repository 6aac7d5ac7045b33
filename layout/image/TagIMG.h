// IMG: a block box showing one picture of the document's image set inside
// an optional border, or the border, placeholder and alternative text while
// the picture is missing. It answers the hrefs of clicks inside an enclosing
// link, a server-side map (ismap) or a client-side map (usemap) and carries
// the focus through its map's areas.
#pragma once

#include <cstdint>
#include <memory>

#include "layout/flow/TagBlockBeh.h"
#include "layout/image/ImageLinks.h"

class _TagMAP;
class PaintPort;
class _ImageRes;

class _TagIMG : public _TagBlockBeh, public _ImageSizeUser {
 public:
  _TagIMG(_Tag* tag, _HTMLDocument* doc);

  void parseAttribute();
  // A script gave the image a new source: the view loads it; its answer.
  int setSrc(const char* url);
  int setSrc(String url);
  // The picture of width x height has arrived: sets the dimensions that
  // neither attribute nor style fixed.
  void setImgSizeIfUnset(long width, long height);
  void setSizeFromImage(long width, long height) override { setImgSizeIfUnset(width, height); }
  String imageSource() const override { return m_strSrc; }
  _ImageRes*& imageResource() override { return m_pImageRes; }
  bool waitsForImageSize() const override { return !m_fWidthKnown || !m_fHeightKnown; }

  void layout(_LayoutStatus* s) override;
  void draw(_DrawInfor* info) override;
  int pointIn(const Point& p) override;
  int searchFocusRegion(zelRect& rect) override;
  int drawFocusRegion(_DrawInfor* info, bool show) override;
  int restoreFocusRegion(_DrawInfor* info) override;

  // Border width of a side: 0 left, 1 top, 2 right, 3 bottom.
  int getBorderWidth(int side) const;
  // Draws the decoded picture into the image area: 1 when drawn.
  int drawSrcImage(_DrawInfor* info);
  // Redraws only the picture and its border (a picture arrived or an
  // animation frame is due): 0 when the picture was not drawn.
  int drawImage(_DrawInfor* info);
  using _TagBlockBeh::drawBorder;
  using _TagBlockBeh::drawBorderMemDC;
  void drawBorder(int left, int top, int right, int bottom, int wLeft, int wTop, int wRight, int wBottom,
                  void* viewPort);
  void drawBorderMemDC(int left, int top, int right, int bottom, int wLeft, int wTop, int wRight, int wBottom,
                       PaintPort* paintPort);
  using _TagBlockBeh::highLight;
  int highLight(_DrawInfor* info, const Point& p, bool force);

  int getCurFocusRegion(zelRect& rect);
  int getFocusRegionByDrtn(long direction, zelRect& current, zelRect& out);
  void setFocusMapItem(int index);
  int getFocusMapItem() const;
  void resetFocusRegionIfHasMap();
  void resetToPrevFocusRegionIfHasMap();

  using _TagBlockBeh::getHref;
  String getHref(long x, long y, String& target);
  String getCurFocusHref(String& target) const;
  String getClientMapHref(long x, long y, String& target) const;
  // The link's href with "?x,y" of the point in the image area; null
  // without a usable link href.
  std::unique_ptr<char[]> getServerMapHref(long x, long y) const;

  // The image with its border: the box without its spacing.
  zelRect framedImage() const;
  bool isSized() const;
  bool inMapMode() const { return !m_strUseMap.isEmpty(); }

  String m_strName;
  String m_strSrc;
  String m_strAlt;
  String m_strUseMap;
  _ImageRes* m_pImageRes = nullptr;  // the document's, not owned
  _TagMAP* m_pMap = nullptr;         // the document's, not owned
  uint8_t m_fIsMap = 0;
  uint8_t m_fWidthKnown = 0;
  uint8_t m_fHeightKnown = 0;

 private:
  void drawFrame(_DrawInfor* info, const int widths[4]);
  void drawMissing(_DrawInfor* info, const int widths[4]);
  void borderColours(unsigned long colours[4]) const;
  bool mapFocus() const;
};
