// The firmware update's worker (from OK to "update success, please reboot
// box") fetching a signed version file and five 10 MB files from nginx on
// loopback, beside the same work done by the usual tools in the same run:
// curl fetching the version file, its ".sig" and the files, signupdate
// verifying, "sha256sum -c" on the hash lines, and sync. Both write into a
// folder of the same disk; the update also fsyncs each file. Prints the
// time ratio and the peak memory of both: the update's peak heap, and the
// largest peak resident size of the tools' processes.
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "bench/CounterReporter.h"
#include "bench/HeapCount.h"
#include "bench/Peers.h"
#include "browser/update/UpdateInternal.h"
#include "platform/TempBoxRoot.h"
#include "webbase/tests/LocalServers.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 5;
constexpr size_t kFileSize = 10 * 1024 * 1024;

std::string hex(const unsigned char* bytes, size_t n) {
  std::string out(2 * n + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, n);
  out.pop_back();
  return out;
}

struct Setup {
  std::unique_ptr<nettest::Nginx> nginx;
  std::unique_ptr<platform::TempBoxRoot> root;
  std::string work;  // the tools' folder
  std::string publicKey;
};

Setup& setup() {
  static Setup s = [] {
    Setup made;
    peers::need(sodium_init() >= 0, "libsodium did not start");
    made.nginx = std::make_unique<nettest::Nginx>();
    peers::needServer(*made.nginx, "nginx");
    made.root = std::make_unique<platform::TempBoxRoot>();
    unsigned char pk[32], sk[64];
    crypto_sign_keypair(pk, sk);
    std::string version = "qjnbox-update\n1.2\n";
    std::string hashes;
    std::minstd_rand gen(44);
    for (int i = 0; i < kFiles; ++i) {
      std::string body(kFileSize, '\0');
      for (auto& c : body) c = static_cast<char>(gen());
      const std::string name = "f" + std::to_string(i) + ".bin";
      made.nginx->put(name, body);
      version += "+ " + name + "\n";
      hashes += "; sha256 " + update::sha256Hex(body.data(), body.size()) + " " + name + "\n";
    }
    version += hashes;
    made.nginx->put("qjn_sh.txt", version);
    unsigned char sig[64];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(version.data()), version.size(), sk);
    made.nginx->put("qjn_sh.txt.sig", hex(sig, sizeof sig) + "\n");
    fs::create_directories(made.root->host("/qjnbox"));
    std::ofstream(made.root->host("/qjnbox/update.pub")) << hex(pk, sizeof pk) << "\n";
    made.work = made.root->path() + "/tools";
    made.publicKey = made.root->host("/qjnbox/update.pub");
    return made;
  }();
  return s;
}

void BM_Update(benchmark::State& state) {
  Setup& s = setup();
  const std::string url = s.nginx->url("/qjn_sh.txt");
  long long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(s.root->host("/qjnbox/update"));
    g_fUpdateCancel = 0;
    g_nUpdateState = kUpdateOpen;
    heap::peak = heap::inUse.load();
    const long long base = heap::inUse.load();
    state.ResumeTiming();
    if (update::runUpdate(0, url.c_str()) != kUpdateOk) {
      // Nothing more of the loop: the timing calls would abort after it.
      state.SkipWithError("update failed");
      break;
    }
    state.PauseTiming();
    g_nUpdateState = kUpdateIdle;
    peak = std::max(peak, heap::peak.load() - base);
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / (1024 * 1024);
}

void BM_CurlVerifySha256sumSync(benchmark::State& state) {
  Setup& s = setup();
  std::string command = "set -e; cd '" + s.work + "'; curl -sSf -o qjn_sh.txt '" + s.nginx->url("/qjn_sh.txt") +
                        "'; curl -sSf -o qjn_sh.txt.sig '" + s.nginx->url("/qjn_sh.txt.sig") + "';";
  for (int i = 0; i < kFiles; ++i)
    command += " curl -sSf -o f" + std::to_string(i) + ".bin '" + s.nginx->url("/f" + std::to_string(i) + ".bin") +
               "';";
  command += std::string(" '") + QJN_SIGNUPDATE + "' verify '" + s.publicKey +
             "' qjn_sh.txt >/dev/null; sed -n 's/^; sha256 \\([0-9a-f]*\\) \\(.*\\)$/\\1  \\2/p' qjn_sh.txt"
             " | sha256sum -c --quiet; sync";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(s.work);
    fs::create_directories(s.work);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the tools failed");
      break;
    }
  }
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  state.counters["peak_MB"] = static_cast<double>(children.ru_maxrss) / 1024;
}

BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CurlVerifySha256sumSync)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // The server up before any benchmark runs.
  setup();
  CounterReporter reporter("peak_MB");
  if (!runRepeated(argc, argv, reporter)) return 1;
  std::printf("update of %d x %zu MB: ", kFiles, kFileSize >> 20);
  const Spread update = reporter.time("BM_Update/iterations:1");
  const Spread tools = reporter.time("BM_CurlVerifySha256sumSync/iterations:1");
  printRatio(update, tools);
  std::printf(" (update / tools; goal 1.3 or less: %s)\n", goalVerdict(update && tools && update.median <= 1.3 * tools.median));
  std::printf("peak memory: update %.1f MB heap, tools %.1f MB resident (largest process)\n",
              reporter.counter("BM_Update/iterations:1").median, reporter.counter("BM_CurlVerifySha256sumSync/iterations:1").median);
  setup().nginx.reset();
  return 0;
}
