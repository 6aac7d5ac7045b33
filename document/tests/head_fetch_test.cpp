// Sheets and scripts a page names, fetched by the real loader from nginx on
// 127.0.0.1 inside the parse: the request lines, redirects followed in the
// parsing thread, error answers, the size cap with and without a length,
// the stale transaction, file sheets of trusted and untrusted pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/head/HeadFetch.h"
#include "document/page/HTMLPage.h"
#include "document/tests/doubles/ImageServicesDouble.h"
#include "document/tests/support/SheetNginx.h"
#include "layout/tests/support/BrowserDouble.h"
#include "platform/TempBoxRoot.h"
#include "webbase/net/BrowserVersion.h"
#include "webbase/net/FileJob.h"
#include "webbase/net/HTTPPackage.h"
#include "webbase/net/Loader.h"

namespace {

// These tests drive the fetcher directly, without parsing any markup. A page supplies the base
// address, the transaction and the client tag; the written address is resolved and fetched through
// the global loader; and a recording subclass takes the place of the code that would apply the
// result. When the fetch call returns, its outcome can be read at once from the recorded bodies,
// the request count, the status lines and the server's list of requests.
std::string text(const String& s) { return s.data() ? std::string(s.data(), static_cast<size_t>(s.length())) : ""; }

// The client tags of the jobs running in callers' threads just now.
std::vector<long> tagsRunningHere() {
  std::vector<long> tags;
  // The queue is a static shared by all loaders, so the lock is held for the whole walk.
  _MutexHold hold(*_Loader::m_pmxRun_No_thread);
  for (DListIterator<_Job*> it(*_Loader::m_pRun_No_thread_Que); it.Valid(); ++it) tags.push_back((*it)->m_lClientTag);
  return tags;
}

// A fetch that records what it would apply, where, and which jobs ran then.
class RecordingFetch : public _HeadFetch {
 public:
  using _HeadFetch::_HeadFetch;
  struct Applied {
    std::string body;
    std::string url;
    std::thread::id thread;
    // Taken inside the apply call, so it shows whether the job was still queued as running at that
    // moment.
    std::vector<long> runningTags;
  };
  std::vector<Applied> applied;

 protected:
  void applyHTTP(_HTTPPackage* package) override {
    // A package may have no body; that is recorded as an empty string, so the call itself still
    // counts as applied.
    const _Buffer* body = package->wholeBody();
    applied.push_back({body ? std::string(body->m_pData, static_cast<size_t>(body->m_lSize)) : "",
                       text(package->m_URL), std::this_thread::get_id(), tagsRunningHere()});
  }
  void applyFile(_FilePackage* package) override {
    // The size of a file package counts one byte beyond the text, which is left out here. The 16
    // characters of "B { color: red }" come with a size of 17.
    applied.push_back({std::string(package->m_pData, static_cast<size_t>(package->m_lSize - 1)), text(package->m_URL),
                       std::this_thread::get_id(), tagsRunningHere()});
  }
};

bool shown(const std::string& line) {
  for (const auto& m : image_double::messages())
    if (m == line) return true;
  return false;
}

// Puts the loader and a matching transaction in place, so a fetch goes ahead unless the test
// changes one of them. The destructor clears the global pointer before deleting the loader it
// points to.
class HeadFetchTest : public testing::Test {
 protected:
  HeadFetchTest() {
    image_double::clear();
    image_double::loaderOn = true;
    browserDouble().xct = kXct;
    g_pNetWorkLoader = loader;
    nginx.put("css/a.css", "P { color: red }");
  }
  ~HeadFetchTest() override {
    g_pNetWorkLoader = nullptr;
    delete loader;
    image_double::clear();
  }
  // The markup is empty and parse() is never called; the page serves only as the owner of the
  // fetch.
  std::unique_ptr<_HTMLPage> page(const std::string& url) {
    auto p = std::make_unique<_HTMLPage>(&view, String(""), String(url.c_str()), String("text/html"));
    p->setXctID(kXct);
    return p;
  }
  // Fetches what the page wrote (resolved against its URL) as a sheet.
  std::unique_ptr<RecordingFetch> fetch(_HTMLPage& p, const std::string& written,
                                        const _HeadFetch::Road& road = _HeadFetch::kSheet) {
    auto f = std::make_unique<RecordingFetch>(&p, road);
    // The fetcher gets both forms, the text as written and the address resolved against the page's
    // base. It works in the calling thread, so the returned object already holds the result.
    f->fetch(String(written.c_str()), _URL(p.m_strBaseURL, String(written.c_str())));
    return f;
  }

  static constexpr long kXct = 9;
  headtest::SheetNginx nginx;
  _Loader* loader = new _Loader(2);
  platform::TempBoxRoot box;
  TestView view;
};

TEST_F(HeadFetchTest, OneGetWithTheBoxsLinesAppliedInThisThread) {
  ASSERT_TRUE(nginx.ok());
  auto p = page(nginx.url("/page.htm"));
  auto f = fetch(*p, "css/a.css");
  ASSERT_EQ(f->applied.size(), 1u);
  EXPECT_EQ(f->applied[0].body, "P { color: red }");
  EXPECT_EQ(f->applied[0].thread, std::this_thread::get_id());
  // The page's own tag is the single entry: the job runs in the caller's thread under that tag and
  // is still listed while its body is being applied.
  EXPECT_EQ(f->applied[0].runningTags, std::vector<long>{p->m_lClientTag});
  const auto lines = nginx.waitRequests("/css/a.css", 1);
  ASSERT_EQ(lines.size(), 1u);
  // The fields are the request line, host, user agent, referer and status. The "-" means that no
  // referer was sent.
  EXPECT_EQ(lines[0], "GET /css/a.css HTTP/1.0|" + nginx.host() + "|" + _BrowserVersion::m_szUserAgent + "|-|200");
  EXPECT_TRUE(shown("Homepage css data is receive ok!"));
  EXPECT_FALSE(shown("Homepage jscript data is receive ok!"));

  // A script says so in its own words.
  image_double::clear();
  // The same file fetched on the script road: the body arrives the same way and only the status
  // wording differs.
  auto s = fetch(*p, "css/a.css", _HeadFetch::kScript);
  ASSERT_EQ(s->applied.size(), 1u);
  EXPECT_TRUE(shown("Homepage jscript data is receive ok!"));
  EXPECT_TRUE(shown("js datasending..." + text(String(s->applied[0].url.c_str()))));
}

// Three redirects and the final answer make four requests. Each hop must name the address before
// it as referer, and the first has none.
TEST_F(HeadFetchTest, RedirectsAreFollowedHereWithTheRedirectedURLAsReferer) {
  ASSERT_TRUE(nginx.ok());
  auto p = page(nginx.url("/page.htm"));
  auto f = fetch(*p, nginx.url("/r1/css/a.css"));
  ASSERT_EQ(f->applied.size(), 1u);
  EXPECT_EQ(f->applied[0].body, "P { color: red }");
  EXPECT_EQ(f->applied[0].thread, std::this_thread::get_id());
  EXPECT_EQ(f->requests(), 4);
  const struct {
    const char* path;
    std::string referer;
    const char* status;
  } hops[] = {{"/r1/css/a.css", "-", "302"},
              {"/r2/css/a.css", nginx.url("/r1/css/a.css"), "302"},
              {"/r3/css/a.css", nginx.url("/r2/css/a.css"), "301"},
              {"/css/a.css", nginx.url("/r3/css/a.css"), "200"}};
  for (const auto& hop : hops) {
    SCOPED_TRACE(hop.path);
    const auto lines = nginx.waitRequests(hop.path, 1);
    ASSERT_EQ(lines.size(), 1u);
    const std::string tail = "|" + nginx.host() + "|" + _BrowserVersion::m_szUserAgent + "|";
    // Fatal, because the substring below is cut at the position found.
    ASSERT_NE(lines[0].find(tail), std::string::npos) << lines[0];
    // What remains is "referer|status", for example "-|302" for the first hop, and it is split at
    // the last bar.
    const std::string rest = lines[0].substr(lines[0].find(tail) + tail.size());
    // The box writes the scheme of a URL it made in capitals.
    std::string referer = rest.substr(0, rest.rfind('|'));
    if (referer.rfind("HTTP://", 0) == 0) referer.replace(0, 4, "http");
    EXPECT_EQ(referer, hop.referer) << lines[0];
    EXPECT_EQ(rest.substr(rest.rfind('|') + 1), hop.status);
  }
}

TEST_F(HeadFetchTest, FailedAnswersApplyNothing) {
  ASSERT_TRUE(nginx.ok());
  const struct {
    const char* path;
    int gets;  // GETs the fetch sends
  } rows[] = {
      {"/missing.css", 1},  // 404 with nginx's HTML page
      {"/loop.css", 11},    // the first GET and ten redirects
      {"/tofile.css", 1},   // a Location that is no http: address
      {"/tojs.css", 1},
  };
  auto p = page(nginx.url("/page.htm"));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    image_double::clear();
    auto f = fetch(*p, nginx.url(row.path));
    // No answer in these rows reaches the apply step, including the error page that comes with the
    // 404.
    EXPECT_TRUE(f->applied.empty());
    // The fetcher's own count and the server's list are checked against the same number, so
    // neither a hidden extra request nor a miscounted one passes.
    EXPECT_EQ(f->requests(), row.gets);
    EXPECT_EQ(nginx.waitRequests(row.path, static_cast<size_t>(row.gets)).size(), static_cast<size_t>(row.gets));
    EXPECT_FALSE(shown("Homepage css data is receive ok!"));
    bool failedShown = false;
    for (const auto& m : image_double::messages()) failedShown |= m.rfind("failed to connect... ", 0) == 0;
    EXPECT_TRUE(failedShown);
  }
}

TEST_F(HeadFetchTest, TwoMebibytesApplyOneByteMoreDoesNot) {
  ASSERT_TRUE(nginx.ok());
  const long cap = _HeadFetch::kSizeCap;
  const struct {
    const char* path;
    long size;
    bool applies;
  } rows[] = {
      {"/css/exact.css", cap, true},
      {"/css/over.css", cap + 1, false},
      {"/nolen/exact.css", cap, true},  // no Content-Length: counted as received
      {"/nolen/over.css", cap + 1, false},
  };
  auto p = page(nginx.url("/page.htm"));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    // The server takes paths without the leading slash, so "/css/exact.css" is stored as
    // "css/exact.css".
    nginx.put(std::string(row.path).substr(1), std::string(static_cast<size_t>(row.size), 'x'));
    image_double::clear();
    auto f = fetch(*p, nginx.url(row.path));
    // Fatal on a mismatch, so that applied[0] below exists whenever it is read.
    ASSERT_EQ(f->applied.size(), row.applies ? 1u : 0u);
    if (row.applies) {
      EXPECT_EQ(f->applied[0].body.size(), static_cast<size_t>(row.size));
    }
    EXPECT_EQ(shown("Homepage css data is receive ok!"), row.applies);
    bool stopShown = false;
    for (const auto& m : image_double::messages()) stopShown |= m.rfind("too large memory, stop download ", 0) == 0;
    // The stop line must show for the oversized files and stay away at exactly the cap.
    EXPECT_EQ(stopShown, !row.applies);
  }
}

TEST_F(HeadFetchTest, AStaleTransactionSendsNoGet) {
  ASSERT_TRUE(nginx.ok());
  auto p = page(nginx.url("/page.htm"));
  browserDouble().xct = kXct + 1;
  auto f = fetch(*p, "css/a.css");
  EXPECT_TRUE(f->applied.empty());
  EXPECT_EQ(f->requests(), 0);
  // A later fetch of the same server is logged; the stale one never was.
  browserDouble().xct = kXct;
  // A different path is used for the later fetch, so that any request for a.css could only have
  // come from the stale one.
  nginx.put("css/b.css", "B {}");
  auto later = fetch(*p, "css/b.css");
  ASSERT_EQ(later->applied.size(), 1u);
  EXPECT_EQ(nginx.waitRequests("/css/b.css", 1).size(), 1u);
  EXPECT_TRUE(nginx.requests("/css/a.css").empty());
}

// Local files are opened for a page that is itself a local file, with the size cap applying there
// too. For an http page, a file: address and a flash_env: address are both refused before anything
// is applied.
TEST_F(HeadFetchTest, FileSheetsOnlyForTrustedPages) {
  std::filesystem::create_directories(box.host("/setup"));
  std::ofstream(box.host("/setup/m.htm")) << "<p>setup";
  std::ofstream(box.host("/setup/s.css")) << "B { color: red }";
  std::ofstream(box.host("/setup/big.css")) << std::string(static_cast<size_t>(_HeadFetch::kSizeCap + 1), 'x');
  auto trusted = page("file:///setup/m.htm");
  ASSERT_TRUE(trusted->isTrusted());
  auto f = fetch(*trusted, "s.css");
  ASSERT_EQ(f->applied.size(), 1u);
  EXPECT_EQ(f->applied[0].body, "B { color: red }");
  EXPECT_EQ(f->applied[0].runningTags, std::vector<long>{trusted->m_lClientTag});

  // Cleared before each fetch, so that the last message belongs to that fetch alone.
  image_double::clear();
  auto big = fetch(*trusted, "big.css");
  EXPECT_TRUE(big->applied.empty());
  // back() on an empty list is undefined, so the test stops here if nothing was shown.
  ASSERT_FALSE(image_double::messages().empty());
  EXPECT_EQ(image_double::messages().back().rfind("too large memory, stop download ", 0), 0u);

  image_double::clear();
  auto missing = fetch(*trusted, "none.css");
  EXPECT_TRUE(missing->applied.empty());
  ASSERT_FALSE(image_double::messages().empty());
  EXPECT_EQ(image_double::messages().back().rfind("failed to load ", 0), 0u);

  // An http page opens no file and no setting address.
  auto web = page(nginx.url("/page.htm"));
  for (const char* written : {"file:///setup/s.css", "flash_env:home_url"}) {
    SCOPED_TRACE(written);
    // Captured separately for each address, so one refusal cannot satisfy the check for the other.
    testing::internal::CaptureStdout();
    auto refused = fetch(*web, written);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(refused->applied.empty());
    EXPECT_NE(out.find("refused on an untrusted page: "), std::string::npos) << out;
  }
}

}  // namespace
