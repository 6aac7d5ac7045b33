/*
 * Logs each command line and answers from a mutex-guarded table of prefixes; only an exact "sync"
 * acts on the machine.
 */
#include "platform/CommandRunner.h"

#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/LogWriter.h"

namespace platform {
namespace {
std::mutex g_resultMutex;
std::map<std::string, int> g_results;

int resultFor(const std::string& commandLine) {
  std::lock_guard<std::mutex> lock(g_resultMutex);
  size_t best = 0;
  int result = 0;
  for (const auto& [prefix, value] : g_results) {
    // With "ifconfig" set to 1 and "ifconfig eth0" to 2, "ifconfig eth0 up" gives 2. The >= lets
    // an empty prefix, of length 0, set the result for otherwise unmatched commands.
    if (commandLine.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= best) {
      best = prefix.size();
      result = value;
    }
  }
  return result;
}
}  // namespace

int runCommand(const std::string& commandLine) {
  appendLogLine(kCommandLog, commandLine);
  // Flushing the page cache is harmless and is what the box asked for.
  if (commandLine == "sync") ::sync();
  return resultFor(commandLine);
}

void setCommandResult(const std::string& prefix, int result) {
  std::lock_guard<std::mutex> lock(g_resultMutex);
  g_results[prefix] = result;
}

void clearCommandResults() {
  std::lock_guard<std::mutex> lock(g_resultMutex);
  g_results.clear();
}

}  // namespace platform
