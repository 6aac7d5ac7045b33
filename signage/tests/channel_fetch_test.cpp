// The channel-list, picture and text fetches against a real nginx on
// 127.0.0.1 (and 127.0.0.2, so that a redirect can change the host), with
// the network loader running as the box runs it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/BoxRoot.h"
#include "signage/channels/ChannelManager.h"
#include "signage/documents/ChannelState.h"
#include "signage/fetch/ChannelFetch.h"
#include "signage/tests/support/ChannelDump.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/device/Setup.h"
#include "toolkit/draw/Bitmap.h"
#include "toolkit/tests/support/BoxRootWorkdir.h"
#include "toolkit/tests/support/LoadWait.h"
#include "webbase/net/BrowserVersion.h"
#include "webbase/tests/ImageTestKit.h"
#include "webbase/tests/LoaderThread.h"
#include "webbase/tests/LocalServers.h"

namespace {

// The channel name shows which text a list was built from. Variants are cut from this text by
// position, so it has to contain "Lobby" and end in the six characters of the closing tag.
const std::string kList =
    "<ylm><marquee src=\"rtsp://@/path\"></marquee>"
    "<item><channel>1 - Lobby</channel><playlist></playlist></item></ylm>";
// Compared whole with the browser's own string and with the header that nginx logs.
const char* kAgent = "Qjmarlovin/qjn_ylm2 (uClinux 2.4.22-mambo; EM8620)";

// nginx with the redirects, the loop and the slow folder these tests need;
// its log line is "request|Host|User-Agent".
class FetchNginx : public nettest::SpawnedServer {
 public:
  // The served folders must exist before files are put there. The command is passed as a function
  // of the port, because the port also has to go into the configuration.
  FetchNginx() {
    std::filesystem::create_directories(m_dir + "/www/slow");
    start([this](int port) { return command(std::to_string(port)); });
  }
  // Writes or replaces a file below the served root. Only the root and "slow" are created, so a
  // name in another folder would silently write nothing.
  void put(const std::string& name, const std::string& content) const {
    std::ofstream(m_dir + "/www/" + name, std::ios::binary) << content;
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
  // Reads the whole log afresh on each call, so a polling caller sees the lines added since.
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::istringstream in(readFile("access.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  // Writes the configuration as a side effect, then gives the arguments to start nginx with.
  // Without daemon and master process the spawned process is the server itself, and with all
  // temporary paths in its own folder it needs no system directories. The first hop is sent as a
  // relative address, the second as an absolute one on the other host, so both forms are followed.
  // The slow folder sends about 20 KiB a second, on which the timing of two tests rests.
  std::vector<std::string> command(const std::string& p) const {
    std::ofstream(m_dir + "/nginx.conf")
        << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
        << "pid " << m_dir << "/nginx.pid;\nerror_log " << m_dir << "/error.log;\n"
        << "events { worker_connections 64; }\n"
        << "http {\n  log_format fetch '$request|$http_host|$http_user_agent';\n"
        << "  access_log " << m_dir << "/access.log fetch;\n"
        << "  client_body_temp_path " << m_dir << "/body;\n  proxy_temp_path " << m_dir << "/proxy;\n"
        << "  fastcgi_temp_path " << m_dir << "/fcgi;\n  uwsgi_temp_path " << m_dir << "/uwsgi;\n"
        << "  scgi_temp_path " << m_dir << "/scgi;\n  absolute_redirect off;\n"
        << "  server {\n    listen 127.0.0.1:" << p << ";\n    listen 127.0.0.2:" << p << ";\n"
        << "    root " << m_dir << "/www;\n"
        << "    location = /hop1 { return 302 /hop2; }\n"
        << "    location = /hop2 { return 301 http://127.0.0.2:" << p << "/list.ylm; }\n"
        << "    location = /loop { return 302 /loop; }\n"
        << "    location = /text-moved { return 302 /ten.txt; }\n"
        << "    location = /slow-hop { return 302 /slow/list.ylm; }\n"
        << "    location /slow/ { limit_rate 20k; }\n  }\n}\n";
    return {"/usr/sbin/nginx", "-p", m_dir, "-c", m_dir + "/nginx.conf"};
  }
};

// The box as the signage player has it: settings, window system, loader.
class FetchTest : public BoxRootWorkdir {
 protected:
  // A fatal failure in the base SetUp returns only from that function; the macro stops this one
  // too. The server is already running here, since it starts when the fixture is constructed, so
  // it is merely checked.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BoxRootWorkdir::SetUp());
    // A relative path, so it lands in the working directory that the base SetUp prepared, and it
    // is written before the init call.
    std::ofstream("config.ini") << "[screen]\nwidth=1280\nheight=720\nvisible=0\n";
    zelGUI_hardware_init(100);
    ASSERT_TRUE(nginx_.ok());
    nginx_.put("list.ylm", kList);
    nginx_.put("ten.txt", "0123456789");
    loader_ = std::make_unique<LoaderThread>();
    ASSERT_NE(loader_->loader(), nullptr);
  }
  // Undoes SetUp in reverse. The channel list belongs to the process, not to the fixture, so it is
  // dropped here or the next test would find it.
  void TearDown() override {
    zelYLMChannel_Drop();
    loader_.reset();
    zelGUI_hardware_release();
    BoxRootWorkdir::TearDown();
  }
  // Takes a path as the box sees it and writes to where that path lies on the host, so a file URL
  // with the same box path finds it. The parent folders come first, because opening a stream does
  // not create them.
  void writeBoxFile(const std::string& boxPath, const std::string& bytes) {
    const std::string host = platform::resolvePath(boxPath);
    platform::makeParentDirs(host);
    std::ofstream(host, std::ios::binary) << bytes;
  }
  // The link call takes no argument: the address reaches it through the stored setting. It returns
  // 1 when a list was built and 0 otherwise, after the fetch has ended.
  static int link(const std::string& epgurl) {
    EXPECT_EQ(zelSetup_SetItem_ByString("epgurl", 6, epgurl.c_str(), -1), 1);
    return zelYLMChannel_Link();
  }
  // nginx writes its log line after the answer, so this waits for it a
  // little (a second, as many times longer as the machine is busy).
  int waitRequests(const std::string& path, int expected) const {
    loadwait::eventually([&] { return requestsFor(path) >= expected; }, std::chrono::seconds(1),
                         std::chrono::milliseconds(20));
    // Counts again rather than returning the wait's outcome, so a caller comparing for equality
    // notices a surplus request as well as a missing one. For an expected 0 the condition holds
    // from the start.
    return requestsFor(path);
  }
  // A prefix test on the request line. The blank after the path ends it, so "/" does not count a
  // request for "/list.ylm", nor does "/list.ylm" count one for "/slow/list.ylm".
  int requestsFor(const std::string& path) const {
    int n = 0;
    for (const auto& line : nginx_.log()) n += line.rfind("GET " + path + " ", 0) == 0;
    return n;
  }

  // Each test gets its own fixture and with it a new server and log. The loader is declared after
  // it and so is destroyed first.
  FetchNginx nginx_;
  std::unique_ptr<LoaderThread> loader_;
};

// Tells a missing or empty list, "(none)", from a first channel without a name, "(null)", so a
// failed comparison shows which it was.
std::string firstName() {
  _RSSChannelXML* list = zelYLMChannel_GetXML();
  if (!list || !list->m_listItems.m_pFirst) return "(none)";
  const char* name = static_cast<_RSSChannelItem*>(list->m_listItems.m_pFirst->m_pObject)->m_pszName;
  return name ? name : "(null)";
}

TEST_F(FetchTest, ChannelListIsFetchedBuiltOrRefused) {
  nginx_.put("empty.ylm", "");
  // The text begins with a complete list, so a refusal comes from the size and not from unreadable
  // content.
  nginx_.put("big.ylm", kList + std::string(17 << 20, ' '));
  writeBoxFile("/media/disk/ylm/list.ylm", kList);
  struct Case {
    const char* name;
    std::string epgurl;
    int built;
    const char* path;  // requests counted for it
    int requests;
  };
  const int port = nginx_.port();
  // Each row counts requests for one path only, the final one where redirects lead on. "/loop"
  // points to itself, so the first request and ten followed redirects make 1 + 10 = 11.
  const Case cases[] = {
      {"direct", nginx_.url("/list.ylm"), 1, "/list.ylm", 1},
      {"behind a 302 and a 301", nginx_.url("/hop1"), 1, "/list.ylm", 1},
      {"file URL", "file:///media/disk/ylm/list.ylm", 1, "/list.ylm", 0},
      {"redirect loop stops after ten hops", nginx_.url("/loop"), 0, "/loop", 11},
      {"404", nginx_.url("/missing.ylm"), 0, "/missing.ylm", 1},
      {"empty body", nginx_.url("/empty.ylm"), 0, "/empty.ylm", 1},
      {"17 MiB", nginx_.url("/big.ylm"), 0, "/big.ylm", 1},
      {"rtsp makes no request", "rtsp://127.0.0.1:" + std::to_string(port) + "/list.ylm", 0, "/", 0},
      {"missing file", "file:///media/disk/ylm/none.ylm", 0, "/", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A list left from before must go when the new one cannot be built.
    zelYLMChannel_Drop();
    // Emptied rather than removed, because nginx keeps the file open and appends to it. The
    // previous row has waited for its own lines, so they do not spill into this one.
    std::ofstream(nginx_.dir() + "/access.log", std::ios::trunc).close();
    EXPECT_EQ(link(c.epgurl), c.built);
    EXPECT_EQ(firstName(), c.built ? "Lobby" : "(none)");
    EXPECT_EQ(waitRequests(c.path, c.requests), c.requests);
    // The count for "/" would miss a request for the list's path, so here the whole log has to be
    // empty.
    if (c.epgurl.rfind("rtsp", 0) == 0) {
      EXPECT_TRUE(nginx_.log().empty());
    }
  }
}

TEST_F(FetchTest, BuildingAListReplacesTheOldOneEvenWhenTheTextIsUnreadable) {
  _URL base(String("http://127.0.0.1/list.ylm"));
  const std::string two = "<ylm><item><channel>5 - A</channel><playlist></playlist></item>"
                          "<item><channel>7 - B</channel><playlist></playlist></item></ylm>";
  // Any value but 0 would do: it makes visible that building a list resets the status.
  zelXMLUI_SET_STATUS(2);
  ASSERT_EQ(zelYLMChannel_Create(two.data(), static_cast<int>(two.size()), &base), 1);
  EXPECT_EQ(zelXMLUI_GET_STATUS(), 0);
  ASSERT_NE(zelYLMChannel_GetList(), nullptr);
  EXPECT_EQ(zelYLMChannel_GetList()->count, 2);
  EXPECT_EQ(_zel_get_channel(), 5);  // the first channel is current
  EXPECT_EQ(firstName(), "A");
  const std::string garbage = "no channel list here";
  // A failed build leaves no list rather than the former one: document, channel table and current
  // position are all gone, so no pointer obtained from them before may be used after it.
  EXPECT_EQ(zelYLMChannel_Create(garbage.data(), static_cast<int>(garbage.size()), &base), 0);
  EXPECT_EQ(zelYLMChannel_GetXML(), nullptr);
  EXPECT_EQ(zelYLMChannel_GetList(), nullptr);
  EXPECT_EQ(_zel_get_channel_position(), nullptr);
}

TEST_F(FetchTest, ListRequestsCarryHostWithPortAndUserAgent) {
  EXPECT_STREQ(_BrowserVersion::m_szUserAgent, kAgent);
  ASSERT_EQ(link(nginx_.url("/hop1")), 1);
  const std::string p = std::to_string(nginx_.port());
  std::vector<std::string> log;
  // The condition also stores what it read, so the checks below work on the very log that ended
  // the wait. Three lines are due: two redirects and the list.
  loadwait::eventually([&] { return (log = nginx_.log()).size() >= 3; }, std::chrono::seconds(1),
                       std::chrono::milliseconds(20));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "GET /hop1 HTTP/1.0|127.0.0.1:" + p + "|" + kAgent);
  EXPECT_EQ(log[1], "GET /hop2 HTTP/1.0|127.0.0.1:" + p + "|" + kAgent);
  // The host of each request is its own URL's, after the redirect too.
  EXPECT_EQ(log[2], "GET /list.ylm HTTP/1.0|127.0.0.2:" + p + "|" + kAgent);
  // But "@" in the list stands for the host of the configured URL.
  _RSSChannelXML* list = zelYLMChannel_GetXML();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(urlText(list->m_pMarquee[0]->m_urlSrc), "(15) RTSP://127.0.0.1/path");
}

TEST_F(FetchTest, OnlyTheNewestListFetchBuildsTheList) {
  // The older fetch is slow; the newer one starts once the older one has
  // taken its request id (its first hop is in nginx's log) and ends first.
  std::string padded = kList;
  // The blanks go in before the closing tag, so the text stays a valid list that is complete only
  // with its last bytes. At 20 KiB a second, 60 KiB take about three seconds.
  padded.insert(padded.size() - 6, std::string(60 * 1024, ' '));
  nginx_.put("slow/list.ylm", padded);
  std::string hall = kList;
  hall.replace(hall.find("Lobby"), 5, "Hall");
  nginx_.put("hall.ylm", hall);
  // Both fetches read the same setting. The older one must have read it before link() stores the
  // newer address, and its first request in the log proves that it has.
  ASSERT_EQ(zelSetup_SetItem_ByString("epgurl", 6, nginx_.url("/slow-hop").c_str(), -1), 1);
  int older = -1;
  std::thread slow([&] { older = zelYLMChannel_Link(); });
  loadwait::eventually([&] { return requestsFor("/slow-hop") > 0; }, std::chrono::seconds(5),
                       std::chrono::milliseconds(10));
  ASSERT_EQ(requestsFor("/slow-hop"), 1);
  const int newer = link(nginx_.url("/hall.ylm"));
  // The thread writes its result without a lock, so it may be read only after the join.
  slow.join();
  EXPECT_EQ(newer, 1);
  EXPECT_EQ(older, 0);
  // Whether the older fetch still followed its redirect depends on when the
  // newer one took the request id; either way its answer is dropped.
  EXPECT_LE(requestsFor("/slow/list.ylm"), 1);
  // The older text would have given "Lobby", so this also shows that its late end did not replace
  // the newer list.
  EXPECT_EQ(firstName(), "Hall");
}

TEST_F(FetchTest, WithoutTheLoaderNothingIsFetched) {
  loader_->quit();
  testing::internal::CaptureStdout();
  EXPECT_EQ(link(nginx_.url("/list.ylm")), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("load not ready\n"), std::string::npos);
  // Stays 0: without the loader the callback is not called even to report failure, so a caller
  // must not wait for it.
  int calls = 0;
  _XML_DATA_CALLBACK_ARG arg{[](const char*, int, void* u) { ++*static_cast<int*>(u); }, &calls};
  _URL url(String(nginx_.url("/ten.txt").c_str()));
  zelXMLGetContent(&url, &arg);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(nginx_.log().empty());
}

TEST_F(FetchTest, UnreachableServerFailsTheList) {
  // No server is started on this port, so the connection itself fails, unlike a 404, which is an
  // answer.
  const std::string url = "http://127.0.0.1:" + std::to_string(nettest::freePort()) + "/list.ylm";
  testing::internal::CaptureStdout();
  EXPECT_EQ(link(url), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("open xml fail\n"), std::string::npos);
}

// The initial values are what a fetch without any callback leaves behind; the rtsp row compares
// against them.
struct TextResult {
  int calls = 0;
  bool null = true;
  std::string bytes;
};

// The callback gets the address of a local variable, which works because the fetch calls it before
// returning. The text is copied by its length, not up to a zero byte, and the call count would
// expose a text delivered in several pieces.
TextResult fetchText(const std::string& url) {
  TextResult r;
  _XML_DATA_CALLBACK_ARG arg{[](const char* data, int length, void* user) {
                               auto* res = static_cast<TextResult*>(user);
                               ++res->calls;
                               res->null = data == nullptr;
                               if (data) res->bytes.assign(data, static_cast<size_t>(length));
                             },
                             &r};
  _URL u(String(url.c_str()));
  zelXMLGetContent(&u, &arg);
  return r;
}

TEST_F(FetchTest, TextsArriveWithTheirOwnLength) {
  writeBoxFile("/media/disk/runningtext/ten.txt", "0123456789");
  nginx_.put("big.txt", std::string((16 << 20) + 1, 'x'));
  // Above the HTTP client's one-buffer limit, so the body comes in pieces.
  std::string large(3 << 20, '\0');
  // Makes lost, doubled or swapped pieces visible. The step of 7 runs through all 26 letters, and
  // the second term shifts the pattern by one letter every 4093 bytes: byte 4093 is (28651 + 1) %
  // 26 = 0, an "a", where the plain pattern has "z". The text so repeats only after 26 * 4093 =
  // 106418 bytes instead of 26.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  nginx_.put("large.txt", large);
  struct Case {
    const char* name;
    std::string url;
    int calls;
    bool null;
    std::string bytes;
  };
  // A fetch that was tried and failed still makes one callback, with null data, whereas an rtsp
  // address makes none. An error page counts as a text, so its data is not null.
  const Case cases[] = {
      {"file", "file:///media/disk/runningtext/ten.txt", 1, false, "0123456789"},
      {"http", nginx_.url("/ten.txt"), 1, false, "0123456789"},
      {"http behind a 302", nginx_.url("/text-moved"), 1, false, "0123456789"},
      {"missing file", "file:///media/disk/runningtext/none.txt", 1, true, ""},
      {"404", nginx_.url("/none.txt"), 1, false, "<html>"},
      {"redirect loop", nginx_.url("/loop"), 1, true, ""},
      {"3 MiB", nginx_.url("/large.txt"), 1, false, large},
      {"one byte above 16 MiB", nginx_.url("/big.txt"), 1, true, ""},
      {"rtsp", "rtsp://127.0.0.1/x", 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextResult r = fetchText(c.url);
    EXPECT_EQ(r.calls, c.calls);
    EXPECT_EQ(r.null, c.null);
    // A 404 still has a body, which is handed over as it is.
    if (std::string(c.name) == "404")
      EXPECT_EQ(r.bytes.rfind("<html>", 0), 0u);
    else
      EXPECT_EQ(r.bytes, c.bytes);
  }
}

// The sizes start at -1 to tell "no callback" from a failed picture, which is reported with a null
// bitmap and 0 by 0.
struct PictureResult {
  int calls = 0;
  Bitmap* bitmap = nullptr;
  int width = -1;
  int height = -1;
};

TEST_F(FetchTest, PicturesAreDecodedIntoBitmapsTheCallerOwns) {
  using imagetest::kConvert;
  const std::string png = imagetest::path("fetch.png");
  const std::string jpg = imagetest::path("fetch.jpg");
  // Width and height differ within each picture and between the two, so swapped sides or mixed-up
  // pictures would fail the comparison.
  ASSERT_TRUE(imagetest::sh(std::string(kConvert) + " -size 40x30 xc:red " + png));
  ASSERT_TRUE(imagetest::sh(std::string(kConvert) + " -size 24x16 xc:blue " + jpg));
  const auto pngBytes = imagetest::readFile(png);
  const auto jpgBytes = imagetest::readFile(jpg);
  nginx_.put("p.png", std::string(pngBytes.begin(), pngBytes.end()));
  nginx_.put("p.jpg", std::string(jpgBytes.begin(), jpgBytes.end()));
  nginx_.put("p.txt", "not a picture at all");
  writeBoxFile("/media/disk/pictures/p.png", std::string(pngBytes.begin(), pngBytes.end()));
  struct Case {
    const char* name;
    std::string url;
    int calls;
    bool bitmap;
    int width, height;
  };
  // As with texts, each failed fetch or decoding is reported once, and the rtsp address not at
  // all.
  const Case cases[] = {
      {"PNG over http", nginx_.url("/p.png"), 1, true, 40, 30},
      {"JPEG over http", nginx_.url("/p.jpg"), 1, true, 24, 16},
      {"PNG from a file", "file:///media/disk/pictures/p.png", 1, true, 40, 30},
      {"not a picture", nginx_.url("/p.txt"), 1, false, 0, 0},
      {"fetch failed", "http://127.0.0.1:" + std::to_string(nettest::freePort()) + "/p.png", 1, false, 0, 0},
      {"missing file", "file:///media/disk/pictures/none.png", 1, false, 0, 0},
      {"rtsp", "rtsp://127.0.0.1/p.png", 0, false, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureResult r;
    _XML_IMG_CALLBACK_ARG arg{[](Bitmap* bitmap, int w, int h, void* user) {
                                auto* res = static_cast<PictureResult*>(user);
                                ++res->calls;
                                res->bitmap = bitmap;
                                res->width = w;
                                res->height = h;
                              },
                              &r};
    _URL u(String(c.url.c_str()));
    zelXMLGetIMAGE(&u, &arg);
    EXPECT_EQ(r.calls, c.calls);
    EXPECT_EQ(r.bitmap != nullptr, c.bitmap);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    // The bitmap outlived the fetch's image: its pixels are still there.
    if (r.bitmap) {
      EXPECT_EQ(r.bitmap->Width(), c.width);
    }
    // Ownership passed to the callback's receiver, so each row releases its bitmap, after the last
    // look at it. Failed rows have none to release.
    if (r.bitmap) zelBitmap_Release(r.bitmap);
  }
}

TEST_F(FetchTest, BreakEndsARunningFetchWithoutCallback) {
  // At 20 KiB a second, 1 MiB takes about 51 seconds, far longer than the ten allowed below, so
  // the fetch cannot have ended by itself in that time.
  nginx_.put("slow/long.txt", std::string(1 << 20, 'x'));
  std::atomic<bool> done{false};
  TextResult r;
  // The fetch blocks its caller, so it needs its own thread for the break to come from outside.
  // The flag is set after the result is stored.
  std::thread fetch([&] {
    r = fetchText(nginx_.url("/slow/long.txt"));
    done = true;
  });
  // Repeated, since the first break may come before the request is running.
  loadwait::eventually([&] {
    zelGetHTTPChannel_Break();
    return done.load();
  }, std::chrono::seconds(10), std::chrono::milliseconds(20));
  fetch.join();
  // A fetch that ran to its end or failed would have made one call; a broken one reports nothing,
  // so whoever breaks it must not expect a final callback.
  EXPECT_EQ(r.calls, 0);
}

}  // namespace
