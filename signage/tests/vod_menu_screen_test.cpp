// The VOD menu on a real 1280 x 720 screen (the simulated frame buffer):
// the menu view shows the canvas, the purchase dialog is drawn over it
// with its texts and buttons at their places, and the menu comes back
// whole afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/BoxRoot.h"
#include "platform/FbDevice.h"
#include "player/net/QjtcpVod.h"
#include "signage/documents/ChannelState.h"
#include "signage/tests/support/VodMenuKit.h"
#include "signage/vod/VodMenuControl.h"
#include "signage/vod/VodMenuState.h"
#include "signage/vod/XmlUI.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Display.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/tests/support/BoxRootWorkdir.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/WinSys.h"

namespace {

udptcpvod_connect_result g_answer;
int g_rc = 0;

int handshake(const udptcpvod_connect_request*, udptcpvod_connect_result* result) {
  *result = g_answer;
  return g_rc;
}

// Frame-buffer words (0xAARRGGBB).
constexpr uint32_t kYellow = 0xFFFFFF00, kWhite = 0xFFFFFFFF, kGreen = 0xFF00FF00, kRed = 0xFFFF0000;

class VodScreen : public BoxRootWorkdir {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BoxRootWorkdir::SetUp());
    platform::resetFbDevice();
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                               root_.path() + "/arial.ttf");
    std::ofstream("config.ini") << "[screen]\nwidth=1280\nheight=720\nvisible=1\n[system]\n"
                                   "setup_file=\"/qjnbox/setup.ini\"\n[font]\noutline=\"arial.ttf\"\n"
                                   "w_size=16\nh_size=16\n";
    const std::string setup = platform::resolvePath("/qjnbox/setup.ini");
    platform::makeParentDirs(setup);
    std::ofstream(setup) << "[video]\nresolution=\"1280x720\"\n";
    ::testing::internal::CaptureStdout();
    winSys_ = std::make_unique<WinSys>(WinSys::kWithDevices);
    ::testing::internal::GetCapturedStdout();
    shell_ = std::make_unique<Shell>();
    desktop_ = std::make_unique<Desktop>(shell_.get());
    desktop_->RefreshScreen();
    _zel_set_channel_port(&port_);

    auto home = vodtest::page(
        "<ylm><vod><frame><icon href=\"QJTCP://127.0.0.1:7000/drama1.ts\">Drama one</icon>"
        "</frame></vod></ylm>");
    menu_.reset(home->m_pVodUI);
    home->m_pVodUI = nullptr;
    g_pRSSChannelUIControl = new _RSSChannelVODUI_Control();
    channel_xml_vodui_initial(nullptr, menu_.get());
  }
  void TearDown() override {
    channel_xml_destory();
    zelXMLUI_uninitial();
    menu_.reset();
    _zel_set_channel_port(nullptr);
    desktop_.reset();
    shell_.reset();
    winSys_.reset();
    zelGUI_hardware_release();
    platform::resetFbDevice();
    BoxRootWorkdir::TearDown();
  }

  uint32_t word(int x, int y) {
    int fd = open(root_.host("/dev/fb0").c_str(), O_RDONLY);
    uint32_t v = 0;
    if (fd >= 0) {
      if (pread(fd, &v, 4, (static_cast<off_t>(y) * 1280 + x) * 4) != 4) v = 0xDEADBEEF;
      close(fd);
    }
    return v;
  }
  // Pixels of a colour in the rectangle (x, y, w, h).
  int count(int x, int y, int w, int h, uint32_t colour) {
    int n = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) n += word(i, j) == colour;
    return n;
  }

  RemoteDepute port_;
  std::unique_ptr<WinSys> winSys_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<Desktop> desktop_;
  std::unique_ptr<_RSSChannelVODUI> menu_;
};

TEST_F(VodScreen, PointsDialogOverTheMenuAndBack) {
  ASSERT_EQ(word(561, 268), kYellow);  // the selection frame on screen
  ASSERT_EQ(word(718, 452), kYellow);

  g_rc = 0;
  g_answer.dataPort = 9000;
  g_answer.userPoints = 10;
  g_answer.moviePoints = 5;
  g_answer.pointsMissing = 0;
  int result = 0;
  {
    std::lock_guard<std::mutex> lock(vodMenuLock());
    result = g_pRSSChannelUIControl->doConfirmPlay(handshake);
  }
  ASSERT_EQ(result, 1);
  const int textWidth = zelFont_GetTextWidth(nullptr, "Current points", -1, 50, 50, 0);
  ASSERT_GT(textWidth, 100);
  // Texts start at their places: nothing of them left of x, some just right.
  EXPECT_EQ(count(462, 215, 10, 50, kWhite), 0);
  EXPECT_GT(count(472, 215, 60, 50, kWhite), 50);
  EXPECT_GT(count(822, 215, 60, 50, kGreen), 20);
  EXPECT_EQ(count(812, 215, 10, 50, kGreen), 0);
  EXPECT_GT(count(822, 325, 60, 50, kRed), 20);
  EXPECT_GT(count(472, 325, 60, 50, kWhite), 50);
  // The title in yellow, centred above.
  EXPECT_GT(count(0, 45, 1280, 50, kYellow), 50);
  // OK selected, Cancel not: the menu's frame is gone.
  EXPECT_EQ(word(795, 578), kYellow);
  EXPECT_NE(word(475, 578), kYellow);
  EXPECT_NE(word(561, 268), kYellow);

  zelXMLUI_confirm_key(4);
  EXPECT_EQ(word(475, 578), kYellow);
  EXPECT_NE(word(795, 578), kYellow);
  EXPECT_FALSE(zelXMLUI_confirm_ok());

  // Closing the dialog brings the menu back as it was.
  zelXMLUI_Set_Visible(true, true);
  zelXMLUI_Draw();
  EXPECT_EQ(word(561, 268), kYellow);
  EXPECT_EQ(count(472, 215, 60, 50, kWhite), 0);
}

TEST_F(VodScreen, MessageDialogsCentreTheirCancelButton) {
  struct Case {
    int rc;
    long code;
    long user, movie;
    int result;
    int cancelX, cancelY;
    bool secondLine;
  } cases[] = {
      {0, 9000, 3, 5, 2, 540, 575, false},  // too few points
      {-1, -6, 0, 0, 2, 540, 465, false},   // "Movie not exist"
      {-1, -4, 0, 0, 3, 540, 465, true},    // "Userid and password error" / "press any key to setup"
      {-1, 0, 0, 0, 2, 540, 465, false},    // "Connection error"
  };
  for (const Case& c : cases) {
    g_rc = c.rc;
    g_answer.dataPort = c.code;
    g_answer.userPoints = c.user;
    g_answer.moviePoints = c.movie;
    g_answer.pointsMissing = 0;
    std::lock_guard<std::mutex> lock(vodMenuLock());
    EXPECT_EQ(g_pRSSChannelUIControl->doConfirmPlay(handshake), c.result) << c.code;
    EXPECT_EQ(word(c.cancelX + 3, c.cancelY + 3), kYellow) << c.code;
    EXPECT_NE(word(c.cancelX - 1, c.cancelY + 3), kYellow) << c.code;
    EXPECT_GT(count(472, 215, 60, 50, kWhite), 50) << c.code;
    EXPECT_EQ(count(472, 325, 60, 50, kWhite) > 50, c.secondLine || c.rc == 0) << c.code;
  }
}

}  // namespace

namespace {

TEST_F(VodScreen, RowTitlesAreCutAt128Bytes) {
  const std::string longTitle(200, 'W');
  auto page = vodtest::page("<ylm><vod><frame title=\"" + longTitle + "\"><icon>a</icon></frame>"
                            "<frame title=\"short\"><icon>b</icon></frame></vod></ylm>");
  createMenuTitles(page->m_pVodUI);
  const int cut = zelFont_GetTextWidth(nullptr, longTitle.c_str(), 128, 32, 32, 0);
  ASSERT_GT(cut, 0);
  EXPECT_EQ(vodtest::row(page.get(), 0)->m_nTitleWidth, cut);
  EXPECT_EQ(page->m_pVodUI->m_nMaxTitleWidth, cut);
  EXPECT_EQ(vodtest::row(page.get(), 1)->m_nTitleWidth, zelFont_GetTextWidth(nullptr, "short", -1, 32, 32, 0));
}

}  // namespace

namespace {

// Arrow keys draw the shown menu straight onto the screen and bring the
// canvas up to date only when it is read: after every key the screen shows
// what the canvas holds, the canvas holds what keys drawn through it with
// the view hidden leave there, and repainting the view from the canvas
// changes nothing on the screen.
_RSSChannelVODUI_IMG* iconOf(_RSSChannelVODUI* menu, int r, int c) {
  _ObList& rows = menu->m_listRows;
  auto* row = static_cast<_RSSChannelVODUI_ROW*>(rows.getAt(rows.getIDPosition(r)));
  return static_cast<_RSSChannelVODUI_IMG*>(row->m_listIcons.getAt(row->m_listIcons.getIDPosition(c)));
}

class VodKeysOnScreen : public VodScreen {
 protected:
  static constexpr int kPixels = 1280 * 720;

  // Rows of 12, 3, 7, 1 and 5 icons; the row of 5 has no titles, so titles
  // of the row before stay where it leaves them. Icon (2, 1) has no picture
  // yet (a placeholder), icon (0, 5) holds the transparent value.
  std::unique_ptr<_RSSChannelVODUI> makeMenu() {
    // No picture addresses: nothing is fetched.
    std::string text = "<ylm><vod>";
    const int rows[] = {12, 3, 7, 1, 5};
    for (int r = 0; r < 5; ++r) {
      text += "<frame title=\"row" + std::to_string(r) + "\">";
      for (int c = 0; c < rows[r]; ++c) {
        const std::string title = r == 4 ? "" : "t" + std::to_string(r) + "_" + std::to_string(c);
        text += "<icon href=\"http://127.0.0.1/v.ts\">" + title + "</icon>";
      }
      text += "</frame>";
    }
    text += "</vod></ylm>";
    auto page = vodtest::page(text);
    std::unique_ptr<_RSSChannelVODUI> menu(page->m_pVodUI);
    page->m_pVodUI = nullptr;
    page.reset();
    _RSSChannelVOD_YLM holder;
    holder.m_pVodUI = menu.get();
    vodtest::paintIcons(&holder, g_pRSSChannelUIControl->m_nColWidth, g_pRSSChannelUIControl->m_nRowHeight);
    holder.m_pVodUI = nullptr;
    _RSSChannelVODUI_IMG* placeholder = iconOf(menu.get(), 2, 1);
    zelPaintPort_Destroy(placeholder->m_pImagePort);
    placeholder->m_pImagePort = nullptr;
    PaintPort* holed = iconOf(menu.get(), 0, 5)->m_pImagePort;
    holed->pixels()[30 * holed->Width() + 40] = zelBITMAP_TRANSPARENT;
    return menu;
  }

  void showMenu(std::unique_ptr<_RSSChannelVODUI> menu) {
    channel_xml_vodui_initial(nullptr, menu.get());
    menu_ = std::move(menu);
  }

  std::vector<uint32_t> canvas() {
    std::lock_guard<std::mutex> lock(vodMenuLock());
    g_pRSSChannelUIControl->syncCanvas();
    const uint32_t* p = g_pRSSChannelUIControl->m_pPaintPort->pixels();
    return std::vector<uint32_t>(p, p + kPixels);
  }
  size_t owed() {
    std::lock_guard<std::mutex> lock(vodMenuLock());
    return g_pRSSChannelUIControl->canvasOwed();
  }
  std::vector<uint32_t> screen() {
    std::vector<uint32_t> words(kPixels, 0xDEADBEEF);
    int fd = open(root_.host("/dev/fb0").c_str(), O_RDONLY);
    if (fd >= 0) {
      if (pread(fd, words.data(), kPixels * 4, 0) != kPixels * 4) words.assign(kPixels, 0xDEADBEEF);
      close(fd);
    }
    return words;
  }
  // Pixels where the screen does not show the canvas; the bands a key
  // clears on the screen itself are black in the screen's own words.
  static int differences(const std::vector<uint32_t>& screen, const std::vector<uint32_t>& canvas,
                         bool clearedBlack) {
    int n = 0;
    for (int i = 0; i < kPixels; ++i) {
      const uint32_t want = zelColorToPixel(canvas[i]);
      if (screen[i] == want) continue;
      if (clearedBlack && screen[i] == 0 && canvas[i] == zelBLACK) continue;
      ++n;
    }
    return n;
  }
  // The picture of icon (2, 1) arrives before this key.
  static constexpr size_t kPictureAt = 9;
  void arrive() {
    const std::string png = vodtest::solidPng(40, 30, "#00ff00");
    std::lock_guard<std::mutex> lock(vodMenuLock());
    setIconPicture(iconOf(menu_.get(), 2, 1), png.data(), static_cast<int>(png.size()));
  }
};

TEST_F(VodKeysOnScreen, KeysLeaveTheCanvasAsKeysThroughTheCanvasDo) {
  const int keys[] = {2, 3, 3, 4, 2, 2, 3, 1, 2, 4, 4, 2, 2, 2, 3, 3, 3, 1, 1, 4, 2, 3, 2, 2, 2, 1, 3};
  std::vector<std::vector<uint32_t>> shown, hidden;

  showMenu(makeMenu());
  ASSERT_TRUE(zelXMLUI_Is_Shown());
  int straight = 0;
  for (size_t i = 0; i < std::size(keys); ++i) {
    if (i == kPictureAt) arrive();
    zelXMLUI_key(keys[i]);
    straight += owed() > 0;
    const std::vector<uint32_t> words = screen();
    shown.push_back(canvas());
    EXPECT_EQ(differences(words, shown.back(), true), 0) << "key " << i;
  }
  EXPECT_GT(straight, 20);
  zelXMLUI_Draw();
  EXPECT_EQ(differences(screen(), shown.back(), false), 0);

  showMenu(makeMenu());
  zelXMLUI_Set_Visible(false, true);
  for (size_t i = 0; i < std::size(keys); ++i) {
    if (i == kPictureAt) arrive();
    zelXMLUI_key(keys[i]);
    EXPECT_EQ(owed(), 0u);
    hidden.push_back(canvas());
  }
  for (size_t i = 0; i < std::size(keys); ++i) EXPECT_TRUE(shown[i] == hidden[i]) << "key " << i;
}

}  // namespace
