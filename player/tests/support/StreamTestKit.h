// Helpers of the stream tests: a transport stream made at test time with
// ffmpeg, a program run to its end, the PIDs of transport-stream bytes, and
// RTP interleaved on an RTSP connection taken apart.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace streamtest {

// Runs a program with its arguments (no shell); its exit status, -1 when it
// could not start. Its output goes to `logPath`.
inline int run(const std::vector<std::string>& args, const std::string& logPath = "/dev/null") {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A transport stream of `seconds` of test picture and tone (MPEG-2 video,
// MPEG audio) with the service name given; true when ffmpeg made it.
inline bool makeTs(const std::string& path, int seconds, const std::string& service = "qjn test") {
  return run({"/usr/bin/ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
              "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i", "sine=frequency=440", "-t",
              std::to_string(seconds), "-c:v", "mpeg2video", "-b:v", "800k", "-c:a", "mp2", "-metadata",
              "service_name=" + service, "-f", "mpegts", path}) == 0;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The PIDs of the 188-byte packets of `ts` (from its first sync byte on).
inline std::set<int> pidsOf(const std::string& ts) {
  std::set<int> pids;
  const size_t first = ts.find('\x47');
  for (size_t at = first; at != std::string::npos && at + 188 <= ts.size(); at += 188) {
    if (static_cast<uint8_t>(ts[at]) != 0x47) break;
    pids.insert((static_cast<uint8_t>(ts[at + 1]) & 0x1F) << 8 | static_cast<uint8_t>(ts[at + 2]));
  }
  return pids;
}

// The payloads of the RTP packets interleaved on channel 0 ("$", channel,
// 16-bit length, packet), each without its 12-byte header, in order; stops
// at the first byte that breaks the framing.
inline std::string rtpPayloadsOf(const std::string& interleaved, int* packets = nullptr) {
  std::string out;
  size_t at = 0;
  int count = 0;
  while (at + 4 <= interleaved.size() && interleaved[at] == '$') {
    const size_t len = static_cast<uint8_t>(interleaved[at + 2]) << 8 | static_cast<uint8_t>(interleaved[at + 3]);
    if (at + 4 + len > interleaved.size()) break;
    if (interleaved[at + 1] == 0 && len > 12) out.append(interleaved, at + 4 + 12, len - 12);
    at += 4 + len;
    ++count;
  }
  if (packets) *packets = count;
  return out;
}

}  // namespace streamtest
