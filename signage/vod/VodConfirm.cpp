// The purchase dialog of pay-per-view videos: the QJTCP server is asked
// about the selected video without buying it, and the answer is shown over
// a black screen straight on the menu's view (the canvas stays as it was).
#include <cstdio>
#include <cstring>
#include <string>

#include "player/net/QjtcpVod.h"
#include "signage/documents/HostCache.h"
#include "signage/vod/VodMenuControl.h"
#include "signage/vod/VodMenuState.h"
#include "signage/vod/XmlUI.h"
#include "toolkit/device/Setup.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/WinSysApi.h"
#include "webbase/text/StdTool.h"
#include "webbase/url/SchemePart.h"

namespace {

void drawPort(zelHVIEWPORT vp, PaintPort* port, int x, int y) {
  zelViewPort_MoveTo(vp, x, y);
  zelViewPort_Bitmap(vp, port);
}

void drawText(zelHVIEWPORT vp, const char* text, int x, int y, uint32_t colour) {
  zelViewPort_SetValue(vp, 2, -1);
  zelViewPort_SetValue(vp, 0, static_cast<long>(colour));
  zelViewPort_MoveTo(vp, x, y);
  zelViewPort_SizeText(vp, text, -1, 50, 50, nullptr);
}

// A null line is not drawn; result is what doConfirmPlay() returns for the failure.
struct ErrorLines {
  const char* first;
  const char* second;
  int result;
};

// What a failed handshake shows, by the server's error code (0: no answer
// understood; above 0: the answer was good but the data connection failed).
ErrorLines errorLines(long code) {
  static const char* const kSetup = "press any key to setup";
  switch (code) {
    case 0: return {"Connection error", nullptr, 2};
    case -1: return {"No MACID Filed", kSetup, 3};
    case -2:
    case -3:
    case -4: return {"Userid and password error", kSetup, 3};
    case -5: return {"Time Expired. Please pay fee asap.", kSetup, 3};
    case -6:
    case -7: return {"Movie not exist", nullptr, 2};
    case -8: return {"No User Billing Information", kSetup, 3};
    case -9: return {"No Video Billing Informaiton", nullptr, 2};
    // Codes not listed show no text, just the title, the picture and the Cancel button.
    default: return {nullptr, nullptr, 2};
  }
}

// The handshake line is space-separated: a blank, CR or LF in the name
// would add fields of its own.
bool safeVideoName(const char* name) { return std::strpbrk(name, " \r\n") == nullptr; }

void setRect(int32_t (&rc)[4], int l, int t, int r, int b) {
  rc[0] = l;
  rc[1] = t;
  rc[2] = r;
  rc[3] = b;
}

}  // namespace

// Returns 4 when no icon is selected and 0 when no dialog is shown. It returns 1 for a dialog with
// OK and Cancel, and 2 or 3 for one with Cancel alone, 3 going with the errors that invite a
// setup. m_nConfirmState follows: -1 no dialog, 0 Cancel selected, 1 OK selected, 2 Cancel alone.
int _RSSChannelVODUI_Control::doConfirmPlay(VodHandshake handshake) {
  m_nConfirmState = -1;
  _RSSChannelVODUI* menu = m_pCurPage ? m_pCurPage->m_pVodUI : nullptr;
  auto* row = menu && menu->m_posCurRow ? static_cast<_RSSChannelVODUI_ROW*>(menu->m_listRows.getAt(menu->m_posCurRow))
                                        : nullptr;
  auto* icon = row && row->m_posCurIcon ? static_cast<_RSSChannelVODUI_IMG*>(row->m_listIcons.getAt(row->m_posCurIcon))
                                        : nullptr;
  if (!icon) return 4;
  const _URL& link = icon->m_urlHref;
  // Links of another type leave before the server is asked.
  if (link.getType() != URL_TYPE_RTP_TCPVOD) return 0;

  const _HTTPSchemePart* part = link.getHTTPPart();
  const char* host = part && part->host() ? part->host() : "";
  const char* port = part && part->port() ? part->port() : "";
  const char* path = part && part->path() ? part->path() : "";
  // Drops the path's first character, its slash: "/film" becomes "film". An empty path stays
  // empty.
  const char* videoName = *path ? path + 1 : path;
  char user[16] = {0};
  char password[16] = {0};
  // The buffers are zeroed and one byte longer than the size passed, which leaves room for the
  // closing NUL.
  zelSetup_GetItem(7, user, 15);
  zelSetup_GetItem(9, password, 15);

  udptcpvod_connect_result answer;
  int rc = -1;
  if (safeVideoName(videoName)) {
    // The request carries pointers to this local and to the two buffers, so they have to stay
    // alive for the whole handshake.
    volatile int32_t wait = 1;
    udptcpvod_connect_request request{zel_GetHostIP(host, nullptr),
                                      StdTool::atoi(port, static_cast<long>(std::strlen(port))),
                                      zelWinSys_GetMac(),
                                      user,
                                      password,
                                      videoName,
                                      &wait,
                                      0};
    rc = handshake(&request, &answer);
  } else {
    // With rc still -1, this zero selects the "Connection error" text, because dataPort is read as
    // the error code after a failure.
    answer.dataPort = 0;
  }
  // Tested before anything is drawn, so the menu stays on the view in this case.
  if (rc >= 0 && answer.pointsMissing == 1) return 0;

  zelXMLUI_Set_Visible(false, true);
  const zelHVIEWPORT vp = zelXMLUI_GetViewport();
  zelViewPort_FillBackground(vp, static_cast<int>(zelBLACK | 0xFF000000u));
  const int y0 = m_nSideHeight / 2;
  if (!icon->m_strTitle.isEmpty()) {
    const std::string title(icon->m_strTitle.data(), static_cast<size_t>(icon->m_strTitle.length()));
    const int tw = zelFont_GetTextWidth(nullptr, title.c_str(), -1, 50, 50, 0);
    // Centred, or started at the left edge when the title is wider than the screen.
    drawText(vp, title.c_str(), tw < m_nScreenWidth ? (m_nScreenWidth - tw) / 2 : 0, y0, zelYELLOW);
  }
  const int y1 = y0 + m_nGap + 50;
  // The picture is one and a half columns wide and a third taller than wide: a column of 252 gives
  // 378 x 504.
  const int P = (3 * m_nColWidth) / 2;
  if (icon->m_pImagePort) {
    zelViewPort_MoveTo(vp, m_nColWidth, y1);
    zelViewPort_StretchBitmap(vp, P, (4 * P) / 3, icon->m_pImagePort);
  }
  // The picture starts one column in, so this lies two gaps past its right edge.
  const int x = P + m_nColWidth + 2 * m_nGap;
  const int y = y1 + m_nGap;
  const int lineStep = m_nGap + 50;

  int result = 1;
  int buttonsFrom = y;
  if (rc < 0) {
    const ErrorLines lines = errorLines(answer.dataPort);
    if (lines.first) drawText(vp, lines.first, x, y, zelWHITE);
    if (lines.second) drawText(vp, lines.second, x, y + lineStep, zelWHITE);
    result = lines.result;
  } else {
    char number[32];
    drawText(vp, "Current points", x, y, zelWHITE);
    snprintf(number, sizeof number, "%ld", answer.userPoints);
    drawText(vp, number, x + 350, y, zelGREEN);
    const int y2 = y + lineStep;
    drawText(vp, "Movie points", x, y2, zelWHITE);
    snprintf(number, sizeof number, "%ld", answer.moviePoints);
    drawText(vp, number, x + 350, y2, zelRED);
    // The buttons move down with the second line of points; after an error they are placed from
    // the first line.
    buttonsFrom = y2;
  }
  createConfirmButtons();
  const int yb = buttonsFrom + m_nRowGap + 130;
  // OK is offered when the points cover the price and are above zero: 10 against 10 passes, 0
  // against 0 does not.
  if (result == 1 && answer.userPoints > 0 && answer.userPoints >= answer.moviePoints) {
    // Both rectangles include their edges and match the button pictures, 200 x 80 and 100 x 80.
    // They must be set before drawSelectOK(), which takes its positions from them.
    setRect(m_rcCancel, x, yb, x + 199, yb + 79);
    const int okLeft = x + 2 * m_nGap + 200;
    setRect(m_rcOK, okLeft, yb, okLeft + 99, yb + 79);
    m_nConfirmState = 1;
    drawSelectOK();
    return 1;
  }
  const int xb = (m_nScreenWidth - 200) / 2;
  drawPort(vp, g_pSelectCancelPaintPort, xb, yb);
  setRect(m_rcCancel, xb, yb, xb + 199, yb + 79);
  // In this state onConfirmKey() ignores both keys, which matters because m_rcOK was not set on
  // this path.
  m_nConfirmState = 2;
  // A good answer with too few points counts as 2.
  return result == 1 ? 2 : result;
}

// Cancel lies left of OK, so key 4 moves to Cancel and key 3 to OK. A key towards the button
// already selected draws nothing.
void _RSSChannelVODUI_Control::onConfirmKey(int key) {
  if (key == 4 && m_nConfirmState == 1) {
    m_nConfirmState = 0;
    drawSelectCancel();
  } else if (key == 3 && m_nConfirmState == 0) {
    m_nConfirmState = 1;
    drawSelectOK();
  }
}

// Both buttons are redrawn, since one gains the frame as the other loses it; the two pictures of a
// button have the same size, so the new one replaces the old in place.
void _RSSChannelVODUI_Control::drawSelectOK() {
  const zelHVIEWPORT vp = zelXMLUI_GetViewport();
  drawPort(vp, g_pCancelPaintPort, m_rcCancel[0], m_rcCancel[1]);
  drawPort(vp, g_pSelectOKPaintPort, m_rcOK[0], m_rcOK[1]);
}

void _RSSChannelVODUI_Control::drawSelectCancel() {
  const zelHVIEWPORT vp = zelXMLUI_GetViewport();
  drawPort(vp, g_pSelectCancelPaintPort, m_rcCancel[0], m_rcCancel[1]);
  drawPort(vp, g_pOKPaintPort, m_rcOK[0], m_rcOK[1]);
}
