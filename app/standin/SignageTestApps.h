// Stand-ins for the box's applications that the control-server client talks
// to, started by the start-up stand-in (QJNBOX_TEST_APPS) until the real
// ones exist, and the real applications that exist already:
//   mangclient                the control-server client (no view, no name)
//   signage_sync_media_files  the media sync application, only when
//                             setting `auto_sync` is "1"
//   volume                    the OSD application "volume" (the player's
//                             volume bar, mute and play-state windows)
//   signage_player            registers as "signage_player"; prints each
//                             message as "testapp <i> signage_player msg
//                             <id> p1 <p1>"; on zelMSG_EXIT clears the
//                             client's run flag, as the signage player does
//                             when it ends
#pragma once
#include <string>

#include "toolkit/core/Message.h"

// The entry of a kind that is a real application rather than a test
// application with a view, or null.
zelAppEntry signageEntry(const std::string& kind);

// False for an application the settings leave off (the media sync without
// setting `auto_sync` "1").
bool signageAppWanted(const std::string& kind);

// The name a kind registers under, or "" for the kinds that take the test
// applications' "testapp<i>".
std::string signageAppName(const std::string& kind);

// Runs the application of `kind` until zelMSG_EXIT; false for another kind.
bool runSignageTestApp(const std::string& kind, int index, zelHPORT port);
