/*
 * Runs the player main for three kinds of job: a file, an item of a channel table, or a URL. Each
 * open function has a builder put the job into a vector of words, then hands it to runPlayer,
 * which prints the words with the password masked and passes them on as argc and argv. A URL that
 * cannot be turned into words ends the job with 0 before the player main is reached.
 */
#include "player/core/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "player/core/PlayerMain.h"
#include "toolkit/device/Setup.h"
#include "toolkit/winsys/WinSysApi.h"

namespace {

constexpr const char* kProgram = "./tvHostApp_qjnbox";
constexpr size_t kHostMax = 127;
constexpr size_t kPortMax = 5;
constexpr size_t kPathMax = 1023;  // the player's file-name field

// The buffer has one zero byte more than n, so strlen stops inside it even when all n characters
// are filled. A failed read gives an empty string, so the option before it still gets a value
// word.
std::string setting(int row, int n) {
  std::string buf(static_cast<size_t>(n) + 1, '\0');
  if (!zelSetup_GetItem(row, buf.data(), n)) return "";
  buf.resize(strlen(buf.c_str()));
  return buf;
}

void appendWindow(PlayerArgs& args, int x, int y, int w, int h) {
  args.insert(args.end(), {"-window", std::to_string(x), std::to_string(y), std::to_string(w), std::to_string(h)});
}

// A null MAC becomes an empty word, because a std::string cannot be built from a null pointer and
// "-mac" must keep its value.
void appendLogin(PlayerArgs& args) {
  const char* mac = zelWinSys_GetMac();
  args.insert(args.end(), {"-id", setting(7, 15), "-password", setting(9, 15), "-mac", mac ? mac : ""});
}

// argv points into the strings of `args`, so `args` must stay alive and unchanged until the player
// main returns. The closing null is not counted in argc.
int runPlayer(const PlayerArgs& args, int64_t startPos, int playLog, HTTPChannelList* list) {
  printf("%s\n", playerArgsText(args).c_str());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& word : args) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  printf("command_argv i is %d\n", static_cast<int>(args.size()));
  // Pushes the printed lines out before control passes to the player main.
  fflush(stdout);
  return tvHostApp_qjnbox(static_cast<int>(args.size()), argv.data(), startPos, playLog, list);
}

// `prefix` is the number of characters skipped before the host, and `hasPath` tells whether text
// after a slash is kept as the path.
struct UrlKind {
  int kind;
  size_t prefix;
  const char* option;
  bool hasPath;
};

const UrlKind* urlKind(int kind) {
  static const UrlKind kinds[] = {{5, 6, "-rtp_url", false},      {6, 9, "-rtp_url", true},
                                  {7, 7, "-multicast_url", false}, {8, 6, "-mms_url", true},
                                  {9, 10, "-rtp_tcp_url", false},  {10, 13, "-rtp_tcp_url", true},
                                  {11, 7, "-http_url", true}};
  for (const UrlKind& k : kinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

}  // namespace

std::string playerArgsText(const PlayerArgs& args) {
  std::string text;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) text += ' ';
    text += (i > 0 && args[i - 1] == "-password") ? "***" : args[i];
  }
  return text;
}

// Cuts the URL from left to right into host, port and path. For kind 11 with "tv:8080/a.ts" after
// the 7 prefix characters, hostEnd is 9 and portEnd 14, giving host "tv", port "8080" and path
// "a.ts". Each refusal returns before `out` is assigned, so the caller's vector is then unchanged.
bool buildUrlArgs(int kind, const char* url, PlayerArgs& out) {
  const UrlKind* k = urlKind(kind);
  if (!k || !url) return false;
  const std::string text(url);
  if (text.size() <= k->prefix) return false;
  const size_t hostStart = k->prefix;
  // The search starts one character into the host, so the host is never empty. A URL with no
  // colon, slash or question mark after that is refused.
  const size_t hostEnd = text.find_first_of(":/?", hostStart + 1);
  if (hostEnd == std::string::npos) return false;
  const std::string host = text.substr(hostStart, hostEnd - hostStart);
  if (host.size() > kHostMax) {
    printf("player: the host of %s is longer than %zu characters: refused\n", url, kHostMax);
    return false;
  }
  size_t at = hostEnd;
  std::string port;
  if (text[at] == ':') {
    const size_t portEnd = text.find_first_of("?/", at + 1);
    port = text.substr(at + 1, (portEnd == std::string::npos ? text.size() : portEnd) - at - 1);
    if (port.size() > kPortMax) {
      printf("player: the port of %s is longer than %zu characters: refused\n", url, kPortMax);
      return false;
    }
    at = portEnd == std::string::npos ? text.size() : portEnd;
  }
  std::string path;
  // When a question mark comes before the first slash, `at` rests on it and the path stays empty.
  if (k->hasPath && at < text.size() && text[at] == '/') {
    path = text.substr(at + 1);
    if (path.size() > kPathMax) {
      printf("player: the path of %s is longer than %zu characters: refused\n", url, kPathMax);
      return false;
    }
  }
  // A missing, zero or non-numeric port becomes 80.
  if (atoi(port.c_str()) <= 0) port = "80";
  if (kind != 10 && kind != 11) return false;

  out = {kProgram};
  // An empty path gives no "-filename": the stream is then played as live.
  if (!path.empty()) out.insert(out.end(), {"-filename", path});
  out.insert(out.end(), {k->option, host, "-port", port});
  if (kind == 11) out.insert(out.end(), {"-http_packsize", setting(6, 6)});
  return true;
}

PlayerArgs buildFileArgs(int displayMode, const char* filename, int x, int y, int w, int h) {
  PlayerArgs args{kProgram};
  if (displayMode == 7) appendWindow(args, x, y, w, h);
  args.insert(args.end(), {"-filename", filename ? filename : ""});
  return args;
}

// Only the item's index goes into the words; the table itself reaches the player main as a
// separate pointer through runPlayer.
PlayerArgs buildHttpListArgs(int displayMode, int index, int x, int y, int w, int h) {
  PlayerArgs args{kProgram, "-http_list", std::to_string(index), "-http_packsize", setting(6, 6)};
  appendLogin(args);
  if (displayMode == 7) appendWindow(args, x, y, w, h);
  return args;
}

int zelMPLAY_mono_open(int displayMode, const char* filename, int x, int y, int w, int h, int64_t startPos,
                       int playLog) {
  return runPlayer(buildFileArgs(displayMode, filename, x, y, w, h), startPos, playLog, nullptr);
}

int zelMPLAY_mono_open_http_list(int displayMode, HTTPChannelList* list, int index, int x, int y, int w, int h) {
  return runPlayer(buildHttpListArgs(displayMode, index, x, y, w, h), 0, 0, list);
}

// The URL is parsed first, so a refused one returns before the login settings are read.
int zelMPLAY_mono_open_url(int displayMode, int kind, const char* url, int x, int y, int w, int h, bool sendLogin) {
  PlayerArgs args;
  if (!buildUrlArgs(kind, url, args)) return 0;
  if (sendLogin) appendLogin(args);
  if (displayMode == 7) appendWindow(args, x, y, w, h);
  return runPlayer(args, 0, 0, nullptr);
}
