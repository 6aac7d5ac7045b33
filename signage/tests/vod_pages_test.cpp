// Page loading of the VOD menu against nginx: the back list, what a loaded
// page borrows from the page shown, redirects, size caps, the pictures with
// their request headers, stale answers, and file pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "signage/tests/support/VodMenuKit.h"
#include "signage/tests/support/VodNginx.h"
#include "signage/vod/VodMenuControl.h"
#include "signage/vod/VodMenuState.h"
#include "signage/vod/XmlUI.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/device/Setup.h"
#include "toolkit/tests/support/CoreWinSys.h"
#include "toolkit/tests/support/LoadWait.h"
#include "webbase/net/Loader.h"

namespace {

// One row of icons with these picture URLs (links v<i>.ts), `extra` before
// the vod element.
std::string rowPage(const std::vector<std::string>& srcs, const std::string& extra = "") {
  std::string text = "<ylm>" + extra + "<vod><frame title=\"row\">";
  for (size_t i = 0; i < srcs.size(); ++i)
    text += "<icon src=\"" + srcs[i] + "\" href=\"v" + std::to_string(i) + ".ts\">t" + std::to_string(i) + "</icon>";
  return text + "</frame></vod></ylm>";
}

class VodPages : public CoreWinSys {
 protected:
  void SetUp() override {
    CoreWinSys::SetUp();
    _VeltroConfig::nScreenWidth = 1280;
    _VeltroConfig::nScreenHeight = 720;
    // Settings with the media mirror at "/media": the only place a page may
    // name local files.
    std::ofstream("config.ini") << "[screen]\nwidth=1280\nheight=720\nvisible=0\n";
    zelGUI_hardware_init(100);
    ASSERT_EQ(zelSetup_SetItem_ByString("local_path", 10, "/media", -1), 1);
    Start();
    g_fNetWorkLoaderRunning = 1;
    loaderApp_ = std::thread(zelAppNetworkLoader);
    ASSERT_NE(zelGetNetWorkLoader(), nullptr);
    ASSERT_TRUE(nginx_.ok());
    nginx_.put("img/red.png", vodtest::solidPng(60, 80, "#ff0000"));
    nginx_.put("img/blue.png", vodtest::solidPng(60, 80, "#0000ff"));
    nginx_.put("img/green.png", vodtest::solidPng(60, 80, "#00ff00"));
    nginx_.put("octet/yellow.png", vodtest::solidPng(60, 80, "#ffff00"));
    nginx_.put("logo.png", vodtest::solidPng(30, 20, "#00ff00"));
    nginx_.put("logo4.png", vodtest::solidPng(30, 20, "#0000ff"));
  }
  void TearDown() override {
    channel_xml_destory();
    zelXMLUI_uninitial();
    list_.reset();
    homeMenu_.reset();
    while (g_fNetWorkLoaderRunning.load()) {
      tagMessage exit{g_hNetWorkLoaderView.load(), zelMSG_EXIT, 0, 0, 0, 0, 0};
      zelMsgPort_Send(&exit);
      usleep(100000);
    }
    loaderApp_.join();
    Stop();
    zelGUI_hardware_release();
    CoreWinSys::TearDown();
  }

  // The channel's menu becomes the home page: one row of the red picture,
  // the list's logo at (10, 10) and its video setting.
  void startHome() {
    list_ = std::make_unique<_RSSChannelXML>();
    list_->m_pLogo = new _RSSChannelLOGO_IMG();
    list_->m_pLogo->m_urlSrc = String(nginx_.url("/logo.png").c_str());
    list_->m_pLogo->m_nX = 10;
    list_->m_pLogo->m_nY = 10;
    auto home = vodtest::page(rowPage({"img/red.png"}), nginx_.url("/home.xml").c_str());
    homeMenu_.reset(home->m_pVodUI);
    home->m_pVodUI = nullptr;
    g_pRSSChannelUIControl = new _RSSChannelVODUI_Control(1280, 720);
    channel_xml_vodui_initial(list_.get(), homeMenu_.get());
    ASSERT_EQ(shown(), home_());
  }

  static _RSSChannelVOD_YLM* shown() { return g_pRSSChannelUIControl->m_pCurPage; }
  static _RSSChannelVOD_YLM* home_() { return g_pRSSChannelUIControl->m_pHomePage; }
  static std::string shownText() {
    const char* text = shown()->m_pVodUI->m_pszText;
    return text ? text : "";
  }

  int load(const std::string& path, bool push = true) {
    _URL url{String(nginx_.url(path).c_str())};
    return zelXMLUI_Load(&url, push);
  }

  // Waits (bounded) until the icon holds its picture canvas.
  static bool waitPicture(_RSSChannelVODUI_IMG* icon) {
    return loadwait::eventually([icon] {
      std::lock_guard<std::mutex> lock(vodMenuLock());
      return icon->m_pImagePort != nullptr;
    }, std::chrono::seconds(10));
  }
  static uint32_t pixel(int x, int y) {
    std::lock_guard<std::mutex> lock(vodMenuLock());
    return static_cast<uint32_t>(zelPaintPort_GetPixel(g_pRSSChannelUIControl->m_pPaintPort, x, y));
  }

  vodtest::VodNginx nginx_;
  std::thread loaderApp_;
  std::unique_ptr<_RSSChannelXML> list_;
  std::unique_ptr<_RSSChannelVODUI> homeMenu_;
};

TEST_F(VodPages, BackListFollowsLoadsAndBackKeys) {
  for (const char* name : {"page2.xml", "page3.xml", "page4.xml"}) nginx_.put(name, rowPage({"img/green.png"}));
  startHome();
  enum Action { kLoad, kBack };
  struct Step {
    Action action;
    const char* path;
    int result;
    const char* shown;  // "" for the home page
    int backEntries;
  } steps[] = {
      {kLoad, "/page2.xml", 1, "/page2.xml", 0},  // from the home page nothing is pushed
      {kLoad, "/page3.xml", 1, "/page3.xml", 1},
      {kLoad, "/missing.xml", 0, "/page3.xml", 1},  // 404: nothing changes
      {kLoad, "/page4.xml", 1, "/page4.xml", 2},
      {kBack, nullptr, 0, "/page3.xml", 1},
      {kBack, nullptr, 0, "/page2.xml", 0},
      {kBack, nullptr, 0, "", 0},  // empty list: the home page
      {kBack, nullptr, 0, "", 0},  // on the home page: nothing
  };
  for (const Step& s : steps) {
    if (s.action == kLoad) {
      EXPECT_EQ(load(s.path), s.result) << s.path;
    } else {
      zelXMLUI_BackLoad();
    }
    if (*s.shown) {
      EXPECT_EQ(shownText(), nginx_.boxUrl(s.shown));
    } else {
      EXPECT_EQ(shown(), home_());
    }
    EXPECT_EQ(vodBackListCount(), s.backEntries) << (s.path ? s.path : "back");
  }
}

TEST_F(VodPages, FailedBackLoadKeepsItsEntry) {
  nginx_.put("page2.xml", rowPage({"img/green.png"}));
  nginx_.put("page3.xml", rowPage({"img/green.png"}));
  startHome();
  ASSERT_EQ(load("/page2.xml"), 1);
  ASSERT_EQ(load("/page3.xml"), 1);
  std::filesystem::remove(nginx_.dir() + "/www/page2.xml");
  zelXMLUI_BackLoad();
  EXPECT_EQ(shownText(), nginx_.boxUrl("/page3.xml"));
  EXPECT_EQ(vodBackListCount(), 1);
}

TEST_F(VodPages, PagesBorrowFromThePageShown) {
  nginx_.put("nologo.xml", rowPage({"img/green.png"}));
  nginx_.put("ownlogo.xml", rowPage({"img/green.png"}, "<logo src=\"logo4.png\" x=\"40\" y=\"30\"></logo>"));
  nginx_.put("setting.xml", rowPage({"img/green.png"}, "<videosetting aspectratio=\"4:3\"></videosetting>"));
  nginx_.put("nomenu.xml", "<ylm><logo src=\"logo4.png\"></logo></ylm>");
  startHome();
  _RSSChannelLOGO_IMG* homeLogo = list_->m_pLogo;
  _RSSChannelVIDEOSETTING* homeSetting = &list_->m_VideoSetting;

  ASSERT_EQ(load("/nomenu.xml"), 0);  // a page without a menu is dropped
  EXPECT_EQ(shown(), home_());

  ASSERT_EQ(load("/nologo.xml"), 1);
  EXPECT_EQ(shown()->m_pLogo, homeLogo);
  EXPECT_EQ(shown()->m_bLogoBorrowed, 1);
  EXPECT_EQ(shown()->m_pVideoSetting, homeSetting);
  EXPECT_EQ(shown()->m_bVideoSettingBorrowed, 1);

  ASSERT_EQ(load("/ownlogo.xml"), 1);
  _RSSChannelLOGO_IMG* own = shown()->m_pLogo;
  EXPECT_NE(own, homeLogo);
  EXPECT_EQ(shown()->m_bLogoBorrowed, 0);
  EXPECT_EQ(own->m_nX, 40);
  // The page's own logo is fetched and drawn at its place.
  nginx_.waitRequests("/logo4.png", 1);
  loadwait::eventually([&] { return pixel(45, 35) == zelBLUE; }, std::chrono::seconds(5));
  EXPECT_EQ(pixel(45, 35), zelBLUE);

  // The next page borrows it and, as the page it came from goes, owns it.
  ASSERT_EQ(load("/nologo.xml"), 1);
  EXPECT_EQ(shown()->m_pLogo, own);
  EXPECT_EQ(shown()->m_bLogoBorrowed, 0);
  EXPECT_EQ(shown()->m_pLogo->m_nX, 40);
  EXPECT_EQ(pixel(45, 35), zelBLUE);

  // The video setting of the page shown wins over the page's own.
  ASSERT_EQ(load("/setting.xml"), 1);
  EXPECT_EQ(shown()->m_pVideoSetting, homeSetting);
  EXPECT_EQ(shown()->m_bVideoSettingBorrowed, 1);
}

TEST_F(VodPages, RedirectsCapsAndHeaders) {
  nginx_.put("page2.xml", rowPage({"img/green.png"}));
  nginx_.put("big.xml", rowPage({"img/green.png"}) + std::string(17 * 1024 * 1024, ' '));
  startHome();
  struct Case {
    const char* path;
    int result;
    const char* shown;
  } cases[] = {
      {"/redir/page2.xml", 1, "/page2.xml"},
      {"/loop.xml", 0, "/page2.xml"},
      {"/big.xml", 0, "/page2.xml"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load(c.path), c.result) << c.path;
    EXPECT_EQ(shownText(), nginx_.boxUrl(c.shown)) << c.path;
  }
  // A redirect loop is given up after 10 hops.
  EXPECT_EQ(nginx_.requests("/loop.xml").size(), 11u);
  const std::string agent = "Qjmarlovin/qjn_ylm2 (uClinux 2.4.22-mambo; EM8620)";
  const std::vector<std::string> page = nginx_.requests("/page2.xml");
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0], "GET /page2.xml HTTP/1.0|" + nginx_.host() + "|" + agent + "|-|" +
                         nginx_.boxUrl("/redir/page2.xml") + "|200");
  const std::vector<std::string> first = nginx_.requests("/redir/page2.xml");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], "GET /redir/page2.xml HTTP/1.0|" + nginx_.host() + "|" + agent + "|-|-|302");
}

TEST_F(VodPages, PicturesByTypeOrBytesAndRedirected) {
  nginx_.put("pics.xml", rowPage({"img/red.png", "octet/yellow.png", "moved/blue.png", "img/none.png"}));
  startHome();
  ASSERT_EQ(load("/pics.xml"), 1);
  _RSSChannelVOD_YLM* page = shown();
  struct Case {
    int column;
    bool shown;
    uint32_t colour;
  } cases[] = {{0, true, zelRED}, {1, true, zelYELLOW}, {2, true, zelBLUE}, {3, false, zelBLACK}};
  ASSERT_TRUE(nginx_.waitRequests("/img/none.png", 1));
  for (const Case& c : cases) {
    _RSSChannelVODUI_IMG* icon = vodtest::icon(page, 0, c.column);
    if (c.shown) {
      EXPECT_TRUE(waitPicture(icon)) << c.column;
    } else {
      // A window in which a picture that is fetched would come.
      std::this_thread::sleep_for(loadwait::scaled(std::chrono::milliseconds(200)));
      std::lock_guard<std::mutex> lock(vodMenuLock());
      EXPECT_EQ(icon->m_pImagePort, nullptr);
      EXPECT_EQ(icon->m_pImage, nullptr);
    }
    // Four icons take column slots 1 to 4; the selected one (2) is drawn
    // inside the frame.
    int l = 0, t = 0, r = 0, b = 0;
    g_pRSSChannelUIControl->getPosition(1, c.column + 1, l, t, r, b);
    EXPECT_EQ(pixel((l + r) / 2, (t + b) / 2), c.colour) << c.column;
  }
  // A missing picture leaves the placeholder's white sides.
  int l = 0, t = 0, r = 0, b = 0;
  g_pRSSChannelUIControl->getPosition(1, 4, l, t, r, b);
  EXPECT_EQ(pixel(l + 1, (t + b) / 2), zelWHITE);

  const std::string agent = "Qjmarlovin/qjn_ylm2 (uClinux 2.4.22-mambo; EM8620)";
  const std::vector<std::string> red = nginx_.requests("/img/red.png");
  ASSERT_FALSE(red.empty());
  EXPECT_EQ(red.back(), "GET /img/red.png HTTP/1.0|" + nginx_.host() + "|" + agent + "|image/gif, image/jpeg|-|200");
  const std::vector<std::string> moved = nginx_.requests("/img/blue.png");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0], "GET /img/blue.png HTTP/1.0|" + nginx_.host() + "|" + agent +
                          "|image/gif, image/jpeg, image/png|" + nginx_.boxUrl("/moved/blue.png") + "|200");
}

TEST_F(VodPages, AnswerForAPageLeftIsDropped) {
  // A picture of 200 KB at 20 KB/s is still coming when the next page loads.
  nginx_.put("slow/noise.png", [] {
    std::string out;
    FILE* p = popen("/usr/bin/convert-im6.q16 -size 300x300 xc: +noise Random png:-", "r");
    char buf[4096];
    for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) pclose(p);
    return out;
  }());
  nginx_.put("page2.xml", rowPage({"slow/noise.png"}));
  nginx_.put("page3.xml", rowPage({"img/none.png"}));
  startHome();
  ASSERT_EQ(load("/page2.xml"), 1);
  loadwait::eventually([&] { return !nginx_.requests("/slow/noise.png").empty(); }, std::chrono::seconds(2),
                       std::chrono::milliseconds(20));
  ASSERT_EQ(load("/page3.xml"), 1);
  // The slow answer ends (cut off or complete) without reaching page 3.
  ASSERT_TRUE(nginx_.waitRequests("/slow/noise.png", 1, 20000));
  std::this_thread::sleep_for(loadwait::scaled(std::chrono::milliseconds(300)));
  _RSSChannelVODUI_IMG* icon = vodtest::icon(shown(), 0, 0);
  std::lock_guard<std::mutex> lock(vodMenuLock());
  EXPECT_EQ(icon->m_pImagePort, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(zelPaintPort_GetPixel(g_pRSSChannelUIControl->m_pPaintPort, 600, 300)), zelBLACK);
}

TEST_F(VodPages, FilePageWithFilePicturesDrawnAtOnce) {
  std::filesystem::create_directories(root_.path() + "/media/menus");
  std::ofstream(root_.path() + "/media/menus/Page.XML") << rowPage({"red.png"});
  std::ofstream(root_.path() + "/media/menus/red.png", std::ios::binary) << vodtest::solidPng(60, 80, "#ff0000");
  startHome();
  _URL url{String("file:///media/menus/Page.XML")};
  ASSERT_EQ(zelXMLUI_Load(&url, true), 1);
  // No waiting: file pictures are drawn in the caller's thread.
  EXPECT_NE(vodtest::icon(shown(), 0, 0)->m_pImagePort, nullptr);
  EXPECT_EQ(pixel(600, 300), zelRED);
}

TEST(VodPagesWithoutMenu, CallsWithoutAMenuObjectDoNothing) {
  _URL url{String("http://127.0.0.1:1/page.xml")};
  EXPECT_EQ(zelXMLUI_Load(&url, true), 0);
  zelXMLUI_BackLoad();
  EXPECT_EQ(zelXMLUI_GetLink(), nullptr);
  EXPECT_FALSE(zelXMLUI_confirm_ok());
  zelXMLUI_Draw_Bitmap(0, 0, 10, 10);
  zelXMLUI_Draw_Clear(0, 0, 0, 0);
  zelXMLUI_Draw();
  EXPECT_EQ(zelXMLUI_GetViewport(), 0);
}

}  // namespace
