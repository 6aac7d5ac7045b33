// Presses remote-control keys on a running box: writes each EVENT as one line
// into the remote's FIFO ($QJNBOX_ROOT/dev/input/remote).
//   sendkey [-d MS] EVENT...
// EVENT is a line form of the remote: "OK", "MENU", "POWER", "0".."9" (DirectFB
// key names), "sym 0xF00F", "id 0xF66B", "id 0xF66B sym 0xF052",
// "release OK" or "button". -d waits MS milliseconds between events.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/BoxRoot.h"
#include "platform/RemoteFifo.h"

namespace {

int usage() {
  fprintf(stderr, "usage: sendkey [-d MS] EVENT...\n");
  return 2;
}

// Without events: what an EVENT may be, with every key name, so nobody has
// to guess a name such as VOLUME_UP.
int listEvents() {
  printf("usage: sendkey [-d MS] EVENT...\n"
         "EVENT: a key name, \"sym 0xF00F\", \"id 0xF66B\", \"id 0xF66B sym 0xF052\", \"release NAME\" or \"button\".\n"
         "Key names (any case):\n");
  size_t column = 0;
  for (const std::string& name : platform::remoteKeyNames()) {
    if (column > 0 && column + name.size() + 1 > 78) {
      printf("\n");
      column = 0;
    }
    printf("%s%s", column ? " " : "  ", name.c_str());
    column += name.size() + (column ? 1 : 2);
  }
  printf("\n");
  return 2;
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long delayMs = 0;
  int first = 1;
  if (first < argc && strcmp(argv[first], "-d") == 0) {
    if (first + 1 >= argc) return usage();
    char* end = nullptr;
    delayMs = strtol(argv[first + 1], &end, 10);
    if (*end != '\0' || delayMs < 0) return usage();
    first += 2;
  }
  if (argc == 1) return listEvents();
  if (first >= argc) return usage();

  for (int i = first; i < argc; ++i) {
    DFBInputEvent event;
    if (strchr(argv[i], '\n') || !platform::parseRemoteLine(argv[i], &event)) {
      fprintf(stderr, "sendkey: no remote event: %s\n", argv[i]);
      return 2;
    }
  }
  std::string path = platform::resolvePath(platform::kRemoteFifo);
  // Without a reader (no box running) a blocking open would wait forever.
  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    fprintf(stderr, "sendkey: %s: %s (is the box running with a visible screen?)\n", path.c_str(),
            strerror(errno));
    return 1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  for (int i = first; i < argc; ++i) {
    if (i > first && delayMs > 0) usleep(static_cast<useconds_t>(delayMs) * 1000);
    if (!writeAll(fd, std::string(argv[i]) + "\n")) {
      fprintf(stderr, "sendkey: %s: %s\n", path.c_str(), strerror(errno));
      close(fd);
      return 1;
    }
  }
  close(fd);
  return 0;
}
