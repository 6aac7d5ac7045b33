#include "signage/control/MangClient.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/Clock.h"
#include "platform/CommandRunner.h"
#include "signage/control/CommandStream.h"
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

using control::Command;
using control::serverConnection;

// The pause before a reconnect doubles, up to this, while the server keeps
// closing connections on which it sent nothing.
constexpr int kReconnectPauseMaxMs = 60000;
// A server that does not answer a connect within this counts as down.
constexpr int kConnectTimeoutMs = 5000;
// How often a pause looks at the run flag.
constexpr int kFlagPollMs = 100;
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
void handleMessage(std::string block, control::Collected collected, bool lineGoesOn) {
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

// The server's current connection, whichever it is after a reconnect; a
// failed wait is slept off as a quiet one, so a connection that keeps
// failing its waits is not read in a busy loop.
class ServerSource : public control::ByteSource {
 public:
  Wait waitForData(int ms) override {
    control::SocketSource socket(serverConnection().fd(), [] { return !running(); });
    const Wait w = socket.waitForData(ms);
    if (w == Wait::kFailed) pauseWhileRunning(kFlagPollMs);
    return w;
  }
  int read(char* buffer, size_t n) override {
    return zelTCP_read(serverConnection().fd(), buffer, static_cast<int>(n), 0);
  }
  uint64_t nowMs() override { return platform::monotonicMs(); }
};

// Serves the commands of one connection after another, until the client
// ends.
void serveCommands(const ServerAddress& address) {
  ServerSource source;
  control::CommandStream stream(source, handleMessage, running);
  const int firstPauseMs = control::controlPauseMs();
  int reconnectPauseMs = firstPauseMs;
  bool served = false;  // the server sent something on this connection
  while (running()) {
    switch (stream.step()) {
      case control::CommandStream::Step::kStopped: return;
      case control::CommandStream::Step::kQuiet: markClockMissed(); break;
      case control::CommandStream::Step::kReceived: served = true; break;
      case control::CommandStream::Step::kClosed:
        if (!running()) return;
        if (served) reconnectPauseMs = firstPauseMs;
        reconnect(address, reconnectPauseMs);
        reconnectPauseMs = std::min(reconnectPauseMs * 2, kReconnectPauseMaxMs);
        served = false;
        break;
      case control::CommandStream::Step::kHandled:
      case control::CommandStream::Step::kWaiting: break;
    }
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
