// Messages between the box's applications: to a view (sendNotifyMessage) or
// to an application known only by its registered name (sendAppMessage),
// which also starts a registered application that has not run yet.
//
// The record posted is the six words {view, message, p1, p2, p3, p4} of the
// toolkit's tagMessage. A pointer carried in p1..p4 belongs to the receiver
// once sendAppMessage returns 1; on 0 the sender still owns it.
#pragma once
#include "toolkit/core/Message.h"

// Message ids the applications send each other.
inline constexpr long SYNC_START_NOTIFY = 10003;  // media sync: run once now (p1..p4 0)
inline constexpr long SYNC_DONE_NOTIFY = 10004;   // to the player: updates queued (p1..p4 0)
// To "QTW": p1 a heap copy of a URL text the browser frees, p2 -1 (no
// history entry), p3 1 show, p4 1 focus.
inline constexpr long BROWSER_LINK_NOTIFY = 20008;
// To "QTW": p1 the window that hands over control.
inline constexpr long BROWSER_INVOKE_NOTIFY = 20010;
// From "QTW" to that window: the browser gave control back.
inline constexpr long BROWSER_RETURN_NOTIFY = 20005;

// Posts the record to `view`; nothing for a null view.
void sendNotifyMessage(zelHVIEW view, long message, long p1, long p2, long p3, long p4);

// 1 when the record was handed to the view the application registered under
// `name` (a full queue that drops it still counts as sent); 0 when no
// application has that name or its view did not appear within 101 polls
// 3 ms apart. May be called from any thread.
int sendAppMessage(const char* name, long message, long p1, long p2, long p3, long p4);
