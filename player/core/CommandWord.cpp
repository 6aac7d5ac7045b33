// The command word through which the applications steer the running job:
// the key functions write a code, the player's command loop reads and clears
// it. Apart from the player thread, so that an application that only steers
// the player links no more than this.
#include <cstdio>
#include <memory>
#include <mutex>

#include "player/core/PlayerControl.h"
#include "toolkit/core/Mutex.h"

namespace {

// The command word and its lock, which lives from command_init to
// command_uninit; the pointer itself is guarded so that a key function never
// takes a lock that is being deleted.
std::mutex g_commandGuard;
std::unique_ptr<_Mutex> g_commandMutex;
unsigned g_command = 0;

}  // namespace

void zelMPLAY_mono_command_init() {
  std::lock_guard<std::mutex> guard(g_commandGuard);
  if (g_commandMutex) return;
  g_command = 0;
  g_commandMutex = std::make_unique<_Mutex>();
}

void zelMPLAY_mono_command_uninit() {
  std::lock_guard<std::mutex> guard(g_commandGuard);
  g_commandMutex.reset();
}

void zel_SetCommand(int code) {
  std::lock_guard<std::mutex> guard(g_commandGuard);
  if (!g_commandMutex) return;
  _MutexHold hold(*g_commandMutex);
  g_command = static_cast<unsigned>(code);
}

unsigned zel_CheckCommand() {
  std::lock_guard<std::mutex> guard(g_commandGuard);
  if (!g_commandMutex) return 0;
  _MutexHold hold(*g_commandMutex);
  const unsigned code = g_command;
  if (code) {
    printf("\nzel_CheckCommand %d\n", code);
    g_command = 0;
  }
  return code;
}

void zelMPLAY_mono_pause() { zel_SetCommand(' '); }
void zelMPLAY_mono_FAST_FWD() { zel_SetCommand('+'); }
void zelMPLAY_mono_IFRAME_BWD() { zel_SetCommand('['); }
void zelMPLAY_mono_stop() { zel_SetCommand('q'); }
void zelMPLAY_mono_play() { zel_SetCommand('p'); }
void zelMPLAY_mono_volume_increase() { zel_SetCommand('V'); }
void zelMPLAY_mono_volume_decrease() { zel_SetCommand('v'); }
void zelMPLAY_mono_volume_mute() { zel_SetCommand('_'); }
void zelMPLAY_mono_channel_set(int n) { zel_SetCommand(0x8000 | n); }
void zelMPLAY_mono_command_clean() { zel_SetCommand(0); }
void zelMPLAY_mono_aspect_4x3() { zel_SetCommand('a'); }
void zelMPLAY_mono_aspect_16x9() { zel_SetCommand('A'); }
void zelMPLAY_mono_channel_up() { zel_SetCommand(';'); }
void zelMPLAY_mono_channel_down() { zel_SetCommand('k'); }
void zelMPLAY_mono_seek_pause() { zel_SetCommand('s'); }
void zelMPLAY_mono_reserved() { zel_SetCommand(']'); }
