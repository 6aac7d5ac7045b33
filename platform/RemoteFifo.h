// The remote control's infrared receiver on this machine: the FIFO
// $QJNBOX_ROOT/dev/input/remote, one event per line, fed into a real DirectFB
// event buffer as DFBInputEvents. The buffer is made with CreateEventBuffer
// because DirectFB's input buffers drop posted input events and the dummy
// system has no input device; the box reads it with DirectFB's own
// WaitForEventWithTimeout, HasEvent and GetEvent.
//
// Line forms (numbers in hexadecimal with 0x, or decimal):
//   sym 0xF00F              a key symbol
//   id 0xF66B               a key id (front-panel keys)
//   id 0xF66B sym 0xF052    both
//   OK, MENU, POWER, 0..9   a DirectFB key symbol name (any case)
//   release <key>           a key release
//   button                  a button press
// A line longer than 4096 bytes names no event and is dropped whole.
//
// A person presses keys one at a time while the box waits for one. So the
// layer queues what arrives and hands one event to the buffer only when the
// reader waits for a key (any wait longer than kDrainWaitMs: up to a second,
// or until its next timer is due), never on its 1 ms drain waits; a key that
// comes as a key wait ends is kept for the next one. In raw mode (QJNBOX_REMOTE_RAW=1, or setRemoteRawMode) every event
// goes into the buffer as soon as it arrives, as a burst of keys would.
#pragma once
#include <string>
#include <vector>

#include "platform/DirectFb.h"

namespace platform {

inline constexpr const char* kRemoteFifo = "/dev/input/remote";
// The longest wait that is a drain (a look at what is already there).
inline constexpr unsigned kDrainWaitMs = 1;

// Fills `event` from one line; false for a line that names no event.
bool parseRemoteLine(const std::string& line, DFBInputEvent* event);

// The key names a line may give (DirectFB's, e.g. "OK", "VOLUME_UP").
std::vector<std::string> remoteKeyNames();

// Creates the remote's event buffer on `dfb` and starts feeding it from the
// FIFO (made when missing). Releasing the buffer stops the feed.
DFBResult createRemoteEventBuffer(IDirectFB* dfb, IDirectFBEventBuffer** buffer);

// For tests: raw mode for buffers created from now on; unset = environment.
void setRemoteRawMode(bool raw);

// For tests: how many FIFO lines the feed has taken (queued or posted), so a
// test can wait until what it wrote has arrived instead of sleeping.
unsigned long remoteLinesTaken();

}  // namespace platform
