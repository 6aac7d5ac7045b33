// The GUI thread: builds the window system, starts the applications, runs
// the main loop until the shell has shut them down, and tears it all down.
#pragma once

void* winStart(void* = nullptr);
