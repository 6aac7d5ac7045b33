// Local-file playback: the feed from a transport-stream file to the
// simulated decoder with pacing off, against `cat file > <capture
// folder>/x` on the same filesystem in the same run ("vs_cat" is the feed's
// rate over cat's); and the backward jump's PAT search on a 4 GB file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/PlayerWithoutApps.h"
#include "bench/TsSections.h"
#include "platform/BoxRoot.h"
#include "platform/MediaDecoder.h"
#include "player/core/IpEngineCalls.h"
#include "player/core/OsdCalls.h"
#include "player/display/GfxUtils.h"
#include "player/local/FileResync.h"
#include "player/local/MediaPlayback.h"
#include "player/state/AppControlInfo.h"
#include "toolkit/UpperServices.h"

// Generates transport-stream files in temporary folders and times the player's own calls on them.
// BM_LocalFileFeed needs a PlayerRoot first, because the stream and the capture folder are placed
// through the box root it sets. It scans the services once, then each iteration copies with cat,
// starts playback, polls the shared appControlInfo until the position reaches the file size, and
// stops. BM_BackwardJump4GB needs none of that state: it calls media_resyncOnPat on a plain file
// descriptor.
extern char** environ;


namespace {

using benchts::kPacket;
using benchts::patPacket;
using benchts::sectionPacket;
// The division rounds down to whole packets: at 188 bytes each this is 356,962 packets, 8 bytes
// short of 64 MiB.
constexpr size_t kPackets = 64 * 1024 * 1024 / kPacket;  // about 64 MiB

// The PIDs listed here, 0x101 and 0x102 (the low 13 bits of 0xE101 and 0xE102), must stay the ones
// writeStream puts on its packets.
std::vector<uint8_t> pmtPacket() {
  return sectionPacket(0x100, {0x02, 0, 0, 0, 1, 0xC1, 0, 0, 0xE1, 0x01, 0xF0, 0, 2, 0xE1, 0x01, 0xF0, 0, 3, 0xE1,
                               0x02, 0xF0, 0});
}

// A video stream on PID 0x101 (with the PCR now and then) and audio on
// 0x102, with the tables every 500 packets.
void writeStream(const std::string& path) {
  std::vector<uint8_t> data;
  data.reserve(kPackets * kPacket);
  const std::vector<uint8_t> pat = patPacket();
  const std::vector<uint8_t> pmt = pmtPacket();
  for (size_t i = 0; i < kPackets; ++i) {
    if (i % 500 == 0) {
      data.insert(data.end(), pat.begin(), pat.end());
      data.insert(data.end(), pmt.begin(), pmt.end());
      // The two tables take the places of packets i and i + 1, so the file still holds kPackets
      // packets; the loop's own increment steps past the second.
      i += 1;
      continue;
    }
    uint8_t p[kPacket];
    std::fill(p, p + kPacket, 0x5a);
    const uint16_t pid = i % 8 == 0 ? 0x102 : 0x101;
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>(pid >> 8);
    p[2] = static_cast<uint8_t>(pid);
    p[3] = 0x10;
    // i % 40 == 1 implies i % 8 == 1, so the PCR lands on the video PID and never on audio. The
    // adaptation field then takes bytes 4 to 11, and only the last PCR byte varies: packet 41
    // carries 41 there.
    if (i % 40 == 1) {
      p[3] = 0x30;
      p[4] = 7;
      p[5] = 0x10;
      p[6] = p[7] = p[8] = p[9] = 0;
      p[10] = 0x7e;
      p[11] = static_cast<uint8_t>(i);
    }
    data.insert(data.end(), p, p + kPacket);
  }
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

// Sets process-wide state, so it must outlive every player call of the benchmark. The box root is
// set before resolvePath is asked for the font's place, and the font link exists before
// gfx_utilsInit runs. The destructor shuts graphics down before it removes the folder.
struct PlayerRoot {
  PlayerRoot() {
    char tmpl[] = "/dev/shm/qjnbox-player-bench-XXXXXX";
    path = mkdtemp(tmpl);
    platform::setBoxRootForTest(path);
    platform::setDecoderPacing(false);
    const std::string font = platform::resolvePath("/opt/nxp/share/tvHostApp/font/decker.ttf");
    std::filesystem::create_directories(std::filesystem::path(font).parent_path());
    std::filesystem::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font);
    appInfo_init();
    char name[] = "player_bench";
    char* argv[] = {name, nullptr};
    gfx_utilsInit(1, argv);
  }
  ~PlayerRoot() {
    gfx_utilsTerminate();
    platform::setBoxRootForTest("");
    std::filesystem::remove_all(path);
  }
  std::string path;
};

// Time from just before the spawn until cat has exited, so process start-up counts too. The
// child's standard output is opened on `to` by the spawn's file action. Returns 0 if the spawn
// fails.
double catSeconds(const std::string& from, const std::string& to) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const char* argv[] = {"cat", from.c_str(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int rc = posix_spawnp(&pid, "cat", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return 0;
  int status = 0;
  waitpid(pid, &status, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// With the error_code overloads, a folder that cannot be opened simply yields no entries.
void removeCaptures(const std::string& dir) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(e.path(), ec);
}

void BM_LocalFileFeed(benchmark::State& state) {
  PlayerRoot root;
  const std::string file = "/media/disk/feed.ts";
  const std::string host = platform::resolvePath(file);
  const std::string captures = platform::resolvePath(platform::kCaptureDir);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::filesystem::create_directories(captures);
  writeStream(host);
  const int64_t size = static_cast<int64_t>(std::filesystem::file_size(host));
  media_findServices(file.c_str(), 1);
  double feedTotal = 0, catTotal = 0;
  for (auto _ : state) {
    state.PauseTiming();
    removeCaptures(captures);
    catTotal += catSeconds(host, captures + "/x");
    // The copy goes before playback starts, so the feed does not run with a second 64 MiB file in
    // the memory-backed folder.
    std::filesystem::remove(captures + "/x");
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    // The feed's time ends when the position reaches the file size, seen by polling every 200
    // microseconds or a little more; stopping is left out of it.
    media_startPlayback(file.c_str(), 0, 0, 0);
    while (appControlInfo.mediaInfo.dataPosition < size) usleep(200);
    feedTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    media_stopPlayback();
    state.ResumeTiming();
  }
  const double bytes = static_cast<double>(size) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["feed_MBps"] = bytes / feedTotal / 1e6;
  state.counters["cat_MBps"] = bytes / catTotal / 1e6;
  // The byte counts cancel, leaving the ratio of times: 0.1 s for cat and 0.2 s for the feed give
  // 0.5.
  state.counters["vs_cat"] = catTotal / feedTotal;
}
BENCHMARK(BM_LocalFileFeed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The jump's search on a sparse 4 GB recording with a PAT every 2 MB: 30
// seconds back from near its end.
void BM_BackwardJump4GB(benchmark::State& state) {
  char tmpl[] = "/tmp/qjnbox-jump-bench-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string path = dir + "/big.ts";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  const int64_t size = 4LL << 30;
  // Extending by ftruncate leaves holes that read as zeros, so only the PATs written below take up
  // disk blocks.
  if (ftruncate(fd, size) != 0) state.SkipWithError("ftruncate");
  const std::vector<uint8_t> pat = patPacket();
  // Rounded down to a packet boundary: 11,155 packets of 188 bytes, or 2,097,140 bytes.
  constexpr int64_t kPatEvery = 2 * 1024 * 1024 / kPacket * kPacket;
  for (int64_t at = 0; at < size; at += kPatEvery) {
    if (pwrite(fd, pat.data(), pat.size(), at) < 0) state.SkipWithError("pwrite");
  }
  const int64_t byteRate = 1000000;  // about 8 Mbit/s
  // This gives 4,264,779,296, which lies 1,293,676 bytes after one PAT and 803,464 before the
  // next, and 48 bytes into a packet, so the search starts off packet alignment.
  const int64_t target = size - 188 * 1000 - 30 * byteRate;
  // Each iteration repeats the same search, so later ones can find their pages in the system's
  // cache.
  for (auto _ : state) benchmark::DoNotOptimize(media_resyncOnPat(fd, target));
  close(fd);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BackwardJump4GB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
