// The plug-ins as the browser window and the page's elements reach them.
#include "browser/media/WMPCtrl.h"
#include "browser/plugins/PlayerRecord.h"
#include "browser/plugins/PlugViews.h"
#include "browser/window/PluginServices.h"
#include "layout/tree/BrowserServices.h"

_PlugView* createPlugin(int kind) {
  if (kind == kPluginMediaPlayer) return new _WMPPlugView();
  if (kind == kPluginRss) return new _RSSPlugView();
  return nullptr;
}

void Plugin_Allinit() {
  WMPPlugin_init();
  // Made now, on the browser thread: a media answer can arrive on a loader
  // thread, which must find the full-screen player made.
  WMPCtrl_get();
}

void Plugin_AllUninit() { WMPPlugin_uninit(); }

void WMPPlugin_PauseRegister() { WMPPlugin_pauseRegistered(); }

void WMPPlugin_RewindRegister() { WMPPlugin_rewindRegistered(); }

_xView* Plugin_getKeyHandler() { return nullptr; }

void WMPPlugin_PlayProcess(long id, long a, long b) { WMPPlugin_playKey(id, a, b); }
