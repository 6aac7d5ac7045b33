// Upward calls of the frame tree into the browser: the page a view shows,
// the view's stop, picture and layout commands, and the browser window's
// list of frame views. Defined by the browser; tests link a recorder.
#pragma once

#include "toolkit/core/Message.h"

class _HtmlView;
class _HTMLPage;
struct _FrameInfo;

// The page the view shows; null when none.
_HTMLPage* frameViewPage(_HtmlView* view);
// Stops the view's loads (with its frames' when it shows a frameset page).
void frameViewStop(_HtmlView* view);
void frameViewLoadImage(_HtmlView* view, long xct);
void frameViewReLayout(_HtmlView* view);
// The browser window's list of frame views (focus steps among frames).
void frameBrowserAddFrame(_FrameInfo* node);
void frameBrowserRemoveFrame(zelHVIEW handle);
