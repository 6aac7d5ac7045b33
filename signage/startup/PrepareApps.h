// The start-up of the box's applications. The toolkit calls
// zelShell_PrepareApps (toolkit/UpperServices.h) once before its main loop.
#pragma once

// Registers and starts the box's own applications in their order (the
// network loader, the control-server client, the signage player, the browser
// unless `boot_program` begins with "3", the media sync when `auto_sync`
// begins with "1", the "volume" application) and returns the last start's
// result.
int zelShell_PrepareBoxApps();

// With the environment variable QJNBOX_TEST_APPS set, zelShell_PrepareApps
// hands its text to this starter instead of starting the box's own
// applications. The executable installs it before the window system starts;
// without one the variable is ignored.
using TestAppsStarter = int (*)(const char* list);
void zelShell_SetTestAppsStarter(TestAppsStarter starter);

// The browser's entry, registered under "QTW" for start on demand.
void QTW();
