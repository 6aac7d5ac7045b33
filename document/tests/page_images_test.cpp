// A page's pictures fetched by the real loader from nginx on 127.0.0.1:
// one request per picture with the box's request lines, the stale
// transaction, unused style pictures, file pictures of trusted and
// untrusted pages, a changed source, and a page going while its slow loads
// run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/page/HTMLPage.h"
#include "document/tests/doubles/ImageServicesDouble.h"
#include "document/tests/support/PageTestKit.h"
#include "layout/css/Style.h"
#include "layout/css/StyleSheetReader.h"
#include "layout/image/TagIMG.h"
#include "layout/tree/BrowserConfig.h"
#include "platform/TempBoxRoot.h"
#include "signage/tests/support/VodNginx.h"
#include "toolkit/tests/support/LoadWait.h"
#include "webbase/markup/TagNames.h"
#include "webbase/net/BrowserVersion.h"
#include "webbase/net/Loader.h"

namespace {

using namespace std::chrono_literals;

std::string text(const String& s) { return s.data() ? std::string(s.data(), static_cast<size_t>(s.length())) : ""; }

// The limit holds on an idle machine; a busy one gets longer.
template <class F>
bool eventually(F f, std::chrono::milliseconds limit = 20s) {
  return loadwait::eventually(f, limit, 10ms);
}

int countOf(const _ObList& list) {
  int n = 0;
  for (_ListNode* node = list.m_pFirst; node; node = node->m_pNext) ++n;
  return n;
}

size_t arrivalsOf(const std::string& url) {
  size_t n = 0;
  for (const auto& a : image_double::arrivals()) n += a.url == url ? 1 : 0;
  return n;
}

int runningJobs() {
  _MutexHold hold(*_Loader::m_pmxRunQue);
  return _Loader::m_pRunQue->Count();
}

// A page in the fixture's font (pages of one test live side by side).
struct ImagePage {
  explicit ImagePage(const std::string& url)
      : page(&view, String(""), String(url.c_str()), String("text/html")), build((makeBodyPage(page), &page), page.m_pRootTag, 1) {}
  TestView view;
  _HTMLPage page;
  TreeBuilder build;
};

class PageImages : public testing::Test {
 protected:
  PageImages() {
    image_double::clear();
    image_double::loaderOn = true;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "l.png", "g.png", "stale.png", "fromfile.png"})
      nginx.put(std::string("img/") + name, "picture bytes");
    browserDouble().xct = kXct;
    g_pNetWorkLoader = loader;
  }
  ~PageImages() override {
    g_pNetWorkLoader = nullptr;
    delete loader;
    image_double::clear();
  }
  std::unique_ptr<ImagePage> page(const std::string& url) {
    auto p = std::make_unique<ImagePage>(url);
    p->page.setXctID(kXct);
    return p;
  }
  _TagIMG* img(ImagePage& p, const std::string& src) {
    return dynamic_cast<_TagIMG*>(p.build.single(TAG_IMG, ("src=\"" + src + "\"").c_str()));
  }

  static constexpr long kXct = 7;
  vodtest::VodNginx nginx;
  CellFontScope fonts;
  _Loader* loader = new _Loader(5);
  platform::TempBoxRoot box;
  void* const target = reinterpret_cast<void*>(intptr_t{42});
};

TEST_F(PageImages, OneRequestPerPictureWithTheBoxsLines) {
  ASSERT_TRUE(nginx.ok());
  const std::string pageUrl = nginx.url("/img/page.htm");
  auto p = page(pageUrl);
  img(*p, "a.png");
  img(*p, nginx.url("/img/a.png"));  // the same picture written absolute
  img(*p, "b.png");
  _TagBeh* listItem = p->build.open(TAG_LI, "", "item");
  p->build.close(TAG_LI);
  img(*p, "c.png");
  p->build.finish();
  parseStyleSheet(String("li { list-style-image: url(l.png); background-image: url(g.png) }"), p->page.m_styleChain,
                  p->page.m_strBaseURL, &p->page, MediaView{1280, 720});
  ASSERT_EQ(countOf(p->page.m_imgResSet), 3);
  ASSERT_EQ(countOf(p->page.m_imgCSSResSet), 2);  // both pictures of the rule
  // Only the list picture has a user.
  auto* used = static_cast<_ImageRes*>(p->page.m_imgCSSResSet.m_pFirst->m_pObject);
  ASSERT_EQ(text(used->m_strURL), nginx.boxUrl("/img/l.png"));
  used->m_users.addTail(listItem);

  // A stale transaction starts nothing.
  auto stale = page(pageUrl);
  img(*stale, "stale.png");
  stale->build.finish();
  EXPECT_EQ(stale->page.loadViewImage(kXct + 1, target), 0);
  browserDouble().xct = kXct + 1;
  EXPECT_EQ(stale->page.loadViewImage(kXct, target), 0);
  browserDouble().xct = kXct;

  EXPECT_EQ(p->page.loadViewImage(kXct, target), 4);
  EXPECT_TRUE(eventually([&] { return image_double::arrivals().size() == 4; }));
  for (const char* name : {"a.png", "b.png", "c.png", "l.png"}) {
    SCOPED_TRACE(name);
    const auto lines = nginx.requests(std::string("/img/") + name);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string("GET /img/") + name + " HTTP/1.0|" + nginx.host() + "|" +
                            _BrowserVersion::m_szUserAgent + "|image/gif, image/jpeg|" + pageUrl + "|200")
        << lines[0];
    EXPECT_EQ(arrivalsOf(nginx.boxUrl(std::string("/img/") + name)), 1u);
  }
  // Started once: a second walk starts nothing.
  EXPECT_EQ(p->page.loadViewImage(kXct, target), 0);
  EXPECT_EQ(nginx.requests("/img/g.png").size(), 0u);
  EXPECT_EQ(nginx.requests("/img/stale.png").size(), 0u);
  EXPECT_FALSE(image_double::messages().empty());
  EXPECT_EQ(image_double::messages()[0], "load " + nginx.boxUrl("/img/a.png"));
}

TEST_F(PageImages, AChangedSourceGivesItsNewResourceUntilItsLoadStarts) {
  ASSERT_TRUE(nginx.ok());
  auto p = page(nginx.url("/img/page.htm"));
  _TagIMG* picture = img(*p, "a.png");
  p->build.finish();
  _ImageRes* old = picture->m_pImageRes;
  ASSERT_NE(old, nullptr);
  picture->m_strSrc = String("d.png");
  _ImageRes* fresh = p->page.addVTagBehImage(picture);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old);
  EXPECT_EQ(text(fresh->m_strURL), nginx.boxUrl("/img/d.png"));
  // Never asked for and left without users: the old one goes.
  EXPECT_EQ(p->page.m_imgResSet.getObjPosition(old), nullptr);
  EXPECT_EQ(p->page.addVTagBehImage(picture), fresh);
  EXPECT_EQ(p->page.loadVTagBehImage(fresh, target), 1);
  EXPECT_EQ(fresh->m_hNotify, intptr_t{42});
  EXPECT_EQ(p->page.addVTagBehImage(picture), nullptr);
  EXPECT_EQ(p->page.loadVTagBehImage(nullptr, target), 0);
  EXPECT_TRUE(nginx.waitRequests("/img/d.png", 1));
  EXPECT_TRUE(eventually([&] { return arrivalsOf(nginx.boxUrl("/img/d.png")) == 1; }));
  EXPECT_EQ(nginx.requests("/img/a.png").size(), 0u);
}

TEST_F(PageImages, APictureTheMemoryBoundLeftOutIsNotFetchedAgain) {
  ASSERT_TRUE(nginx.ok());
  auto p = page(nginx.url("/img/page.htm"));
  img(*p, "a.png");
  img(*p, "b.png");
  p->build.finish();
  // Told once, by whichever load was refused first.
  EXPECT_TRUE(p->page.memory()->leaveOut(nginx.boxUrl("/img/a.png")));
  EXPECT_FALSE(p->page.memory()->leaveOut(nginx.boxUrl("/img/a.png")));
  EXPECT_EQ(p->page.loadViewImage(kXct, target), 1);
  EXPECT_TRUE(nginx.waitRequests("/img/b.png", 1));
  EXPECT_TRUE(eventually([&] { return arrivalsOf(nginx.boxUrl("/img/b.png")) == 1; }));
  EXPECT_EQ(nginx.requests("/img/a.png").size(), 0u);
}

TEST_F(PageImages, FilePicturesOnlyForTrustedPages) {
  ASSERT_TRUE(nginx.ok());
  std::filesystem::create_directories(box.host("/setup"));
  std::ofstream(box.host("/setup/m.htm")) << "<p>setup";
  std::ofstream(box.host("/setup/pic.png")) << "file picture";
  const std::string filePicture = "file:///setup/pic.png";

  auto trusted = page("file:///setup/m.htm");
  ASSERT_TRUE(trusted->page.isTrusted());
  img(*trusted, filePicture);
  img(*trusted, nginx.url("/img/fromfile.png"));
  trusted->build.finish();
  EXPECT_EQ(trusted->page.loadViewImage(kXct, target), 2);
  // The file picture was read before the call returned, in this thread.
  std::vector<image_double::Arrival> seen = image_double::arrivals();
  ASSERT_GE(seen.size(), 1u);
  EXPECT_TRUE(seen[0].file);
  EXPECT_EQ(seen[0].status, 0);
  EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
  // An HTTP picture of a file page goes without a Referer.
  ASSERT_TRUE(nginx.waitRequests("/img/fromfile.png", 1));
  const auto lines = nginx.requests("/img/fromfile.png");
  EXPECT_EQ(lines[0].substr(lines[0].rfind('|', lines[0].size() - 5)), "|-|200") << lines[0];
  // nginx logs the request before the loader hands the picture over: it
  // arrives, then the record starts anew for the next page.
  ASSERT_TRUE(eventually([] {
    for (const auto& a : image_double::arrivals())
      if (!a.file) return true;
    return false;
  }));

  image_double::clear();
  auto web = page(nginx.url("/img/page.htm"));
  img(*web, filePicture);
  web->build.finish();
  testing::internal::CaptureStdout();
  EXPECT_EQ(web->page.loadViewImage(kXct, target), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("refused on an untrusted page: " + text(web->page.m_imgResSet.m_pFirst
                                                              ? static_cast<_ImageRes*>(web->page.m_imgResSet.m_pFirst->m_pObject)->m_strURL
                                                              : String())),
            std::string::npos)
      << out;
  EXPECT_TRUE(image_double::arrivals().empty());
}

TEST_F(PageImages, APageGoingCancelsOnlyItsOwnSlowLoads) {
  ASSERT_TRUE(nginx.ok());
  const std::string big(400 * 1024, 'x');  // 20 s each at the slow location's rate
  nginx.put("slow/one.png", big);
  nginx.put("slow/two.png", big);
  auto first = page(nginx.url("/img/page.htm"));
  img(*first, nginx.url("/slow/one.png"));
  first->build.finish();
  auto second = page(nginx.url("/img/page.htm"));
  img(*second, nginx.url("/slow/two.png"));
  second->build.finish();
  ASSERT_EQ(first->page.loadViewImage(kXct, target), 1);
  ASSERT_EQ(second->page.loadViewImage(kXct, target), 1);
  _ImageRes* res = static_cast<_ImageRes*>(first->page.m_imgResSet.m_pFirst->m_pObject);
  ASSERT_EQ(res->m_fLoadStarted.load(), 1);
  ASSERT_TRUE(eventually([] { return runningJobs() == 2; }));
  first.reset();
  // The first page's load is stopped; the second's runs on.
  EXPECT_TRUE(eventually([] { return runningJobs() == 1; }));
  EXPECT_EQ(arrivalsOf(nginx.boxUrl("/slow/one.png")), 0u);
  EXPECT_EQ(arrivalsOf(nginx.boxUrl("/slow/two.png")), 0u);
  second.reset();
  EXPECT_TRUE(eventually([] { return runningJobs() == 0; }));
  EXPECT_TRUE(image_double::arrivals().empty());
}

// The last user of a picture goes while its load runs: the resource stays
// with the page (the load may yet fail, and a failed address is asked for
// once for the page's life), so no second load of the address goes out,
// and its load's end still reaches it.
TEST_F(PageImages, ALoadingPictureStaysWithThePageAfterItsLastUserGoes) {
  ASSERT_TRUE(nginx.ok());
  nginx.put("slow/three.png", std::string(100 * 1024, 'x'));  // about 5 s at the slow location's rate
  auto p = page(nginx.url("/img/page.htm"));
  _TagIMG* picture = img(*p, nginx.url("/slow/three.png"));
  p->build.finish();
  ASSERT_EQ(p->page.loadViewImage(kXct, target), 1);
  _ImageRes* res = picture->m_pImageRes;
  ASSERT_NE(res, nullptr);
  ASSERT_TRUE(eventually([] { return runningJobs() == 1; }));
  _Tag* first = p->page.m_pRootTag->m_pChild;
  p->page.m_pRootTag->m_pChild = nullptr;
  p->page.removeTagTree(first);
  EXPECT_EQ(countOf(p->page.m_imgResSet), 1);
  EXPECT_EQ(res->m_users.m_pFirst, nullptr);
  ASSERT_TRUE(image_double::arrivals().empty()) << "the load ended before the removal";
  EXPECT_EQ(res->m_pDocument.load(), &p->page);
  EXPECT_EQ(p->page.loadViewImage(kXct, target), 0);
  ASSERT_TRUE(eventually([] { return !image_double::arrivals().empty(); }));
  EXPECT_EQ(arrivalsOf(nginx.boxUrl("/slow/three.png")), 1u);
  EXPECT_TRUE(eventually([] { return runningJobs() == 0; }));
  EXPECT_EQ(nginx.requests("/slow/three.png").size(), 1u);
}

}  // namespace
