// What an address a script gives a picture costs the C++ heap, from the
// script's string to the request nginx receives: four copies, each kept by
// an owner. The element's attribute (the script's string converted straight
// into it); the address resolved, whose complete text the picture's
// resource, the loader's job and its answer share, and whose path the job
// takes from the resource; the request's bytes. The status line holds only
// what a line can show. An address at its 1 MiB bound made some thirty
// copies, each a fresh mapping of the C heap with its page faults.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench/HeapCount.h"
#include "browser/entry/BrowserApp.h"
#include "browser/script/CopyBounds.h"
#include "browser/tests/support/Poll.h"
#include "browser/tests/support/ScriptPageKit.h"
#include "webbase/net/Loader.h"
#include "webbase/tests/LocalServers.h"

namespace {

// nginx taking request lines up to 2 MiB, logging each request's target
// and its answer.
class LongLineNginx : public nettest::NginxServer {
 public:
  LongLineNginx() { startNginx("$request_uri $status", "", "    large_client_header_buffers 4 2m;\n"); }
  // The logged request targets (nginx logs a request once its answer went).
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    std::istringstream in(readFile("access.log"));
    for (std::string line; std::getline(in, line);) out.push_back(line.substr(0, line.find(' ')));
    return out;
  }
};

bool loaderIdle() {
  _MutexHold run(*_Loader::m_pmxRunQue);
  _MutexHold wait(*_Loader::m_pmxWaitQue);
  return _Loader::m_pRunQue->Count() == 0 && _Loader::m_pWaitQue->Count() == 0;
}

class PictureAddressCopies : public ScriptPageKit {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ScriptPageKit::SetUp());
    _BrowserApp::m_pLoader = &loader;
  }
  void TearDown() override {
    _BrowserApp::m_pLoader = nullptr;
    ScriptPageKit::TearDown();
  }

  _Loader loader{2};
};

TEST_F(PictureAddressCopies, AnAddressAtItsBoundIsCopiedByItsOwnersOnly) {
#ifdef QJN_THREAD_SANITIZER
  GTEST_SKIP() << "the heap's copies are counted by a replaced operator new, which ThreadSanitizer's runtime keeps";
#endif
  LongLineNginx nginx;
  ASSERT_TRUE(nginx.ok());
  const std::string page = nginx.url("/pics/page.htm");
  // Each row's address is made to reach the bound exactly.
  struct Row {
    const char* name;
    std::string head;    // the address's start, as the script writes it
    std::string target;  // the start of the request's target
  } rows[] = {
      {"absolute", nginx.url("/a"), "/a"},
      {"relative to the page", "b", "/pics/b"},
      {"from the root, with a query", "/c.png?q=", "/c.png?q="},
  };
  size_t logged = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    load("<html><body><img id=p width=8 height=8></body></html>", page.c_str());
    const size_t fill = kAddressLimit - r.head.size();
    // A flat string of the engine before counting: its own copies are the
    // engine's business.
    run("var a = '" + r.head + "' + 's'.repeat(" + std::to_string(fill) + "); a.indexOf('x');");
    const long long before = heap::handedOut.load();
    run("document.getElementById('p').src = a");
    // The wait itself takes nothing from the heap.
    ASSERT_TRUE(polltest::eventually(loaderIdle));
    const long long copied = heap::handedOut.load() - before;
    // Whole on the wire.
    ASSERT_TRUE(polltest::eventually([&] { return nginx.targets().size() == logged + 1; }));
    const std::string target = nginx.targets()[logged++];
    EXPECT_EQ(target.size(), r.target.size() + fill);
    EXPECT_EQ(target.compare(0, r.target.size(), r.target), 0) << target.substr(0, 40);
    // Those four copies, with room for the small blocks of the way.
    EXPECT_LE(copied, 4 * static_cast<long long>(kAddressLimit) + 65536) << copied / double(kAddressLimit);
  }
}

}  // namespace
