// Test applications for the remote-control input and the widgets, started by
// the test applications' start (QJNBOX_TEST_APPS):
//   keys      its view takes the focus and prints each key message as
//             "testapp <i> keys msg <id> p1 <p1> p2 0x<p2>"
//   slowkeys  as keys, and a key-event handler that prints
//             "slow handler msg <id> p1 <p1>" and keeps the GUI thread busy 2 s
//   saver     on zelMSG_EXIT takes 500 ms, then runs "sync" (as a settings
//             save would) and prints "testapp <i> saver saved"
//   form      a visible view over the screen with a text field (id 1), a
//             button (2), a list box of 3 items (3) and a combo box of 3
//             items with selection 0 (4); the field has the focus and tab
//             moves it on. Prints each notification as
//             "testapp <i> form msg <id> p1 <p1>", the text of a
//             zelMSG_TEXTENTER as "testapp <i> form text [<text>]" (then
//             empties the field), and "testapp <i> form focus <id>"
//   broadcast its view, 240x200, with a list box of 3 items; sends a
//             down key to every pane (zelMsgPort_Send with view 0), prints
//             "testapp <i> broadcast sent", then prints its view's key
//             messages as keys does
// Each prints "testapp <i> <kind> ready" once it takes keys.
#pragma once
#include <string>

#include "toolkit/core/Message.h"

// Runs the application of `kind` until zelMSG_EXIT; false for another kind.
bool runInputTestApp(const std::string& kind, int index, zelHPORT port, zelHVIEW view);
