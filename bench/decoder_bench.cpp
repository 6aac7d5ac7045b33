// The simulated decoder's own cost per transport-stream megabyte: pacing
// off, the capture in a tmpfs folder (/dev/shm), writes of 98136 bytes (522
// packets) as the IP engine hands them over. The peer, measured in the same
// run into the same folder, is `dd bs=98136` from /dev/zero; "vs_dd" is the
// decoder's rate over dd's.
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

#include "platform/BoxRoot.h"
#include "platform/MediaDecoder.h"

extern char** environ;

namespace {

constexpr size_t kChunk = 98136;
constexpr size_t kChunks = 684;  // about 64 MiB per pass

std::vector<uint8_t> transportStream() {
  std::vector<uint8_t> chunk(kChunk, 0x5a);
  for (size_t at = 0, i = 0; at < kChunk; at += 188, ++i) {
    uint8_t* p = chunk.data() + at;
    p[0] = 0x47;
    p[1] = 0x01;
    p[2] = 0x00;
    p[3] = 0x10;
    if (i % 40 == 0) {  // a PCR now and then, as a real stream has
      p[3] = 0x30;
      p[4] = 7;
      p[5] = 0x10;
      p[6] = p[7] = p[8] = p[9] = 0;
      p[10] = 0x7e;
      p[11] = static_cast<uint8_t>(i);
    }
  }
  return chunk;
}

struct TmpfsRoot {
  TmpfsRoot() {
    char tmpl[] = "/dev/shm/qjnbox-bench-XXXXXX";
    path = mkdtemp(tmpl);
    platform::setBoxRootForTest(path);
    platform::setDecoderPacing(false);
  }
  ~TmpfsRoot() {
    platform::setBoxRootForTest("");
    std::filesystem::remove_all(path);
  }
  std::string captureDir() const { return platform::resolvePath(platform::kCaptureDir); }
  std::string path;
};

void removeCaptures(const std::string& dir) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(e.path(), ec);
}

// Seconds dd takes for the same bytes into the same folder.
double ddSeconds(const std::string& dir) {
  const std::string out = "of=" + dir + "/dd.out";
  const std::string count = "count=" + std::to_string(kChunks);
  const char* argv[] = {"dd", "if=/dev/zero", out.c_str(), "bs=98136", count.c_str(), "status=none", nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, "dd", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 0;
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove(dir + "/dd.out");
  return seconds;
}

void BM_DecoderTransportStream(benchmark::State& state) {
  TmpfsRoot root;
  const std::vector<uint8_t> chunk = transportStream();
  std::filesystem::create_directories(root.captureDir());
  double ddTotal = 0;
  double decoderTotal = 0;
  for (auto _ : state) {
    state.PauseTiming();
    removeCaptures(root.captureDir());
    ddTotal += ddSeconds(root.captureDir());
    platform::decoderReset();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const int h = platform::mediaDeviceOpen(platform::kDvrDevice, O_WRONLY);
    for (size_t i = 0; i < kChunks; ++i) platform::mediaDeviceWrite(h, chunk.data(), chunk.size());
    platform::mediaDeviceClose(h);
    decoderTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double bytes = static_cast<double>(kChunk * kChunks) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["decoder_GBps"] = bytes / decoderTotal / 1e9;
  state.counters["dd_GBps"] = bytes / ddTotal / 1e9;
  state.counters["vs_dd"] = ddTotal / decoderTotal;
}
BENCHMARK(BM_DecoderTransportStream)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
