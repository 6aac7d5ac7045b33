// The media sync beside lftp's "mirror", both against one vsftpd the
// benchmark starts on loopback (active mode on both sides):
// - 1,000 files of 10 KB in 20 folders;
// - 10 files of 200 MB (QJN_FTP_BENCH_LARGE_MB changes the size);
// each mirrored into an empty folder, three times per side, with the sync's
// pauses switched off. The pauses' own cost (2 s per data connection, 3 ms
// per 64 KB chunk) is measured on a subset of 20 small files and one 4 MB
// file with the pauses on. The end prints minimum and median times and the
// ratios ours / lftp.
//
// Large folders, our side only: a sync of one folder of 25,000, 50,000,
// 100,000 and 200,000 one-byte files whose mirror is already equal (the
// mirror is the served folder itself, so nothing is fetched: the run is the
// listing, the local tree and their comparison), sizes interleaved, three
// rounds; the end prints min and median time, the time per file against
// the 25,000 row's, and the peak heap of each. QJN_FTP_BENCH_MANY=N (e.g.
// 100000) adds one mirror of N new one-byte files into an empty folder
// (every file its own data connection).
//
// QJN_FTP_BENCH_PYFTPD_MANY=N (e.g. 100000) mirrors N new one-byte files
// from Debian's pyftpdlib in active mode, pauses off, into an empty folder:
// that server connects from a new local port of its own for every transfer
// and, at full speed, runs out of them within a minute and answers 425,
// which the sync waits out. It prints whether the run was whole, the files
// in place, the time and the PORT commands refused.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/Peers.h"
#include "signage/sync/MediaSync.h"
#include "signage/sync/SyncState.h"
#include "signage/tests/support/Pyftpd.h"
#include "signage/tests/support/Vsftpd.h"
#include "HeapCount.h"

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
    try {
      made.ftp = std::make_unique<Vsftpd>();
    } catch (const std::exception& e) {
      peers::missing(e.what());
    }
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
    try {
      made.ftp->start();
    } catch (const std::exception& e) {
      peers::missing(e.what());
    }
    char tmpl[] = "/tmp/qjn-ftpbench-XXXXXX";
    made.work = mkdtemp(tmpl);
    setenv("QJNBOX_IP", "127.0.0.1", 1);
    // vsftpd lists times in UTC; the mirror compares them in local time.
    setenv("TZ", "UTC", 1);
    tzset();
    return made;
  }();
  return s;
}

// Prints the summary when the program ends.
struct Report {
  std::map<std::string, std::vector<double>> data;
  std::map<std::string, long long> peaks;  // heap bytes
  ~Report();
};

Report& report() {
  static Report r;
  return r;
}

std::map<std::string, std::vector<double>>& results() { return report().data; }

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

constexpr int kLargeFolders[] = {25000, 50000, 100000, 200000};

std::string largeFolder(int files) { return "/unchanged-" + std::to_string(files); }

std::string smallFileName(int i) {
  char name[32];
  snprintf(name, sizeof name, "/f%06d.jpg", i);
  return name;
}

// The served folder "<largeFolder(files)>/pictures" of `files` one-byte
// files, made when missing: hard links to the files of `linkFrom` when
// given, else new files.
void prepareServedFolder(int files, const std::string& linkFrom = "") {
  const std::string dir = server().ftp->tree() + largeFolder(files) + "/pictures";
  if (fs::exists(dir)) return;
  fs::create_directories(dir);
  for (int i = 0; i < files; ++i) {
    if (linkFrom.empty()) std::ofstream(dir + smallFileName(i), std::ios::binary) << 'x';
    else fs::create_hard_link(linkFrom + smallFileName(i), dir + smallFileName(i));
  }
}

// One folder of the largest count; the smaller ones link to its first files.
void prepareLargeFolders() {
  const int largest = kLargeFolders[std::size(kLargeFolders) - 1];
  prepareServedFolder(largest);
  for (int files : kLargeFolders)
    prepareServedFolder(files, server().ftp->tree() + largeFolder(largest) + "/pictures");
}

// A sync of `serverPath` into `localPath`, pauses off; its time, and false
// when it failed.
double timedSync(const std::string& serverPath, const std::string& localPath, bool* ok) {
  Server& s = server();
  SyncSettings& st = syncState().settings;
  st.localPath = localPath;
  st.serverPath = serverPath;
  st.ftpServer = "127.0.0.1";
  st.ftpServerPort = std::to_string(s.ftp->port());
  st.username = Vsftpd::kUser;
  st.password = s.ftp->password();
  setSyncPausesForTest(0);
  syncState().breakFlag = false;
  auto start = std::chrono::steady_clock::now();
  *ok = runSyncOnce() == 1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_UnchangedLargeFolders(benchmark::State& state) {
  prepareLargeFolders();
  for (auto _ : state) {
    double all = 0;
    for (int files : kLargeFolders) {
      const std::string folder = largeFolder(files);
      heap::peak = heap::inUse.load();
      const long long before = heap::inUse.load();
      bool ok = false;
      double secs = timedSync(folder, server().ftp->tree() + folder, &ok);
      if (!ok || qjnbox_ftp_check_write_disk())
        fprintf(stderr, "sync of the equal folder of %d files failed or queued updates\n", files);
      const std::string key = "unchanged " + std::to_string(files);
      results()[key].push_back(secs);
      long long& peak = report().peaks[key];
      peak = std::max(peak, heap::peak.load() - before);
      all += secs;
    }
    state.SetIterationTime(all);
  }
}

void BM_ManyNewFiles(benchmark::State& state, int files) {
  const std::string source = largeFolder(files);
  prepareServedFolder(files);
  for (auto _ : state) {
    const std::string local = server().work + "/many";
    fs::remove_all(local);
    fs::create_directories(local);
    bool ok = false;
    double secs = timedSync(source, local, &ok);
    qjnbox_ftp_write_disk();
    size_t placed = 0;
    for (auto it = fs::directory_iterator(local + "/pictures"); it != fs::directory_iterator(); ++it) ++placed;
    fprintf(stderr, "new files: %d listed, run %s, %zu in place, %.1f s\n", files, ok ? "whole" : "failed",
            placed, secs);
    results()["new " + std::to_string(files)].push_back(secs);
    state.SetIterationTime(secs);
    fs::remove_all(local);
  }
}

int countPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.compare(0, prefix.size(), prefix) == 0;
  }));
}

void BM_ManyNewFilesFromPyftpdlib(benchmark::State& state, int files) {
  Pyftpd ftp;
  fs::create_directories(ftp.tree() + "/pictures");
  for (int i = 0; i < files; ++i) std::ofstream(ftp.tree() + "/pictures" + smallFileName(i), std::ios::binary) << 'x';
  try {
    ftp.start("", 4 * 3600);
  } catch (const std::exception& e) {
    peers::missing(e.what());
  }
  char tmpl[] = "/tmp/qjn-ftpbench-py-XXXXXX";
  const std::string local = mkdtemp(tmpl);
  setenv("QJNBOX_IP", "127.0.0.1", 1);
  setenv("TZ", "UTC", 1);
  tzset();
  for (auto _ : state) {
    SyncSettings& st = syncState().settings;
    st.localPath = local;
    st.serverPath = "";
    st.ftpServer = "127.0.0.1";
    st.ftpServerPort = std::to_string(ftp.port());
    st.username = Pyftpd::kUser;
    st.password = Pyftpd::kPassword;
    setSyncPausesForTest(0);
    syncState().breakFlag = false;
    auto start = std::chrono::steady_clock::now();
    const bool ok = runSyncOnce() == 1;
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    qjnbox_ftp_write_disk();
    size_t placed = 0;
    if (fs::exists(local + "/pictures"))
      for (auto it = fs::directory_iterator(local + "/pictures"); it != fs::directory_iterator(); ++it) ++placed;
    const std::vector<std::string> cmds = ftp.commands();
    const int ports = countPrefix(cmds, "PORT "), lists = countPrefix(cmds, "LIST"),
              retrs = countPrefix(cmds, "RETR "), users = countPrefix(cmds, "USER ");
    fprintf(stderr,
            "pyftpdlib, %d new files: run %s, %zu in place, %.1f s; %d sessions, %d PORT, %d LIST, %d RETR, "
            "%d PORT refused (425)\n",
            files, ok ? "whole" : "failed", placed, secs, users, ports, lists, retrs, ports - lists - retrs);
    results()["pyftpdlib new " + std::to_string(files)].push_back(secs);
    state.SetIterationTime(secs);
  }
  fs::remove_all(local);
}

const bool kPyftpdManyRegistered = [] {
  const char* many = getenv("QJN_FTP_BENCH_PYFTPD_MANY");
  if (!many || atoi(many) <= 0) return false;
  benchmark::RegisterBenchmark("BM_ManyNewFilesFromPyftpdlib", BM_ManyNewFilesFromPyftpdlib, atoi(many))
      ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  return true;
}();

const bool kManyRegistered = [] {
  const char* many = getenv("QJN_FTP_BENCH_MANY");
  if (!many || atoi(many) <= 0) return false;
  benchmark::RegisterBenchmark("BM_ManyNewFiles", BM_ManyNewFiles, atoi(many))
      ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  return true;
}();

BENCHMARK(BM_UnchangedLargeFolders)->UseManualTime()->Iterations(kRepetitions)->Unit(benchmark::kMillisecond);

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
    double perFile25k = 0;
    for (int files : kLargeFolders) {
      const std::string key = "unchanged " + std::to_string(files);
      auto u = r.find(key);
      if (u == r.end()) continue;
      auto su = stats(u->second);
      const double perFile = su.second / files * 1e6;
      if (!perFile25k) perFile25k = perFile;
      printf("equal mirror of %6d files: min %.3f s median %.3f s | %.2f us per file, %.2fx the 25,000 row's "
             "(goal under 2x: %s) | peak heap %.1f MB\n",
             files, su.first, su.second, perFile, perFile / perFile25k, perFile < 2 * perFile25k ? "met" : "NOT met",
             peaks[key] / 1048576.0);
    }
    auto on = r.find("ylm pauses on");
    auto off = r.find("ylm pauses off");
    if (on != r.end() && off != r.end())
      printf("pauses (21 data connections + 4 MB): on %.3f s, off %.3f s, cost %.3f s\n", on->second[0],
             off->second[0], on->second[0] - off->second[0]);
    fs::remove_all(server().work);
}

}  // namespace
