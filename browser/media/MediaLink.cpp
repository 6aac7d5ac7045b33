// Media links and playlist pages go to the full-screen player.
#include <cstdlib>
#include <cstring>

#include "browser/entry/BrowserApp.h"
#include "browser/load/PageLoad.h"
#include "browser/media/WMPCtrl.h"
#include "browser/view/MediaServices.h"
#include "browser/window/BrowserMessages.h"

void playMediaLink(const char* url, long code, bool sendLogin) {
  if (!url || !*url) return;
  _WMPCtrl* ctrl = WMPCtrl_get();
  char* copy = strdup(url);
  if (!copy) return;
  if (!ctrl || !ctrl->m_hView) {
    std::free(copy);
    return;
  }
  // The activation time travels with its own job (a loader thread may
  // activate the next link before the browser thread has started this one).
  postLoad(reinterpret_cast<void*>(ctrl->m_hView), BROWSER_MEDIAPLAY_NOTIFY, reinterpret_cast<long>(copy), code,
           sendLogin ? 1 : 0, static_cast<long>(traceClock()));
}
