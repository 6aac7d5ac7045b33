// The media sync beside lftp's "mirror", both against one vsftpd the
// benchmark starts on loopback (active mode on both sides):
// - 1,000 files of 10 KB in 20 folders;
// - 10 files of 200 MB (QJN_FTP_BENCH_LARGE_MB changes the size);
// each mirrored into an empty folder, three times per side, with the sync's
// pauses switched off. The pauses' own cost (2 s per data connection, 3 ms
// per 64 KB chunk) is measured on a subset of 20 small files and one 4 MB
// file with the pauses on. The end prints minimum and median times and the
// ratios ours / lftp.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "signage/sync/MediaSync.h"
#include "signage/sync/SyncState.h"
#include "signage/tests/support/Vsftpd.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRepetitions = 3;

void writeFile(const std::string& path, size_t size, unsigned seed) {
  fs::create_directories(fs::path(path).parent_path());
  std::string block(std::min<size_t>(size, 1 << 20), '\0');
  std::minstd_rand gen(seed + 1);
  for (auto& c : block) c = static_cast<char>(gen());
  std::ofstream out(path, std::ios::binary);
  for (size_t done = 0; done < size; done += block.size())
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
}

struct Server {
  std::unique_ptr<Vsftpd> ftp;
  std::string work;
};

Server& server() {
  static Server s = [] {
    Server made;
    made.ftp = std::make_unique<Vsftpd>();
    const std::string& t = made.ftp->tree();
    for (int i = 0; i < 1000; ++i) {
      char rel[64];
      snprintf(rel, sizeof rel, "/pictures/f%02d/p%04d.jpg", i % 20, i);
      writeFile(t + rel, 10 * 1024, static_cast<unsigned>(i));
    }
    const char* mb = getenv("QJN_FTP_BENCH_LARGE_MB");
    size_t large = static_cast<size_t>(mb ? atol(mb) : 200) * 1024 * 1024;
    for (int i = 0; i < 10; ++i) writeFile(t + "/videos/v" + std::to_string(i) + ".mp4", large, 5000 + i);
    for (int i = 0; i < 20; ++i)
      writeFile(t + "/ylm/s" + std::to_string(i) + ".ylm", 10 * 1024, 9000 + i);
    writeFile(t + "/ylm/big.bin", 4 * 1024 * 1024, 9999);
    made.ftp->start();
    char tmpl[] = "/tmp/qjn-ftpbench-XXXXXX";
    made.work = mkdtemp(tmpl);
    setenv("QJNBOX_IP", "127.0.0.1", 1);
    return made;
  }();
  return s;
}

// Prints the summary when the program ends.
struct Report {
  std::map<std::string, std::vector<double>> data;
  ~Report();
};

std::map<std::string, std::vector<double>>& results() {
  static Report r;
  return r.data;
}

// Our side: a mirror of `folder` alone (the others are hidden by the
// server path trick: the tree's other folders are mirrored only when asked).
double runOurs(const std::string& folder, bool pauses) {
  Server& s = server();
  std::string local = s.work + "/ours";
  fs::remove_all(local);
  fs::create_directories(local);
  SyncSettings& st = syncState().settings;
  st.localPath = local;
  st.serverPath = "/" + folder + "-only";
  st.ftpServer = "127.0.0.1";
  st.ftpServerPort = std::to_string(s.ftp->port());
  st.username = Vsftpd::kUser;
  st.password = s.ftp->password();
  setSyncPausesForTest(pauses ? 1 : 0);
  syncState().breakFlag = false;
  auto start = std::chrono::steady_clock::now();
  int ok = runSyncOnce();
  qjnbox_ftp_write_disk();
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) fprintf(stderr, "sync of %s failed\n", folder.c_str());
  return secs;
}

double runLftp(const std::string& folder) {
  Server& s = server();
  std::string local = s.work + "/lftp";
  fs::remove_all(local);
  fs::create_directories(local);
  std::string cmd = "lftp -u " + std::string(Vsftpd::kUser) + "," + s.ftp->password() + " -p " +
                    std::to_string(s.ftp->port()) +
                    " -e 'set ftp:passive-mode off; set net:max-retries 1; set cmd:fail-exit yes; "
                    "mirror /" + folder + "-only/" + folder + " " + local + "/" + folder +
                    "; quit' 127.0.0.1 >/dev/null 2>&1";
  auto start = std::chrono::steady_clock::now();
  int rc = system(cmd.c_str());
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (rc != 0) fprintf(stderr, "lftp mirror of %s failed\n", folder.c_str());
  return secs;
}

// Each side sees one media folder under "/<folder>-only", a link-free copy
// made by hard links, so both mirror exactly the same files.
void prepareOnly(const std::string& folder) {
  const std::string& t = server().ftp->tree();
  std::string only = t + "/" + folder + "-only/" + folder;
  if (fs::exists(only)) return;
  fs::create_directories(fs::path(only).parent_path());
  fs::copy(t + "/" + folder, only, fs::copy_options::recursive | fs::copy_options::create_hard_links);
}

void BM_Mirror(benchmark::State& state, std::string folder, bool lftp) {
  prepareOnly(folder);
  for (auto _ : state) {
    double secs = lftp ? runLftp(folder) : runOurs(folder, false);
    state.SetIterationTime(secs);
    results()[folder + (lftp ? " lftp" : " ours")].push_back(secs);
  }
}

void BM_Pauses(benchmark::State& state) {
  prepareOnly("ylm");
  for (auto _ : state) {
    double on = runOurs("ylm", true);
    double off = runOurs("ylm", false);
    state.SetIterationTime(on);
    results()["ylm pauses on"].push_back(on);
    results()["ylm pauses off"].push_back(off);
  }
}

BENCHMARK_CAPTURE(BM_Mirror, small_ours, std::string("pictures"), false)
    ->UseManualTime()->Iterations(kRepetitions)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mirror, small_lftp, std::string("pictures"), true)
    ->UseManualTime()->Iterations(kRepetitions)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mirror, large_ours, std::string("videos"), false)
    ->UseManualTime()->Iterations(kRepetitions)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mirror, large_lftp, std::string("videos"), true)
    ->UseManualTime()->Iterations(kRepetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pauses)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

Report::~Report() {
    auto stats = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return std::make_pair(v.front(), v[v.size() / 2]);
    };
    auto& r = data;
    for (const char* f : {"pictures", "videos"}) {
      auto o = r.find(std::string(f) + " ours");
      auto l = r.find(std::string(f) + " lftp");
      if (o == r.end() || l == r.end()) continue;
      auto so = stats(o->second);
      auto sl = stats(l->second);
      printf("%-9s ours min %.3f s median %.3f s | lftp min %.3f s median %.3f s | ratio min %.2f median %.2f\n",
             f, so.first, so.second, sl.first, sl.second, so.first / sl.first, so.second / sl.second);
    }
    auto on = r.find("ylm pauses on");
    auto off = r.find("ylm pauses off");
    if (on != r.end() && off != r.end())
      printf("pauses (21 data connections + 4 MB): on %.3f s, off %.3f s, cost %.3f s\n", on->second[0],
             off->second[0], on->second[0] - off->second[0]);
    fs::remove_all(server().work);
}

}  // namespace
