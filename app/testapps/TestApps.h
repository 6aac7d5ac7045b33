// The test applications of the system tests (QJNBOX_TEST_APPS); the list's
// grammar is at the top of TestApps.cpp.
#pragma once

// Starts the applications of the list in its order; the result of the last
// start.
int startTestApps(const char* list);

// True when the list holds "box": the box's own signage player then owns
// the media player, and the job driver neither starts nor ends it.
bool boxOwnsPlayer();
