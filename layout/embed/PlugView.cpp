/*
 * Maps a MIME type to the plug-in kind that EMBED asks the browser for.
 */
#include "layout/embed/PlugView.h"

int PluginCheckType(String* type) {
  if (!type) return kPluginNone;
  if (type->equalsIgnoreCase(String("application/rss+xml"))) return kPluginRss;
  if (type->equalsIgnoreCase(String("application/x-mplayer2"))) return kPluginMediaPlayer;
  return kPluginNone;
}
