#include "platform/LogWriter.h"

#include <cstdio>
#include <fstream>
#include <mutex>

#include "platform/BoxRoot.h"

namespace platform {
namespace {
std::mutex g_logMutex;
// A box that runs for months would fill its disk: a log that passes this size
// moves to "<name>.1" (replacing the one before) and starts afresh.
constexpr long kRotateBytes = 8L << 20;
}

bool appendLogLine(const std::string& boxPath, const std::string& line) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  std::string host = resolvePath(boxPath);
  if (!makeParentDirs(host)) return false;
  FILE* f = std::fopen(host.c_str(), "a");
  if (!f) return false;
  bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fputc('\n', f) != EOF;
  const long size = std::ftell(f);
  ok = (std::fclose(f) == 0) && ok;
  if (ok && size > kRotateBytes) std::rename(host.c_str(), (host + ".1").c_str());
  return ok;
}

std::vector<std::string> readLogLines(const std::string& boxPath) {
  std::vector<std::string> lines;
  std::ifstream in(resolvePath(boxPath));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

}  // namespace platform
