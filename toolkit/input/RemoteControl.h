// Remote-control input: the protocol device, the remote's DirectFB event
// buffer, reading one key at a time, and turning scan codes into window-system
// key messages (with multi-tap letters on the digit keys and the power key).
// Everything here runs on the GUI thread.
#pragma once
#include <cstdint>

// Selects the remote's protocol on "/dev/input/protocol" and opens the event
// buffer; ends the process with status 1 when the device cannot be opened.
// Returns -1 (the device is not kept open).
int ir_open(void* arg);
void ir_close();
// The remote's event buffer on `pgfx_dfb`, replacing (and releasing) the one
// made before. 0, or -1 when it cannot be made.
int nxp_ir_open();
// Waits about one second for a key; its scan code, or 0.
int nxp_ir_read();
// Waits at most `waitMs` (2 to 1000) for a key; its scan code, or 0. What
// was queued before the wait is dropped only when the read before took an
// event (keys pressed while that one was handled: auto-repeat, bursts); after
// a read that found nothing the GUI thread only fired timers, and a key
// pressed meanwhile is read.
int nxp_ir_readWithin(int waitMs);
// From any thread: the key wait in progress ends at once with no key (0), or,
// when none is in progress, the next one does.
void ir_wake();
// nxp_ir_readWithin(timeout), with a "key %d" line for a key.
int ir_read(int timeout);
// 1 when the scan code was handled, else 0.
int ir_handler(int scanCode);
// When ir_handler was last given a key (milliseconds of the monotonic
// clock; 0 before the first). From any thread.
uint64_t ir_lastKeyMs();
// Hands Event(msg, p1, p2, 0, 0) to the window system's key-event handler.
void ir_sendMessage(int msg, int p1, int p2);

// The power key asks for a reboot; it runs once the main loop has ended, so
// that the shut-down (and any settings save in it) is never cut short.
bool ir_rebootPending();
// Asks for that reboot and the shut-down before it (zelShell_Exit), as the
// power key does; anything that reboots the box goes this way.
void ir_requestReboot();
// Runs "reboot" through the command runner when it was asked for.
void ir_runPendingReboot();

namespace remote {
// ir_handler at a given time (milliseconds of the monotonic clock).
int handleScanCode(int scanCode, uint32_t nowMs);
// Forgets the multi-tap state and a pending reboot, and releases the buffer.
void resetForTest();
}  // namespace remote
