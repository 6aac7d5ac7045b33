// What the page model calls up into the browser: notifications to a view's
// window, the current page-load transaction and the script bridge, declared
// here and defined by the browser (tests link a recording double and the
// program a stand-in until the browser exists); and the document view's
// geometry, window and paint port, read from the view (tree/HtmlView.h).
#pragma once

#include <cstdint>

#include "toolkit/core/Geometry.h"

class _HtmlView;
class PaintPort;

// Notification ids posted to a view's window.
enum : long {
  BROWSER_COMMAND_NOTIFY = 10010,
  BROWSER_LOADIMAGE_NOTIFY = 10018,
  BROWSER_RELAYOUT_NOTIFY = 10019,
  // A script changed an element's style: laid out and painted at once.
  BROWSER_RESTYLE_NOTIFY = 10020,
};

// Posts {handle, id, p1..p4} to a view's window; nothing for a null handle.
void sendNotifyMessage(void* handle, long id, long p1, long p2, long p3, long p4);
// Posts a page's own notice {handle, id, p1} that a script may cause on
// every call of a loop: one waits per window and id (a later one takes its
// p1), and it is never dropped for room. Nothing for a null handle.
void postPageNotice(void* handle, long id, long p1);
// The browser window's current page-load transaction id.
long getXctID();
// Compiles and runs text in a script context: 1 on success, else 0.
int zel_jsProcess(void* context, const char* text, long length);
// Releases the page-script object of an element.
void brjs_removeDocElementObject(void* handle);

// The view's rectangle (inclusive corners): its height is the layout states'
// view height.
zelRect htmlViewRect(const _HtmlView* view);
// The shown part of the page, in page coordinates.
zelRect htmlViewPageRect(const _HtmlView* view);
// The view's window: parent of native controls, target of notifications.
void* htmlViewWindow(const _HtmlView* view);
// The off-screen page.
PaintPort* htmlViewPaintPort(const _HtmlView* view);

// Window handle of the application that invoked the browser; 0 until one did.
extern intptr_t g_nBrowserINVOKE_NOTIFY_AP;
// Modal message box in rect; kind 0 has one button (default "OK"). The
// button pressed.
int brMessageDlg(zelRect rect, const char* title, const char* text, int kind, char* first, char* second);
// The firmware update: confirmation, download with progress.
int Update();
// The running browser window: its view handle, its shown flag, and the
// panel of its toolbar manager (0 while there is none), which takes the
// browser commands.
intptr_t browserWinView();
void browserWinSetShown(int shown);
intptr_t browserToolbarPanel();
// A modal box or screen (the address dialog, a message box, the update
// screen) is up in front of the pages: they leave the input focus alone.
bool browserViewsInBackground();
// Takes the browser back to the previous page (BROWSER_COMMAND_NOTIFY with
// p1 -1, p2 3 to the toolbar panel); nothing without a toolbar panel.
void browserGoBack();

class _PlugView;
// A new plug-in view of the kind (3 media player, 11 RSS; null for any
// other kind, or when the browser makes none). The caller owns it.
_PlugView* createPlugin(int kind);
// A new empty document view for an inline frame, owned by the caller; null
// when the browser makes none.
_HtmlView* newHtmlView();
