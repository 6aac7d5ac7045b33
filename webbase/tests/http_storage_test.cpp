#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "NetTestKit.h"
#include "toolkit/tests/support/ThreadSanitizer.h"
#include "webbase/net/HTTPJob.h"
#include "webbase/net/TCPSocket.h"

// Storage that runs out while a response arrives: this program's array
// allocations that may fail (the nothrow form, which buffers use) fail on
// demand when their size lies in a chosen band. Built with ThreadSanitizer,
// the program keeps the runtime's operators and skips the failures.

namespace {

std::atomic<size_t> g_failFrom{0};
std::atomic<size_t> g_failBelow{0};

#ifndef QJN_THREAD_SANITIZER
void* allocate(size_t n) { return malloc(n ? n : 1); }
#endif

}  // namespace

#ifndef QJN_THREAD_SANITIZER
void* operator new[](size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  if (n >= g_failFrom.load() && n < g_failBelow.load()) return nullptr;
  return allocate(n);
}
void operator delete[](void* p) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
#endif

namespace {

using namespace nettest;
using std::string;
using std::vector;

constexpr int C = HTTP_EVT_CONNECTING, K = HTTP_EVT_CONNECTED, S = HTTP_EVT_SENDING,
              H = HTTP_EVT_HEADERS, E = HTTP_EVT_DONE, F = HTTP_EVT_FAILED;

// Arms the failing band at the event `at`; disarms it when the exchange ends.
struct Starved {
  Recording rec;
  int at = 0;
  size_t from = 0, below = 0;
};

void starve(void* user, _HTTPPackage* p) {
  auto* s = static_cast<Starved*>(user);
  record(&s->rec, p);
  if (p->m_nEvent == s->at) {
    g_failFrom = s->from;
    g_failBelow = s->below;
  }
  if (p->m_nEvent == E || p->m_nEvent == F) g_failBelow = 0;
}

TEST(HttpStorage, ABodyThatCannotBeStoredFails) {
#ifdef QJN_THREAD_SANITIZER
  GTEST_SKIP() << "allocations cannot be made to fail under ThreadSanitizer";
#endif
  struct Case {
    const char* name;
    string head, body;  // sent apart, so the body comes in a later receive
    int at;
    size_t from, below;
    vector<int> shape;
  } cases[] = {
      // No length: nothing but the close would tell the receiver a piece is
      // missing.
      {"later piece, no length", "HTTP/1.0 200 OK\r\n\r\n", string(5000, 'b'), H, 1, SIZE_MAX,
       {C, K, S, H, F}},
      {"later piece, length of 2 MB", "HTTP/1.0 200 OK\r\nContent-Length: 2100000\r\n\r\n",
       string(2100000, 'b'), H, 1, SIZE_MAX, {C, K, S, H, F}},
      // The body bytes that came with the header block (the receive buffer
      // of 32 KB is already there).
      {"first piece", "HTTP/1.0 200 OK\r\n\r\n" + string(100, 'a'), "", K, 1536, 32768, {C, K, S, H, F}},
      {"not HTTP: all body", "<html>" + string(100, 'a'), "", K, 1536, 32768, {C, K, S, H, F}},
  };
  for (const auto& c : cases) {
    Starved s;
    s.at = c.at;
    s.from = c.from;
    s.below = c.below;
    RawServer server([&](int fd, const string&) {
      writeAll(fd, c.head);
      if (c.body.empty()) return;
      // The body goes once the client has handed the header block over.
      loadwait::eventually(
          [&] {
            const auto ev = s.rec.eventsCopy();
            return std::find(ev.begin(), ev.end(), H) != ev.end();
          },
          std::chrono::seconds(5), std::chrono::milliseconds(1));
      writeAll(fd, c.body);
    });
    _XBXTCPSocket::mfxInitn2ipTbl();
    _HTTPJob job(1, 0, _URL(String(url(server.port(), "/").c_str())), nullptr, nullptr, starve, &s);
    job.init();
    EXPECT_EQ(job.job(), 0) << c.name;
    g_failBelow = 0;
    EXPECT_EQ(s.rec.shape(), c.shape) << c.name;
    EXPECT_EQ(job.m_pClient.load()->m_nLastError, TCP_ERR_NO_STORAGE) << c.name;
    job.final();
    _XBXTCPSocket::mfxReleasen2ipTbl();
  }
}

}  // namespace
