// Messages between the window system and the applications: the record an
// application takes from its port, the window-system message ids, and the
// flat functions of message ports, timers, the application shell and worker
// threads.
//
// Handles of the flat interface are object pointers carried as pointer-sized
// integers (a view handle is a `Pane*`, a port handle a `RemoteDepute*`, a
// thread handle a `ThreadItem*`), so they fit the message words unchanged.
#pragma once
#include <cstdint>

typedef intptr_t zelHVIEW;    // view, panel or widget (a live Pane*), 0 = none
typedef intptr_t zelHPORT;    // message port (RemoteDepute*)
typedef intptr_t zelHTHREAD;  // worker thread (ThreadItem*)

// An application's message: what zelMsgPort_Get fills in and what
// zelMsgPort_Send posts (the sender leaves `user` alone). Words that may
// carry a pointer or handle are pointer-sized. A pointer carried in p1..p4
// belongs to the receiver, which frees it.
struct tagMessage {
  zelHVIEW view;  // target pane; 0 in a posted message means every live pane
  int id;         // message id (zelMSG_*)
  intptr_t p1;
  intptr_t p2;
  intptr_t p3;
  intptr_t p4;
  intptr_t user;  // user value of the target view, filled on receipt only
};

// Window-system message ids. Parameters a message does not use are 0.
constexpr int zelMSG_PENDOWN = 1000;      // x, y, button
constexpr int zelMSG_PENUP = 1001;        // x, y, button
constexpr int zelMSG_PENMOVE = 1002;      // x, y, button
constexpr int zelMSG_KEY = 1005;          // key code, second code
constexpr int zelMSG_CREATE = 1006;
constexpr int zelMSG_PAINT = 1008;        // left, top, right, bottom (screen)
constexpr int zelMSG_SETFOCUS = 1009;
constexpr int zelMSG_KILLFOCUS = 1010;
constexpr int zelMSG_TIMER = 1011;        // timer slot
constexpr int zelMSG_ACTIVATE = 1012;
constexpr int zelMSG_GOTFOCUS = 1013;     // widget id, widget handle
constexpr int zelMSG_LOSTFOCUS = 1014;    // widget id, widget handle
constexpr int zelMSG_INSERTTEXT = 1015;   // pointer to text, second value
constexpr int zelMSG_THREADEND = 1016;    // thread handle
constexpr int zelMSG_SCREENSIZE = 1017;
constexpr int zelMSG_KEYCTRL = 1150;      // key code, scan code, widget id, widget handle
constexpr int zelMSG_KEYSHIFT = 1151;     // as zelMSG_KEYCTRL
constexpr int zelMSG_KEYOTHER = 1152;     // as zelMSG_KEYCTRL
constexpr int zelMSG_CLICKED = 1200;      // widget id
constexpr int zelMSG_SCROLL = 1201;       // widget id, pressed flag
constexpr int zelMSG_COMBOPENUP = 1202;   // widget id (and so on to 1211)
constexpr int zelMSG_COMBOSETSEL = 1203;
constexpr int zelMSG_COMBOCAPTURE = 1204;
constexpr int zelMSG_COMBOSELCHANGE = 1205;
constexpr int zelMSG_LISTTOGGLE = 1206;
constexpr int zelMSG_LISTAGAIN = 1207;
constexpr int zelMSG_CAPTIONDOWN = 1208;
constexpr int zelMSG_CAPTIONUP = 1209;
constexpr int zelMSG_TEXTENTER = 1210;
constexpr int zelMSG_TEXTPENUP = 1211;
constexpr int zelMSG_EXIT = 1216;
constexpr int zelMSG_PRESSED = 1217;      // widget id

// Message ports. One per application thread; only that thread takes messages.
// The arguments of zelMsgPort_Create are not used.
zelHPORT zelMsgPort_Create(intptr_t = 0, intptr_t = 0, intptr_t = 0, intptr_t = 0);
void zelMsgPort_Destroy(zelHPORT port);
// Blocks until a message is queued; ordinary messages come before paint and
// timer messages. After a queued timer was released the record can read
// handle 0 and id 0: ignore it.
void zelMsgPort_Get(zelHPORT port, tagMessage* msg);
// Posts {view, id, p1..p4} into the port of the view's application (a widget
// acts on it at once); view 0 delivers to every live pane. A dead view or a
// full queue drops the message without notice.
void zelMsgPort_Send(const tagMessage* msg);
// Posts a page's own message to one view (a load result, a script's
// navigation or notice): it never loses its place to a full queue, and an
// exit message may be taken ahead of it. With `keep` 1 or more at most that
// many of that view and id wait: beyond, the newest waiting one takes the
// new values in place; with 0 every one waits. 1: queued (what it carries is
// the receiver's); 2: merged, the values it replaced are in *replaced and
// are the sender's again; 0: not delivered (dead view, view 0, or no memory
// for the queue to grow), what it carries is still the sender's. A message
// a page script may post on every call of a loop merges (keep 1 or more).
int zelMsgPort_SendMerged(const tagMessage* msg, int keep, tagMessage* replaced);
// 1 and the oldest message (taken when remove is 1), or 0 when none waits.
int zelMsgPort_Peek(zelHPORT port, tagMessage* msg, int remove);
void zelMsgPort_Remove(zelHPORT port, const tagMessage* msg);

// Timers: 16 slots for all panes, periods in 10 ms ticks; zelMSG_TIMER with
// the slot in p1 goes to the view's port when due. Fired by the GUI thread
// only after a pass of its main loop that delivered no key. Defined with the
// other view functions.
int zelView_GetTimer(zelHVIEW view, int ticks);   // slot, -1 all taken, 0 dead view
void zelView_ReleaseTimer(zelHVIEW view, int id); // id -1: every timer of the view

// The application shell. An application is a function run on a thread of its
// own; it registers its view and name with zelShell_RegApp from that thread.
typedef void (*zelAppEntry)();
int zelShell_AutoStart(zelAppEntry entry, int left, int top, int right, int bottom);
int zelShell_ManualStartWithName(zelAppEntry entry, int left, int top, int right, int bottom,
                                 const char* name);
int zelShell_ManualStart(zelAppEntry entry, int left, int top, int right, int bottom);
void zelShell_WakeUpApp(long id);
void zelShell_WakeUpAppbyName(const char* name);
int zelShell_GetApId(const char* name);           // -1 when no entry has the name
zelHVIEW zelShell_GetApHandle(long id);           // 0 when none registered
// The view of the application registered under name; one that has none yet
// is woken and its view polled for 101 times 3 ms apart. 0 when no
// application has the name or its view did not appear. Any thread.
zelHVIEW zelShell_WaitApHandle(const char* name);
int zelShell_RegApp(zelHVIEW view, const char* name);  // id, 0 off an application thread
void zelShell_Exit();
void zelShell_Nop();

// Worker threads. When the function returns, zelMSG_THREADEND with the handle
// in p1 goes to `view` (none for 0); the owner then calls zelThread_Release
// until it returns 1. The stack size is not used.
typedef int (*zelThreadFunc)(void* arg);
zelHTHREAD zelThread_Create(zelHVIEW view, zelThreadFunc fn, int stackSize, void* arg);
int zelThread_GetStatus(zelHTHREAD thread);  // 0 created, 2 running, 1 returned, 3 released
int zelThread_GetResult(zelHTHREAD thread);
int zelThread_Release(zelHTHREAD thread);    // 0 while the function runs, else 1
int zelThread_Reserved0(zelHTHREAD thread);
int zelThread_Reserved1();
