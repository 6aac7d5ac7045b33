// The job driver: a test application (QJNBOX_TEST_APPS kind "jobs") that
// starts the player, reads jobs, channel tables and command words from the
// FIFO $QJNBOX_ROOT/tmp/qjnbox-jobs, one line each, hands them to the
// player, and prints every ZELMPLAY_PLAY_MESSAGE it receives. The grammar
// is in app/README.md.
#pragma once
#include <string>

#include "toolkit/core/Message.h"

// Runs the application of `kind` until zelMSG_EXIT; false for another kind.
// When the box's own signage player owns the media player (`boxPlayer`), the
// driver leaves its start and its end to it.
bool runJobTestApp(const std::string& kind, int index, zelHPORT port, zelHVIEW view, bool boxPlayer);
