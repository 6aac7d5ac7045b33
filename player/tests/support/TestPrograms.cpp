#include "player/tests/support/TestPrograms.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "toolkit/tests/support/LoadWait.h"

extern char** environ;

namespace testdouble {

int runProgram(const std::vector<std::string>& argv, const std::string& logPath, int timeoutSeconds) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + loadwait::scaled(std::chrono::seconds(timeoutSeconds));
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool makeTestAsf(const std::string& path, int seconds) {
  const std::string duration = std::to_string(seconds);
  return runProgram({"/usr/bin/ffmpeg", "-hide_banner", "-nostdin", "-y", "-f", "lavfi", "-i",
                     "testsrc=size=160x120:rate=10:duration=" + duration, "-f", "lavfi", "-i",
                     "sine=frequency=440:duration=" + duration, "-f", "asf", path},
                    path + ".log", 120) == 0;
}

}  // namespace testdouble
