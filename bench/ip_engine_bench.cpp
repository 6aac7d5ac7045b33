// The IP engine on multicast: the highest paced bit rate it takes with no
// datagram lost and no sync error, with ffmpeg reading the same group in the
// same run as the reference; and the channel-change time from the command to
// the first decoder write at 8 Mbit/s. The rates go up to a gigabit and the
// program ends with the highest rate each reader took whole and the first
// it lost at. Runs as root: it makes its own network
// namespace (multicast route on its loopback), so nothing leaves the machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/PlayerWithoutApps.h"
#include "bench/TsSections.h"
#include "platform/BoxRoot.h"
#include "platform/MediaDecoder.h"
#include "player/core/IpEngineCalls.h"
#include "player/core/OsdCalls.h"
#include "player/display/GfxUtils.h"
#include "player/state/AppControlInfo.h"
#include "toolkit/UpperServices.h"

extern char** environ;


namespace {

using benchts::kPacket;
using benchts::patPacket;
using benchts::sectionPacket;
constexpr size_t kDatagram = 1316;
constexpr int kPort = 9001;

using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

int run(const std::vector<std::string>& args) {
  const pid_t pid = spawn(args);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// This process (and what it starts) moves into a namespace of its own with
// a multicast route on its loopback.
bool ownNetwork() {
  static const bool done = [] {
    if (unshare(CLONE_NEWNET) != 0) return false;
    return run({"ip", "link", "set", "lo", "up"}) == 0 && run({"ip", "link", "set", "lo", "multicast", "on"}) == 0 &&
           run({"ip", "route", "add", "224.0.0.0/4", "dev", "lo"}) == 0;
  }();
  return done;
}

// Datagram `n`: PAT and PMT every 50th, else seven packets on the video PID;
// the first packet's payload carries `n`, so that a gap shows a lost datagram.
void datagram(uint64_t n, uint8_t* out) {
  static const std::vector<uint8_t> pat = patPacket();
  static const std::vector<uint8_t> pmt =
      sectionPacket(0x100, {0x02, 0, 0, 0, 1, 0xC1, 0, 0, 0xE1, 0x01, 0xF0, 0x00, 0x02, 0xE1, 0x01, 0xF0, 0x00});
  for (size_t i = 0; i < 7; ++i) {
    uint8_t* p = out + i * kPacket;
    if (n % 50 == 0 && i < 2) {
      memcpy(p, (i == 0 ? pat : pmt).data(), kPacket);
      continue;
    }
    memset(p, 0xA5, kPacket);
    p[0] = 0x47;
    p[1] = 0x01;
    p[2] = 0x01;
    p[3] = static_cast<uint8_t>(0x10 | (n & 0x0F));
  }
  memcpy(out + 6 * kPacket + 4, &n, sizeof n);
}

// Sends datagrams to `group` at `mbit` Mbit/s until stopped; counts them.
class Sender {
 public:
  Sender(const char* group, double mbit) : m_thread([this, group, mbit] { loop(group, mbit); }) {}
  ~Sender() {
    m_stop = true;
    m_thread.join();
  }
  uint64_t sent() const { return m_sent; }

 private:
  void loop(const char* group, double mbit) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int buf = 8 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kPort);
    inet_pton(AF_INET, group, &to.sin_addr);
    uint8_t d[kDatagram];
    const double gap = kDatagram * 8 / (mbit * 1e6);
    const auto start = Clock::now();
    for (uint64_t n = 0; !m_stop; ++n) {
      const auto due = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(gap * n));
      while (Clock::now() < due && !m_stop) {
        const auto left = due - Clock::now();
        if (left > std::chrono::microseconds(200)) std::this_thread::sleep_for(left - std::chrono::microseconds(100));
      }
      datagram(n, d);
      sendto(fd, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      m_sent = n + 1;
    }
    close(fd);
  }
  std::atomic<bool> m_stop{false};
  std::atomic<uint64_t> m_sent{0};
  std::thread m_thread;
};

// Lost datagrams between the first and last seen in `bytes` (datagram
// aligned from `offset`), and the count seen.
struct Gaps {
  uint64_t lost = 0, seen = 0;
};
Gaps gapsIn(const std::vector<uint8_t>& bytes) {
  Gaps g;
  // Find the datagram alignment: a packet on the video PID whose next six
  // packets complete a datagram.
  size_t at = 0;
  while (at + kDatagram <= bytes.size() && !(bytes[at] == 0x47 && bytes[at + 6 * kPacket] == 0x47)) at += kPacket;
  uint64_t last = 0;
  bool first = true;
  for (size_t i = at; i + kDatagram <= bytes.size(); i += kDatagram) {
    uint64_t n;
    memcpy(&n, &bytes[i + 6 * kPacket + 4], sizeof n);
    if (!first && n > last + 1) g.lost += n - last - 1;
    if (first || n > last) last = n;
    first = false;
    ++g.seen;
  }
  return g;
}

std::vector<uint8_t> readAll(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

struct PlayerRoot {
  PlayerRoot() {
    char tmpl[] = "/dev/shm/qjnbox-ip-bench-XXXXXX";
    path = mkdtemp(tmpl);
    platform::setBoxRootForTest(path);
    platform::setDecoderPacing(false);
    const std::string font = platform::resolvePath("/opt/nxp/share/tvHostApp/font/decker.ttf");
    std::filesystem::create_directories(std::filesystem::path(font).parent_path());
    std::filesystem::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font);
    appInfo_init();
    char name[] = "ip_engine_bench";
    char* argv[] = {name, nullptr};
    gfx_utilsInit(1, argv);
  }
  ~PlayerRoot() {
    ip_freeMenu();
    gfx_utilsTerminate();
    platform::setBoxRootForTest("");
    std::filesystem::remove_all(path);
  }
  std::string captures() const { return platform::resolvePath(platform::kCaptureDir); }
  std::string path;
};

void multicastChannel(const char* group) {
  appControlInfo.streamType = 2;
  snprintf(appControlInfo.ipInfo.multicastUrl, sizeof appControlInfo.ipInfo.multicastUrl, "%s", group);
  appControlInfo.ipInfo.port = kPort;
  int octets[4] = {};
  sscanf(group, "%d.%d.%d.%d", &octets[0], &octets[1], &octets[2], &octets[3]);
  for (int i = 0; i < 4; ++i) appControlInfo.ipInfo.groupOctets[i] = octets[i];
}

std::string lastCapture(const std::string& dir) {
  std::string last;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().string() > last && e.path().string().find("dvr0") != std::string::npos) last = e.path().string();
  return last;
}

// What each rate gave, for the closing lines.
struct RateFigures {
  double mbit, sentMbit;
  Gaps engine, reference;
  unsigned syncErrors;
};
std::vector<RateFigures>& rates() {
  static std::vector<RateFigures> r;
  return r;
}

// One rate for 4 seconds: the engine and ffmpeg read the group side by side.
void BM_MulticastRate(benchmark::State& state) {
  if (!ownNetwork()) {
    state.SkipWithError("needs root for its own network namespace");
    return;
  }
  const double mbit = static_cast<double>(state.range(0));
  PlayerRoot root;
  const std::string ffOut = root.path + "/ffmpeg.bin";
  Gaps engine, reference;
  unsigned syncErrors = 0;
  double sentMbit = 0;
  for (auto _ : state) {
    multicastChannel("224.1.1.3");
    Sender sender("224.1.1.3", mbit);
    const auto start = Clock::now();
    const pid_t ff = spawn({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "data", "-i",
                            "udp://224.1.1.3:9001?fifo_size=1000000&overrun_nonfatal=1&buffer_size=8388608", "-map",
                            "0", "-c", "copy", "-f", "data", ffOut});
    ip_startVideo();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const uint64_t sent = sender.sent();
    sentMbit = static_cast<double>(sent) * kDatagram * 8 / 1e6 /
               std::chrono::duration<double>(Clock::now() - start).count();
    ip_stopVideo();
    kill(ff, SIGINT);
    waitpid(ff, nullptr, 0);
    engine = gapsIn(readAll(lastCapture(root.captures())));
    reference = gapsIn(readAll(ffOut));
    syncErrors = platform::decoderStatus().syncErrors;
  }
  state.counters["engine_lost"] = static_cast<double>(engine.lost);
  state.counters["engine_seen"] = static_cast<double>(engine.seen);
  state.counters["ffmpeg_lost"] = static_cast<double>(reference.lost);
  state.counters["ffmpeg_seen"] = static_cast<double>(reference.seen);
  state.counters["sync_errors"] = syncErrors;
  state.counters["sent_mbit"] = sentMbit;
  rates().push_back({mbit, sentMbit, engine, reference, syncErrors});
}
// Up to a gigabit, so that the table shows where the engine starts losing
// (or that the sender's pace, sent_mbit, is the limit). One run a rate:
// repetitions would add a coefficient of variation of the loss counts,
// which is not a number when they are all 0 and breaks the JSON output.
BENCHMARK(BM_MulticastRate)
    ->Arg(40)->Arg(80)->Arg(160)->Arg(240)->Arg(320)->Arg(480)->Arg(640)->Arg(800)->Arg(1000)
    ->Iterations(1)->Repetitions(1)->UseRealTime()->Unit(benchmark::kSecond);

// Channel 1 to channel 2 (both at 8 Mbit/s): from the command to the first
// byte the new stream's feeder writes to the decoder.
void BM_ChannelChange(benchmark::State& state) {
  if (!ownNetwork()) {
    state.SkipWithError("needs root for its own network namespace");
    return;
  }
  PlayerRoot root;
  Sender one("224.1.1.3", 8), two("224.1.1.4", 8);
  double total = 0;
  int changes = 0;
  multicastChannel("224.1.1.3");
  appControlInfo.ipInfo.baseChannel = 1;
  appControlInfo.ipInfo.channelNumber = 1;
  ip_startVideo();
  for (auto _ : state) {
    const int next = appControlInfo.ipInfo.channelNumber == 1 ? 2 : 1;
    const std::string before = lastCapture(root.captures());
    const auto start = Clock::now();
    ip_multicastChannelChange(next);
    std::string now;
    for (;;) {
      now = lastCapture(root.captures());
      std::error_code ec;
      if (now != before && std::filesystem::file_size(now, ec) > 0) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    total += std::chrono::duration<double>(Clock::now() - start).count();
    ++changes;
  }
  ip_stopVideo();
  if (changes > 0) state.counters["change_s"] = total / changes;
}
BENCHMARK(BM_ChannelChange)->Iterations(5)->Repetitions(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The highest rate each reader took whole, and the first it lost at.
void printRates() {
  if (rates().empty()) return;
  auto line = [](const char* who, auto lostAt) {
    const RateFigures* clean = nullptr;
    const RateFigures* first = nullptr;
    for (const RateFigures& r : rates()) {
      if (lostAt(r)) {
        if (!first) first = &r;
      } else if (!first) {
        clean = &r;
      }
    }
    std::fprintf(stderr, "%s: no loss up to %.0f Mbit/s (sent %.0f)", who, clean ? clean->mbit : 0.0,
                 clean ? clean->sentMbit : 0.0);
    if (first)
      std::fprintf(stderr, ", first loss at %.0f Mbit/s (sent %.0f)\n", first->mbit, first->sentMbit);
    else
      std::fprintf(stderr, ", no loss at any rate tried\n");
  };
  double fastest = 0;
  for (const RateFigures& r : rates()) fastest = std::max(fastest, r.sentMbit);
  std::fprintf(stderr, "the sender reached at most %.0f Mbit/s\n", fastest);
  std::fprintf(stderr, "\nrate  sent  engine lost/seen  ffmpeg lost/seen  sync errors\n");
  for (const RateFigures& r : rates())
    std::fprintf(stderr, "%4.0f %5.0f  %6llu/%-8llu  %6llu/%-8llu  %u\n", r.mbit, r.sentMbit,
                 static_cast<unsigned long long>(r.engine.lost), static_cast<unsigned long long>(r.engine.seen),
                 static_cast<unsigned long long>(r.reference.lost),
                 static_cast<unsigned long long>(r.reference.seen), r.syncErrors);
  line("engine", [](const RateFigures& r) { return r.engine.lost > 0 || r.syncErrors > 0 || r.engine.seen == 0; });
  line("ffmpeg", [](const RateFigures& r) { return r.reference.lost > 0 || r.reference.seen == 0; });
}

}  // namespace

// The player writes its log lines to standard output: they go to standard
// error here, so that the benchmark's own output (JSON with
// --benchmark_format=json) stays whole on standard output. The closing
// lines go to standard error too.
int main(int argc, char** argv) {
  std::fflush(stdout);
  const int results = dup(1);
  if (results < 0 || dup2(2, 1) < 0) return 1;
  __gnu_cxx::stdio_filebuf<char> resultBuffer(results, std::ios::out);
  std::streambuf* old = std::cout.rdbuf(&resultBuffer);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::cout.flush();
  std::cout.rdbuf(old);
  printRates();
  return 0;
}
