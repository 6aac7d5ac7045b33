// The flat calls of the purchase dialog. The dialog asks the QJTCP server
// through the player's handshake.
#include <mutex>

#include "player/net/QjtcpVod.h"
#include "signage/vod/VodMenuControl.h"
#include "signage/vod/VodMenuState.h"
#include "signage/vod/XmlUI.h"

int zelXMLUI_doConfirm() {
  std::lock_guard<std::mutex> lock(vodMenuLock());
  _RSSChannelVODUI_Control* control = g_pRSSChannelUIControl;
  return control ? control->doConfirmPlay(tvHostApp_udptcpvod_connect) : -1;
}

