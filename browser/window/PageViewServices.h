// What the browser window asks of its page view beyond the page model's
// view: made by the document view's code (the program links a stand-in
// until it exists, the tests a recorder).
#pragma once

#include "layout/tree/HtmlView.h"
#include "toolkit/core/Message.h"
#include "webbase/text/String.h"

// A new, not yet created, main page view; the caller owns it.
_HtmlView* newMainHtmlView();
// An allocation failed while the browser handled a message for something
// other than a page view: the view's page ends (endPageOutOfMemory).
void htmlViewEndPageOutOfMemory(_HtmlView* view);
// Ends the view's loads and timers.
void htmlViewStopGO(_HtmlView* view);
// The view's page goes with everything it holds; an empty page of the
// transaction xct takes its place.
void htmlViewDropPage(_HtmlView* view, long xct);
// 1 while the view holds a frameset.
int htmlViewHasFrame(_HtmlView* view);
// 1 while the view's page shows a focus stop (a link, a control), at least
// in part.
int htmlViewShowsFocusStop(_HtmlView* view);
// The window of the frame named `name` in the view's frameset; 0 for none.
zelHVIEW htmlViewTargetHandle(_HtmlView* view, const String& name);
// Loads url into the frame named target; the load's result.
long htmlViewLinkTarget(_HtmlView* view, long xct, const String& target, const String& url);
// A new array with the URL of the focused link; null without one.
char* htmlViewFocusURL(_HtmlView* view);
// The address and the title of the page shown.
String htmlViewURL(_HtmlView* view);
String htmlViewTitle(_HtmlView* view);
// Frees the request record a BROWSR_LOADIMG_NOTIFY carries.
void htmlViewReleaseImageRequest(void* request);
