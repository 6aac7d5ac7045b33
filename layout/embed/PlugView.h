// The in-page plug-in views (media player, RSS) as elements see them: an
// element hands its box to one, keeps it at the element's place and size,
// and lets it load. The browser derives the real views; the base versions
// do nothing.
#pragma once

#include "layout/views/XView.h"
#include "webbase/text/String.h"

class _HtmlView;
class _TagBeh;

// Plug-in kinds of a MIME type.
constexpr int kPluginNone = 0;
constexpr int kPluginMediaPlayer = 3;
constexpr int kPluginRss = 11;

// The plug-in kind of a MIME type, without regard to case:
// "application/rss+xml" kPluginRss, "application/x-mplayer2"
// kPluginMediaPlayer, anything else (null included) kPluginNone.
int PluginCheckType(String* type);

class _PlugView : public _xView {
 public:
  _PlugView() = default;
  ~_PlugView() override = default;

  // Makes the view's window in the document's window at the corner
  // rectangle; 1 when made.
  virtual int createWindow(void* window, _HtmlView* view, long left, long top, long right, long bottom, void* port) {
    (void)window, (void)view, (void)left, (void)top, (void)right, (void)bottom, (void)port;
    return 0;
  }
  virtual void setActiveFocus(int how) { (void)how; }
  virtual void load(long xct, String& url) { (void)xct, (void)url; }
  virtual void load(long xct) { (void)xct; }
  // Takes what the view needs from the element.
  virtual void setAttribute(_TagBeh* element) { (void)element; }
  // The element's box changed size: the view's new corner rectangle inside it.
  virtual void updateWindow(int left, int top, int right, int bottom) { (void)left, (void)top, (void)right, (void)bottom; }
};
