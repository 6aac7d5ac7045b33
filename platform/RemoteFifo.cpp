#include "platform/RemoteFifo.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <directfb_keynames.h>
#pragma GCC diagnostic pop

#include "platform/BoxRoot.h"

namespace platform {
namespace {

// Longer lines are no event: they are dropped whole.
constexpr size_t kMaxLine = 4096;

// -1: follow the environment; 0 or 1: set by a test.
std::atomic<int> g_rawOverride{-1};
std::atomic<unsigned long> g_linesTaken{0};

bool rawMode() {
  int forced = g_rawOverride.load();
  if (forced >= 0) return forced != 0;
  const char* env = getenv("QJNBOX_REMOTE_RAW");
  return env && strcmp(env, "1") == 0;
}

bool parseNumber(const std::string& word, unsigned* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long v = strtoul(word.c_str(), &end, 0);
  if (errno || *end != '\0' || v > 0xFFFFFFFFUL) return false;
  *value = static_cast<unsigned>(v);
  return true;
}

const DirectFBKeySymbolNames(g_keyNames);

bool lookUpKeyName(const std::string& word, DFBInputDeviceKeySymbol* symbol) {
  for (const auto& entry : g_keyNames) {
    if (entry.name && strcasecmp(entry.name, word.c_str()) == 0) {
      *symbol = entry.symbol;
      return true;
    }
  }
  return false;
}

// "sym N", "id N" in any order, or a single key name.
bool parseKey(const std::vector<std::string>& words, size_t from, DFBInputEvent* event) {
  if (from >= words.size()) return false;
  if (words.size() - from == 1) {
    DFBInputDeviceKeySymbol symbol;
    if (!lookUpKeyName(words[from], &symbol)) return false;
    event->flags = static_cast<DFBInputEventFlags>(event->flags | DIEF_KEYSYMBOL);
    event->key_symbol = symbol;
    return true;
  }
  for (size_t i = from; i < words.size(); i += 2) {
    unsigned value;
    if (i + 1 >= words.size() || !parseNumber(words[i + 1], &value)) return false;
    if (words[i] == "sym") {
      event->flags = static_cast<DFBInputEventFlags>(event->flags | DIEF_KEYSYMBOL);
      event->key_symbol = static_cast<DFBInputDeviceKeySymbol>(value);
    } else if (words[i] == "id") {
      event->flags = static_cast<DFBInputEventFlags>(event->flags | DIEF_KEYID);
      event->key_id = static_cast<DFBInputDeviceKeyIdentifier>(value);
    } else {
      return false;
    }
  }
  return true;
}

typedef DFBResult (*WaitFn)(IDirectFBEventBuffer*, unsigned int, unsigned int);
typedef DirectResult (*ReleaseFn)(IDirectFBEventBuffer*);

// Reads the FIFO on a thread of its own and hands its events to one buffer.
class RemoteFeeder {
 public:
  RemoteFeeder(IDirectFBEventBuffer* buffer, bool raw)
      : m_pBuffer(buffer), m_fRaw(raw), m_pfnWait(buffer->WaitForEventWithTimeout),
        m_pfnRelease(buffer->Release) {}
  ~RemoteFeeder() { Stop(); }
  RemoteFeeder(const RemoteFeeder&) = delete;
  RemoteFeeder& operator=(const RemoteFeeder&) = delete;

  void Start();
  void Stop();
  DFBResult Wait(unsigned seconds, unsigned milliseconds);
  ReleaseFn OriginalRelease() const { return m_pfnRelease; }

 private:
  void Run();
  void OnBytes(const char* data, size_t n);
  void OnLine(const std::string& line);
  void Post(const DFBInputEvent& event) {
    DFBEvent e;
    memset(&e, 0, sizeof e);
    e.input = event;
    m_pBuffer->PostEvent(m_pBuffer, &e);
  }

  IDirectFBEventBuffer* m_pBuffer;
  bool m_fRaw;
  WaitFn m_pfnWait;
  ReleaseFn m_pfnRelease;
  std::string m_Partial;
  // Inside a line longer than kMaxLine: dropped up to its line feed.
  bool m_fOverLong = false;
  std::mutex m_Mutex;
  std::deque<DFBInputEvent> m_Pending;
  bool m_fWaiting = false;
  // OnLine posted an event for the key wait in progress.
  bool m_fPostedForWait = false;
  int m_nFifo = -1;
  int m_Stop[2] = {-1, -1};
  std::thread m_Thread;
};

std::mutex g_feedersMutex;
std::map<IDirectFBEventBuffer*, RemoteFeeder*>& feeders() {
  static std::map<IDirectFBEventBuffer*, RemoteFeeder*> map;
  return map;
}

RemoteFeeder* feederOf(IDirectFBEventBuffer* buffer) {
  std::lock_guard<std::mutex> hold(g_feedersMutex);
  auto it = feeders().find(buffer);
  return it == feeders().end() ? nullptr : it->second;
}

int openFifo() {
  std::string path = resolvePath(kRemoteFifo);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    if (!makeParentDirs(path) || (mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST)) {
      fprintf(stderr, "remote: cannot make %s: %s\n", path.c_str(), strerror(errno));
      return -1;
    }
  } else if (!S_ISFIFO(st.st_mode)) {
    fprintf(stderr, "remote: %s is no FIFO\n", path.c_str());
    return -1;
  }
  // Read and write, so the FIFO stays open between writers instead of
  // reporting an end after each one.
  int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fprintf(stderr, "remote: cannot open %s: %s\n", path.c_str(), strerror(errno));
  return fd;
}

void RemoteFeeder::Start() {
  m_nFifo = openFifo();
  if (m_nFifo < 0 || pipe2(m_Stop, O_CLOEXEC) != 0) return;
  m_Thread = std::thread([this] { Run(); });
}

void RemoteFeeder::Stop() {
  if (m_Thread.joinable()) {
    char c = 0;
    (void)!write(m_Stop[1], &c, 1);
    m_Thread.join();
  }
  for (int* fd : {&m_nFifo, &m_Stop[0], &m_Stop[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void RemoteFeeder::Run() {
  char chunk[512];
  for (;;) {
    pollfd fds[2] = {{m_nFifo, POLLIN, 0}, {m_Stop[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    ssize_t n = read(m_nFifo, chunk, sizeof chunk);
    if (n > 0) OnBytes(chunk, static_cast<size_t>(n));
  }
}

void RemoteFeeder::OnBytes(const char* data, size_t n) {
  const char* end = data + n;
  while (data < end) {
    const char* nl = static_cast<const char*>(memchr(data, '\n', static_cast<size_t>(end - data)));
    const char* stop = nl ? nl : end;
    if (!m_fOverLong) {
      m_Partial.append(data, static_cast<size_t>(stop - data));
      // A writer that never ends its line must not grow the buffer forever;
      // what follows up to the line feed belongs to the same line, so a key
      // line cannot hide in its tail.
      if (m_Partial.size() > kMaxLine) {
        m_Partial.clear();
        m_fOverLong = true;
      }
    }
    if (!nl) return;
    if (m_fOverLong) {
      fprintf(stderr, "remote: line over %zu bytes dropped\n", kMaxLine);
      m_fOverLong = false;
      ++g_linesTaken;
    } else {
      OnLine(m_Partial);
    }
    m_Partial.clear();
    data = nl + 1;
  }
}

void RemoteFeeder::OnLine(const std::string& line) {
  DFBInputEvent event;
  if (!parseRemoteLine(line, &event)) {
    if (line.find_first_not_of(" \t\r") != std::string::npos)
      fprintf(stderr, "remote: no event in \"%s\"\n", line.c_str());
    ++g_linesTaken;
    return;
  }
  std::lock_guard<std::mutex> hold(m_Mutex);
  if (m_fRaw || (m_fWaiting && m_Pending.empty())) {
    // One event per key wait: the wait that takes this one is over.
    if (!m_fRaw) {
      m_fWaiting = false;
      m_fPostedForWait = true;
    }
    Post(event);
  } else {
    m_Pending.push_back(event);
  }
  ++g_linesTaken;
}

DFBResult RemoteFeeder::Wait(unsigned seconds, unsigned milliseconds) {
  // Drain waits (the reader's 1 ms looks) see only what is already in the
  // buffer; any longer wait is a key wait, however short the next timer
  // makes it.
  if (m_fRaw || (seconds == 0 && milliseconds <= kDrainWaitMs)) return m_pfnWait(m_pBuffer, seconds, milliseconds);
  {
    std::lock_guard<std::mutex> hold(m_Mutex);
    if (!m_Pending.empty()) {
      Post(m_Pending.front());
      m_Pending.pop_front();
    } else {
      m_fWaiting = true;
    }
  }
  DFBResult result = m_pfnWait(m_pBuffer, seconds, milliseconds);
  std::lock_guard<std::mutex> hold(m_Mutex);
  if (m_fPostedForWait && result != DFB_OK) {
    // The key came after the wait had ended: a reader that goes by the
    // result would leave it to its next drain, which throws it away. It goes
    // back to the front of the queue for the next key wait. Nothing else is
    // in the buffer: the wait found it empty, and only one event is posted
    // per wait.
    DFBEvent late;
    if (m_pBuffer->GetEvent(m_pBuffer, &late) == DFB_OK) m_Pending.push_front(late.input);
  }
  m_fWaiting = false;
  m_fPostedForWait = false;
  return result;
}

DFBResult waitWrapper(IDirectFBEventBuffer* thiz, unsigned int seconds, unsigned int milliseconds) {
  RemoteFeeder* feeder = feederOf(thiz);
  return feeder ? feeder->Wait(seconds, milliseconds) : DFB_DEAD;
}

DirectResult releaseWrapper(IDirectFBEventBuffer* thiz) {
  RemoteFeeder* feeder = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_feedersMutex);
    auto it = feeders().find(thiz);
    if (it == feeders().end()) return DR_DEAD;
    feeder = it->second;
    feeders().erase(it);
  }
  ReleaseFn release = feeder->OriginalRelease();
  delete feeder;
  return release(thiz);
}

}  // namespace

unsigned long remoteLinesTaken() { return g_linesTaken.load(); }

bool parseRemoteLine(const std::string& line, DFBInputEvent* event) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return false;

  memset(event, 0, sizeof *event);
  event->clazz = DFEC_INPUT;
  event->type = DIET_KEYPRESS;
  struct timeval now;
  gettimeofday(&now, nullptr);
  event->timestamp = now;

  if (words[0] == "button") {
    if (words.size() != 1) return false;
    event->type = DIET_BUTTONPRESS;
    event->flags = DIEF_NONE;
    event->button = DIBI_LEFT;
    return true;
  }
  size_t from = 0;
  if (words[0] == "release") {
    event->type = DIET_KEYRELEASE;
    from = 1;
  }
  return parseKey(words, from, event);
}

DFBResult createRemoteEventBuffer(IDirectFB* dfb, IDirectFBEventBuffer** buffer) {
  if (!dfb || !buffer) return DFB_INVARG;
  IDirectFBEventBuffer* made = nullptr;
  DFBResult result = dfb->CreateEventBuffer(dfb, &made);
  if (result != DFB_OK) return result;
  auto* feeder = new RemoteFeeder(made, rawMode());
  {
    std::lock_guard<std::mutex> hold(g_feedersMutex);
    feeders()[made] = feeder;
  }
  // The buffer's operations are per instance: these two of this buffer
  // alone go through the feeder.
  made->WaitForEventWithTimeout = waitWrapper;
  made->Release = releaseWrapper;
  feeder->Start();
  *buffer = made;
  return DFB_OK;
}

void setRemoteRawMode(bool raw) { g_rawOverride = raw ? 1 : 0; }

std::vector<std::string> remoteKeyNames() {
  std::vector<std::string> names;
  for (const auto& entry : g_keyNames)
    if (entry.name) names.emplace_back(entry.name);
  return names;
}

}  // namespace platform
