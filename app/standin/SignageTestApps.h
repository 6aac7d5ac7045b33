// Stand-ins for the box's applications that the control-server client talks
// to, started by the start-up stand-in (QJNBOX_TEST_APPS) until the real
// ones exist, and the client itself:
//   mangclient                the control-server client (no view, no name)
//   signage_player            registers as "signage_player"; prints each
//                             message as "testapp <i> signage_player msg
//                             <id> p1 <p1>"; on zelMSG_EXIT clears the
//                             client's run flag, as the signage player does
//                             when it ends
//   signage_sync_media_files  registers under that name; prints each
//                             message likewise and answers SYNC_START_NOTIFY
//                             as the media sync does at the end of a run the
//                             server asked for: adplay_qjReplyRetrOK, printed
//                             as "testapp <i> signage_sync_media_files
//                             replied <result>"
#pragma once
#include <string>

#include "toolkit/core/Message.h"

// The entry of a kind that is not a test application with a view (the
// control-server client), or null.
zelAppEntry signageEntry(const std::string& kind);

// The name a kind registers under, or "" for the kinds that take the test
// applications' "testapp<i>".
std::string signageAppName(const std::string& kind);

// Runs the application of `kind` until zelMSG_EXIT; false for another kind.
bool runSignageTestApp(const std::string& kind, int index, zelHPORT port);
