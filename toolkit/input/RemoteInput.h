// The remote-control input of a visible screen, as the GUI thread builds and
// ends it around the main loop.
#pragma once

class WinSys;

// The acceptor (which opens the device) and its handler, registered with the
// window system, which also closes and reopens the device on request.
void remoteInputStart(WinSys& winSys);
// Deletes both (after the main loop), then runs a reboot the power key asked
// for. Also to be called when the process ends early after the loop.
void remoteInputStop();
