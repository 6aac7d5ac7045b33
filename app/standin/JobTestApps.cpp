/*
 * Drives the player from text lines written to a FIFO. runJobTestApp makes the FIFO, initialises
 * the player with its view and loops on the message port, while a second thread runs readFifo,
 * which cuts the input into lines for handleLine. From there runJob fills and runs a play job,
 * command makes a single player call, and tables gathered line by line serve later jobs. The
 * Driver lives on runJobTestApp's stack and the reader thread works on it by reference, so that
 * thread must be joined before the function returns.
 */
#include "app/standin/JobTestApps.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/BoxRoot.h"
#include "player/core/HTTPChannelList.h"
#include "player/core/PlayerControl.h"
#include "player/core/SeekCalls.h"
#include "player/state/AppControlInfo.h"

namespace {

constexpr const char* kFifo = "/tmp/qjnbox-jobs";

// A channel table built from "table" and "item" lines; the driver owns it as
// the applications own theirs.
struct Table {
  // These five lists grow together in add, so index i describes the same channel in each of them.
  std::vector<int32_t> types, ports;
  std::vector<std::string> addressText, hostText, pathText;
  // Pointers into the strings above, good only until the next add: a growing vector moves its
  // strings, and short ones hold their characters inside themselves. build fills them afresh for
  // that reason.
  std::vector<const char*> addresses, hosts, paths;
  HTTPChannelList list{};

  void add(int type, const std::string& address, const std::string& host, int port, const std::string& path) {
    types.push_back(type);
    ports.push_back(port);
    addressText.push_back(address);
    hostText.push_back(host);
    pathText.push_back(path);
  }
  // The result points into this Table and is no copy: it changes with the next build and ends with
  // the Table.
  HTTPChannelList* build() {
    addresses.clear();
    hosts.clear();
    paths.clear();
    // A lone "-" stands for a null pointer, since a blank-separated item line cannot carry an
    // empty field.
    auto text = [](const std::string& s) { return s == "-" ? nullptr : s.c_str(); };
    for (size_t i = 0; i < types.size(); ++i) {
      addresses.push_back(text(addressText[i]));
      hosts.push_back(text(hostText[i]));
      paths.push_back(text(pathText[i]));
    }
    list = HTTPChannelList{static_cast<int32_t>(types.size()), types.data(), addresses.data(), hosts.data(),
                           ports.data(), paths.data()};
    return &list;
  }
};

struct Driver {
  int index;
  zelHVIEW view;
  std::map<int, std::unique_ptr<Table>> tables;
  // The table begun last, owned by `tables`; null until the first table line.
  Table* current = nullptr;
};

void say(const Driver& d, const std::string& text) {
  printf("testapp %d jobs %s\n", d.index, text.c_str());
  fflush(stdout);
}

// Reads key=value words into the job and skips unknown keys. name= must come last, as all text
// after it belongs to the name: "type=2 name=My clip x=5" sets the type to 2 and the name to "My
// clip x=5", and leaves x alone.
void runJob(Driver& d, const std::string& rest) {
  std::string name;
  std::string head = rest;
  const size_t at = rest.find("name=");
  if (at != std::string::npos) {
    name = rest.substr(at + 5);  // the rest of the line, blanks and all
    head = rest.substr(0, at);
  }
  // Without name= the job gets null; with name= and nothing after it, an empty text. `name` is
  // declared before the job and so outlives it.
  _VRQMPLAY_MPlay_Obj job(at != std::string::npos ? name.data() : nullptr);
  job.m_pReplyWin = d.view;
  // Set before the words are read, so that mode= can replace it.
  job.m_nDisplayMode = 6;
  std::istringstream in(head);
  std::string word;
  while (in >> word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = word.substr(0, eq);
    const char* value = word.c_str() + eq + 1;
    // Base 0 takes decimal, hexadecimal and octal: x=0x10 gives 16, x=010 gives 8. Text that is no
    // number gives 0.
    const long long v = strtoll(value, nullptr, 0);
    if (key == "type") job.m_nJobType = static_cast<int32_t>(v);
    else if (key == "id") job.m_nID = static_cast<int32_t>(v);
    else if (key == "mode") job.m_nDisplayMode = static_cast<int32_t>(v);
    else if (key == "x") job.m_nX = static_cast<int32_t>(v);
    else if (key == "y") job.m_nY = static_cast<int32_t>(v);
    else if (key == "w") job.m_nWidth = static_cast<int32_t>(v);
    else if (key == "h") job.m_nHeight = static_cast<int32_t>(v);
    else if (key == "start") job.m_i64StartPos = v;
    else if (key == "log") job.m_bPlayLog = static_cast<int32_t>(v);
    else if (key == "aspect") job.m_nAspect = static_cast<int32_t>(v);
    else if (key == "table") {
      auto it = d.tables.find(static_cast<int>(v));
      // An id that no table line made gives a null list. Building at each job takes in the items
      // added since the last one.
      job.m_pHTTPChannelList = it == d.tables.end() ? nullptr : it->second->build();
    }
  }
  say(d, "run " + std::to_string(zelMPLAY_run(&job)));
}

// Words without an argument are looked up in the map; only "channel" uses n, which is 0 when the
// line gave no number.
void command(Driver& d, const std::string& word, long n) {
  static const std::map<std::string, void (*)()> plain = {
      {"pause", zelMPLAY_mono_pause},         {"ffwd", zelMPLAY_mono_FAST_FWD},
      {"bwd", zelMPLAY_mono_IFRAME_BWD},      {"stop", zelMPLAY_mono_stop},
      {"play", zelMPLAY_mono_play},           {"volup", zelMPLAY_mono_volume_increase},
      {"voldown", zelMPLAY_mono_volume_decrease}, {"mute", zelMPLAY_mono_volume_mute},
      {"clean", zelMPLAY_mono_command_clean}, {"aspect43", zelMPLAY_mono_aspect_4x3},
      {"aspect169", zelMPLAY_mono_aspect_16x9}, {"chup", zelMPLAY_mono_channel_up},
      {"chdown", zelMPLAY_mono_channel_down}, {"seekpause", zelMPLAY_mono_seek_pause},
      {"reserved", zelMPLAY_mono_reserved}};
  auto it = plain.find(word);
  if (it != plain.end()) it->second();
  else if (word == "channel") zelMPLAY_mono_channel_set(static_cast<int>(n));
  else {
    say(d, "unknown command " + word);
    return;
  }
  say(d, "sent " + word);
}

void handleLine(Driver& d, const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb == "job") {
    // The raw text is passed on, because splitting it into words here would lose repeated blanks
    // inside a name.
    runJob(d, line.substr(3));
  } else if (verb == "table") {
    int id = 0;
    in >> id;
    // A repeated id frees the earlier table and starts an empty one. Item lines go to it until the
    // next table line.
    d.tables[id] = std::make_unique<Table>();
    d.current = d.tables[id].get();
    // An item line before the first table has nowhere to go and falls through to the unknown-line
    // answer.
    say(d, "table " + std::to_string(id));
  } else if (verb == "item" && d.current) {
    int type = 0, port = 0;
    std::string address, host, path;
    in >> type >> address >> host >> port >> path;
    // A line that ends before the path leaves it empty; stored as "-", it becomes null in build.
    d.current->add(type, address, host, port, path.empty() ? "-" : path);
  } else if (verb == "cmd") {
    std::string word;
    long n = 0;
    in >> word >> n;
    command(d, word, n);
  } else if (verb == "seek") {
    // The applications' seek, on this thread as on theirs.
    long target = 0;
    in >> target;
    // Each step runs only if the one before returned non-zero. A line starting "seek 1 0" thus
    // means that the command was posted, the wait failed and no seek was made.
    const int posted = tvHostApp_SeekPause_Command();
    const int paused = posted ? tvHostApp_SeekPause_WaitOK() : 0;
    if (paused) tvHostApp_SeekTo(static_cast<int>(target));
    say(d, "seek " + std::to_string(posted) + " " + std::to_string(paused) + " " +
               std::to_string(appControlInfo.ipInfo.seekState));
  } else if (verb == "status") {
    say(d, "status " + std::to_string(zelMPLAY_getStatus()));
  } else if (!verb.empty()) {
    say(d, "unknown line " + line);
  }
}

// Reads lines from the FIFO until told to stop; the lines are handled on
// this thread, which plays the part of an application's caller thread.
void readFifo(Driver& d, int fd, const std::atomic<bool>& run) {
  // Keeps the unfinished tail between reads: "cmd pa" and then "use" with a line end make the one
  // line "cmd pause".
  std::string pending;
  char buf[4096];
  while (run) {
    pollfd p{fd, POLLIN, 0};
    // The 100 ms limit brings the loop back to `run` even without input; a wait with no limit
    // would leave the join in runJobTestApp hanging.
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) continue;
    pending.append(buf, static_cast<size_t>(n));
    size_t eol;
    while ((eol = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      // After a CR LF line end the CR would otherwise become part of a job's name.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      handleLine(d, line);
    }
  }
}

}  // namespace

// Returns false for another kind and also when the FIFO cannot be made.
bool runJobTestApp(const std::string& kind, int index, zelHPORT port, zelHVIEW view) {
  if (kind != "jobs") return false;
  Driver d{index, view, {}, nullptr};
  const std::string path = platform::resolvePath(kFifo);
  platform::makeParentDirs(path);
  // mkfifo fails on a path that exists, so a FIFO left by an earlier run is removed first.
  unlink(path.c_str());
  if (mkfifo(path.c_str(), 0600) != 0) {
    say(d, "cannot make " + std::string(kFifo));
    return false;
  }
  // Read-write, so that the FIFO never reads as ended between writers.
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
  // Comes before the reader starts, since the first line may already call the player.
  zelMPLAY_init(view);
  std::atomic<bool> run{true};
  std::thread reader(readFifo, std::ref(d), fd, std::cref(run));
  say(d, std::string("ready ") + kFifo);
  tagMessage msg;
  for (;;) {
    zelMsgPort_Get(port, &msg);
    if (msg.id == zelMSG_EXIT) break;
    if (msg.id == ZELMPLAY_PLAY_MESSAGE)
      say(d, "msg " + std::to_string(msg.id) + " " + std::to_string(msg.p1) + " " + std::to_string(msg.p2));
  }
  // The reader uses both the player and the descriptor, so it must have ended before either is
  // closed down.
  run = false;
  reader.join();
  zelMPLAY_uninit();
  close(fd);
  unlink(path.c_str());
  return true;
}
