#include "signage/control/MangClient.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/Clock.h"
#include "platform/CommandRunner.h"
#include "signage/control/ControlCommand.h"
#include "signage/control/ControlPauses.h"
#include "signage/control/LoginLine.h"
#include "signage/control/SaveTextCollector.h"
#include "signage/control/ServerConnection.h"
#include "signage/control/SettingsText.h"
#include "signage/control/StatTime.h"
#include "signage/messages/AppMessage.h"
#include "toolkit/core/Message.h"
#include "toolkit/device/Setup.h"
#include "toolkit/device/Socket.h"
#include "toolkit/input/RemoteControl.h"

std::atomic<int> g_nAdplay_MangClient_Loop{1};
std::atomic<int> g_nCommunitcation_Socket{-1};
std::atomic<int> g_iZelFlagGetNTP{0};

namespace {

using control::AfterText;
using control::Command;
using control::serverConnection;

// The pause before a reconnect doubles, up to this, while the server keeps
// closing connections on which it sent nothing.
constexpr int kReconnectPauseMaxMs = 60000;
constexpr int kCommandWaitMs = 5000;
// A server that does not answer a connect within this counts as down.
constexpr int kConnectTimeoutMs = 5000;
// How often a pause looks at the run flag.
constexpr int kFlagPollMs = 100;
constexpr int kReceiveChunk = 4096;
constexpr size_t kServerHostMax = 127;
constexpr size_t kServerPortMax = 5;
constexpr const char* kDefaultPort = "6001";

const char kSaveOk[] = "Update Setting Successfully";
const char kSaveFailed[] = "Failed to Update Setting";
const char kRetrOk[] = "RETR_OK";

void say(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}

bool running() { return g_nAdplay_MangClient_Loop.load() != 0; }

// Sleeps up to `ms`, less when the run flag is cleared meanwhile.
void pauseWhileRunning(int ms) {
  for (int waited = 0; waited < ms && running(); waited += kFlagPollMs) usleep(kFlagPollMs * 1000);
}

// No time set yet becomes "too late for the hardware clock".
void markClockMissed() {
  int unset = 0;
  g_iZelFlagGetNTP.compare_exchange_strong(unset, 2);
}

struct ServerAddress {
  std::string host;
  int port = 0;  // 0: not a usable port, every attempt fails
};

int portOf(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const long port = std::strtol(text.c_str(), nullptr, 10);
  return port >= 1 && port <= 65535 ? static_cast<int>(port) : 0;
}

ServerAddress serverAddressFromSettings() {
  ServerAddress a;
  a.host = control::settingValue("magm_server", kServerHostMax);
  std::string port = control::settingValue("magm_server_port", kServerPortMax);
  a.port = portOf(port.empty() ? kDefaultPort : port);
  return a;
}

// The identity of the first login, kept for every later one.
const control::LoginIdentity& keptIdentity() {
  static const control::LoginIdentity identity = control::identityFromSettings();
  return identity;
}

std::string lineWithNul(const control::LoginIdentity& identity,
                        const control::BoxAddress& address) {
  std::string line = control::buildLoginLine(identity, address.macId, address.ip);
  line.push_back('\0');
  return line;
}

bool connectAndLogIn(const ServerAddress& address, bool firstConnection) {
  for (;;) {
    if (qjSendMACIP(address.host.c_str(), address.port) == 1) return true;
    if (!running()) return false;
    if (firstConnection) markClockMissed();
    pauseWhileRunning(control::controlPauseMs());
    if (!running()) return false;
  }
}

// Reconnects after `pauseMs`, as after a failed connect: a server that
// accepts and closes at once must not be called again at once, over and
// over.
void reconnect(const ServerAddress& address, int pauseMs) {
  say("Start to Re-connect QJserver...");
  serverConnection().close();
  pauseWhileRunning(pauseMs);
  if (running() && connectAndLogIn(address, false)) say("Already Re-connect QJserver...");
}

enum class Wait { kData, kQuiet, kStopped };

// Waits up to 5 s for a command, looking at the run flag meanwhile.
Wait waitForCommand(int fd) {
  const uint64_t deadline = platform::monotonicMs() + kCommandWaitMs;
  while (running()) {
    const uint64_t now = platform::monotonicMs();
    if (now >= deadline) return Wait::kQuiet;
    const int slice = static_cast<int>(std::min<uint64_t>(deadline - now, kFlagPollMs));
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, slice);
    if (ready > 0) return Wait::kData;
    if (ready < 0 && errno != EINTR) {
      usleep(slice * 1000);  // a failed wait counts as a quiet one
    }
  }
  return Wait::kStopped;
}

bool stepClock(const std::string& argument) {
  const auto when = control::parseStatTime(argument);
  if (!when) {
    say("STAT time not understood: the clock is left as it is");
    return false;
  }
  platform::setWallTime(*when);
  // Read back through the box's clock: what every later reading will see.
  char text[32];
  const time_t now = platform::wallTime();
  std::printf("%s", ctime_r(&now, text));
  std::fflush(stdout);
  return true;
}

void handleStat(const std::string& argument) {
  if (stepClock(argument)) {
    int unset = 0;
    if (g_iZelFlagGetNTP.compare_exchange_strong(unset, 1)) platform::runCommand("hwclock -w");
  }
  qjReplyMACIP();
}

// Answers a settings save and reloads the settings, whatever the outcome;
// a text cut short by the server is refused and changes nothing.
void saveSettings(const std::string& text, control::Collected collected) {
  if (text.empty()) return;
  if (collected == control::Collected::kCut) {
    say("settings text cut short by the server: not saved");
    serverConnection().send(kSaveFailed);
    return;
  }
  if (collected == control::Collected::kUnfinished) {
    say("settings text unfinished when the server paused: not saved");
    serverConnection().send(kSaveFailed);
    return;
  }
  bool saved = false;
  if (collected == control::Collected::kWhole && control::isSavableSettingsText(text)) {
    say("call fwrite");
    saved = zelSetup_WriteFileText(text.data(), text.size()) == 1;
  }
  serverConnection().send(saved ? kSaveOk : kSaveFailed);
  zelSetup_ReadFile();
}

void reboot() {
  say("stop all player");
  sendAppMessage("signage_player", zelMSG_EXIT, 0, 0, 0, 0);
  sleep(1);
  say("call reboot");
  // As the power key does: every application ends, then "reboot" runs once
  // the main loop is over.
  ir_requestReboot();
  g_nAdplay_MangClient_Loop = 0;
}

// `lineGoesOn`: the block goes on with a line a pause cut, so it is text
// whatever it begins with.
void handleMessage(std::string block, control::Collected collected, bool lineGoesOn = false) {
  const size_t received = block.size();
  block.resize(std::strlen(block.c_str()));  // handled up to its first NUL
  const control::Received r = lineGoesOn ? control::Received{} : control::recogniseCommand(block);
  // The words only: a settings text holds the box's passwords.
  std::printf("\n(%04zu) received command from QjServer is %s\n\n", received,
              control::commandWord(r.command));
  std::fflush(stdout);
  switch (r.command) {
    case Command::kStat: handleStat(r.argument); break;
    case Command::kQuery: qjQuery(); break;
    case Command::kSaveSetting: saveSettings(r.argument, collected); break;
    case Command::kRetr: sendAppMessage("signage_sync_media_files", SYNC_START_NOTIFY, 0, 0, 0, 0); break;
    case Command::kRest: reboot(); break;
    case Command::kQuit: g_nAdplay_MangClient_Loop = 0; break;
    case Command::kReload:
    case Command::kUnknown: break;
  }
}

// The server paused or closed after what came.
bool nothingMoreCame(control::Collected collected) {
  return collected == control::Collected::kWhole || collected == control::Collected::kClosed;
}

// A settings text that no NUL ended, once nothing more comes, must carry
// every row the box holds and end on a whole line; anything else is
// answered as it stands.
control::Collected checkedText(const std::string& block, bool endedByNul, control::Collected collected) {
  using control::Collected;
  if (!nothingMoreCame(collected) || endedByNul || !control::beginsSaveSetting(block)) return collected;
  if (control::settingsTextMayEndHere(control::recogniseCommand(block).argument)) return Collected::kWhole;
  return collected == Collected::kClosed ? Collected::kCut : Collected::kUnfinished;
}

// Handles the next message of `pending` (bytes received, not yet handled)
// once its end is there; false when more must come first. A text that only
// the server's pause ends is read on until that pause: a settings text until
// its rest has stopped coming for the whole rest window, since rows the box
// does not hold yet may still follow. A NUL, or a line that is a command,
// ends either at once; that command is then the next message. A text that
// grows too long is refused at once and its rest dropped up to its end.
// `*after` tells whether the bytes may be the rest of a text a pause ended
// and begin one of its lines: a bare command word there ("REST" of
// "RESTART_AT=") is held until what follows it tells (its line end, a NUL,
// a command, the server's close: `tellHeld`), however long the server
// pauses, since a row's name may go on after any pause.
bool handleNext(int fd, std::string* pending, AfterText* after) {
  *after = control::afterSeparators(*pending, *after);
  control::dropSeparators(pending);
  if (pending->empty()) return false;
  // The rest of a line a pause cut is text up to its line end, whatever
  // word it begins with ("MY_|QUIT|=1").
  const AfterText begunAfter = *after;
  const bool goesOn = begunAfter == AfterText::kMidLine;
  const control::Framed framed =
      goesOn ? control::Framed{control::MessageEnd::kAtPause, pending->size()} : control::frameCommand(*pending);
  if (framed.end == control::MessageEnd::kNeedMore) return false;
  if (framed.end == control::MessageEnd::kBareWord && *after == AfterText::kLineStart) return false;
  if (framed.end != control::MessageEnd::kAtPause) {
    std::string block = pending->substr(0, framed.length);
    pending->erase(0, framed.length);
    *after = AfterText::kNone;
    handleMessage(std::move(block), control::Collected::kWhole);
    return true;
  }
  std::string block;
  block.swap(*pending);
  const bool save = !goesOn && control::beginsSaveSetting(block);
  const int quietMs = save ? control::controlPauseMs() : control::kSavePauseMs;
  const auto stop = [] { return !running(); };
  // An unknown text's first line is text up to its line end: no command
  // begins it ("xQUIT" is no QUIT).
  control::TextEndScan scan(save ? control::kSaveTextStart : 0, !save);
  size_t end = std::string::npos;
  control::Collected collected =
      control::collectSaveText(fd, &block, quietMs, control::kSaveTextMax, &scan, &end, stop);
  const bool tooLong = collected == control::Collected::kTooLong;
  if (tooLong) {
    // Refused before its rest has come; the rest is no command.
    handleMessage(block, collected, goesOn);
    if (end == std::string::npos) collected = control::skipTextRest(fd, &block, quietMs, &scan, &end, stop);
  }
  // The client is ending: nothing of a text it was reading is handled.
  if (!running()) return true;
  // Nothing more came: a last line that is a command word is that command,
  // once what follows it tells that no more of its line comes.
  const bool paused = end == std::string::npos && collected == control::Collected::kWhole;
  if (end == std::string::npos && nothingMoreCame(collected)) end = scan.atPause();
  const bool wordLeft = paused && end != std::string::npos;
  const bool endedByNul = end != std::string::npos && block[end] == '\0';
  if (end != std::string::npos) {
    pending->assign(block, end, std::string::npos);
    block.resize(end);
  }
  *after = paused ? control::afterPausedText(block, save, begunAfter, tooLong, wordLeft) : AfterText::kNone;
  if (tooLong) return true;
  collected = checkedText(block, endedByNul, collected);
  handleMessage(std::move(block), collected, goesOn);
  return true;
}

// Where the bytes that came after a held message start begin in `pending`:
// the held message (a command word, or the start of one, that ran to the
// end of what had come) is decided by them (`control::tellHeldWord`).
struct Stream {
  std::string pending;      // received, not handled yet
  AfterText after = AfterText::kNone;  // `handleNext`'s
  size_t heldEnd = std::string::npos;
};

// Decides the held message once the bytes after it tell what it is; its
// bytes then are a message of their own (handled as they stand) or read on
// with what followed.
void tellHeld(Stream* s, bool ended) {
  if (s->heldEnd == std::string::npos) return;
  const control::HeldWord told = control::tellHeldWord(s->pending.substr(s->heldEnd), ended);
  if (told == control::HeldWord::kUntold) return;
  if (told == control::HeldWord::kOwn) {
    std::string held = s->pending.substr(0, s->heldEnd);
    s->pending.erase(0, s->heldEnd);
    s->after = AfterText::kNone;
    handleMessage(std::move(held), control::Collected::kWhole);
  }
  s->heldEnd = std::string::npos;
}

// Nothing more comes for what is pending (the server closed, or paused
// where no row can be cut): each message in it is handled as its end shows.
void handleEnded(int fd, Stream* s) {
  tellHeld(s, true);
  s->after = AfterText::kNone;
  if (!s->pending.empty()) {
    s->pending.push_back('\0');
    while (running() && handleNext(fd, &s->pending, &s->after)) {
    }
  }
  s->pending.clear();
}

// The connection is read as a byte stream: commands are cut out of what
// arrived by their own ends, not by how the bytes were split into segments.
void serveCommands(const ServerAddress& address) {
  Stream s;
  char buf[kReceiveChunk];
  const int firstPauseMs = control::controlPauseMs();
  int reconnectPauseMs = firstPauseMs;
  bool served = false;  // the server sent something on this connection
  while (running()) {
    const int fd = serverConnection().fd();
    // Nothing is read on past a held message before it is told.
    if (s.heldEnd == std::string::npos && handleNext(fd, &s.pending, &s.after)) continue;
    const Wait w = waitForCommand(fd);
    if (w == Wait::kStopped) break;
    if (w == Wait::kQuiet) {
      if (s.pending.empty()) {
        markClockMissed();
      } else if (s.after != AfterText::kLineStart ||
                 control::lineAtStart(s.pending) == control::LineStart::kCommand) {
        // The rest of a begun command never came: handled as it stands.
        handleEnded(fd, &s);
      }
      // Else a command word after a text a pause ended: a row's name may
      // go on after any pause, so only what follows it tells.
      continue;
    }
    const int got = zelTCP_read(fd, buf, kReceiveChunk, 0);
    if (got < 0) continue;
    if (got == 0) {
      // What was held is told by the close.
      handleEnded(fd, &s);
      s.heldEnd = std::string::npos;
      if (!running()) break;
      if (served) reconnectPauseMs = firstPauseMs;
      reconnect(address, reconnectPauseMs);
      reconnectPauseMs = std::min(reconnectPauseMs * 2, kReconnectPauseMaxMs);
      served = false;
      continue;
    }
    served = true;
    // Bytes were held undecided: what comes now tells them.
    if (!s.pending.empty() && s.heldEnd == std::string::npos) s.heldEnd = s.pending.size();
    s.pending.append(buf, static_cast<size_t>(got));
    tellHeld(&s, false);
  }
}

}  // namespace

int qjSendMACIP(const char* host, int port) {
  const control::LoginIdentity& identity = keptIdentity();
  unsigned char addr[4];
  if (!host || port < 1 || port > 65535 || zelName2ip(addr, host) != 1) return -1;
  char dotted[16];
  zelIP2str(dotted, addr);
  const int fd = zelTCP_openWithin(dotted, port, kConnectTimeoutMs, nullptr);
  if (fd < 0) return -1;
  serverConnection().attach(fd);
  if (serverConnection().send(lineWithNul(identity, control::currentBoxAddress())) != 1) {
    serverConnection().close();
    return -1;
  }
  return 1;
}

int qjReplyMACIP() {
  const control::LoginIdentity identity = control::identityFromSettings();
  const control::BoxAddress address = control::currentBoxAddress();
  std::printf("%s \n", control::maskedLoginLine(identity, address.macId, address.ip).c_str());
  std::fflush(stdout);
  return serverConnection().send(lineWithNul(identity, address));
}

int qjQuery() {
  const auto text = control::readSettingsFile();
  if (!text) return 0;
  serverConnection().send(control::queryAnswer(*text));
  return 1;
}

int qjSaveSetting(const char* text) {
  saveSettings(text ? text : "", control::Collected::kWhole);
  return 1;
}

int adplay_qjReplyRetrOK() {
  if (serverConnection().send(std::string(kRetrOk, sizeof kRetrOk)) != 1) return -1;
  say("Successfully send data to the server: RETR_OK ");
  return 1;
}

int mangclient() {
  const ServerAddress address = serverAddressFromSettings();
  if (running()) {
    say("Stat to connect QJserver...");
    if (connectAndLogIn(address, true) && running()) say("Already connect QJserver...");
    serveCommands(address);
    serverConnection().close();
    say("mangclient thread stop");
  }
  g_iZelFlagGetNTP = 3;
  return 3;
}
