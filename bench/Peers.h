// What a benchmark program needs beside itself: a server it starts, a
// program it runs. One that is missing ends the program with a line that
// names it, never with an abort or with benchmarks that run on without it.
#pragma once

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace peers {

[[noreturn]] inline void missing(const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  std::exit(1);
}

inline void need(bool there, const std::string& what) {
  if (!there) missing(what);
}

// A server the program started: ends the program unless it is up, with the
// server's last log line.
template <class Server>
void needServer(const Server& server, const std::string& name) {
  need(server.ok(), name + " did not start (" + server.lastLogLine() + ")");
}

}  // namespace peers
