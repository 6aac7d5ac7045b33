// The flat calls of the purchase dialog. The dialog asks the QJTCP server
// through the player's handshake.
#include <mutex>

#include "player/net/QjtcpVod.h"
#include "signage/vod/VodMenuControl.h"
#include "signage/vod/VodMenuState.h"
#include "signage/vod/XmlUI.h"

void zelXMLUI_confirm_key(int key) {
  if (_RSSChannelVODUI_Control* control = g_pRSSChannelUIControl) control->onConfirmKey(key);
}

bool zelXMLUI_confirm_ok() {
  _RSSChannelVODUI_Control* control = g_pRSSChannelUIControl;
  return control && control->m_nConfirmState == 1;
}

int zelXMLUI_doConfirm() {
  std::lock_guard<std::mutex> lock(vodMenuLock());
  _RSSChannelVODUI_Control* control = g_pRSSChannelUIControl;
  return control ? control->doConfirmPlay(tvHostApp_udptcpvod_connect) : -1;
}

