// The browser's configuration files as the browser reads them at its start:
// one table of files and what they leave in the configuration.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "browser/entry/ConfigReader.h"
#include "browser/entry/PluginNames.h"
#include "browser/tests/support/ConfigReset.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/device/Socket.h"
#include "toolkit/tests/support/CoreWinSys.h"
#include "webbase/image/Image.h"

namespace {

using C = _BrowserConfig;

// A list that was never made reads as an empty one, so a check can compare it without testing for
// null first. The list must hold _BrNameString objects only, as the cast is unchecked.
std::vector<std::string> names(const _ObList* list) {
  std::vector<std::string> out;
  if (!list) return out;
  // The loop has no step of its own: getNext hands back the entry at pos and moves pos on, to null
  // after the last.
  for (void* pos = list->m_pFirst; pos;) out.push_back(static_cast<_BrNameString*>(list->getNext(pos))->m_pszName);
  return out;
}

// One row: the files to write, the boot program, and the expectations on the configuration they
// leave.
struct Case {
  const char* name;
  // File name to full text. The map writes them in order of name, which says nothing about the
  // order they are read in; that comes from the filename lines inside them.
  std::map<std::string, std::string> files;
  const char* bootProgram;
  // Runs while the window system is still up. An ASSERT in it leaves only this function, so the
  // row's clean-up still happens.
  std::function<void()> check;
};

const char kPaths[] = "[pgmanager]\nfilename=\"a.ini\"\n";

// Puts the lines under [browser] in a.ini, with a paths file that leads there. An empty text gives
// a section without keys, which leaves the defaults to be checked.
std::map<std::string, std::string> browser(const std::string& lines) {
  return {{"pmconfig_path.ini", kPaths}, {"a.ini", "[browser]\n" + lines}};
}

const std::vector<Case>& cases() {
  // Built once, on the first call, and handed out by reference.
  static const std::vector<Case> table = {
      {"no files: the defaults, clipped to the screen",
       {},
       "1",
       [] {
         EXPECT_EQ(C::m_nBrowserPosX2, 639);
         EXPECT_EQ(C::m_nBrowserPosY2, 479);
         EXPECT_STREQ(C::m_szHomeURLStr, "file:///index.htm");
         EXPECT_STREQ(C::m_szFun2, "[browser inputurl]");
         EXPECT_STREQ(C::m_szFun8, "[browser stop]");
       }},
      {"boot_program 1: hidden on an empty page",
       browser(""),
       "1",
       [] {
         EXPECT_EQ(C::m_nUseHomeURL, 2);
         // Boot program 1 adds bit 0x10 to the default 15, giving 31; boot program 2 in the next
         // row leaves 15.
         EXPECT_EQ(C::m_nUIStatus, 15 | 0x10);
       }},
      {"boot_program 2: shown on the home page",
       browser(""),
       "2",
       [] {
         EXPECT_EQ(C::m_nUseHomeURL, 0);
         EXPECT_EQ(C::m_nUIStatus, 15);
       }},
      {"coord beyond the screen is clamped",
       browser("coord=-5,-5,5000,5000\n"),
       "2",
       [] {
         EXPECT_EQ(C::m_nBrowserPosX1, 0);
         EXPECT_EQ(C::m_nBrowserPosY1, 0);
         // Positions are inclusive, so the last column of a 1280 wide screen is 1279 and the last
         // row of 720 is 719.
         EXPECT_EQ(C::m_nBrowserPosX2, 1279);
         EXPECT_EQ(C::m_nBrowserPosY2, 719);
       }},
      {"coord and coord_jsmsg of fewer than four numbers change nothing",
       browser("coord=10,10,300\ncoord_jsmsg=1,2,3\n"),
       "2",
       [] {
         // The numbers that were given are dropped too: the left edge stays 0 and does not become
         // 10.
         EXPECT_EQ(C::m_nBrowserPosX1, 0);
         EXPECT_EQ(C::m_nBrowserPosX2, 639);
         EXPECT_EQ(C::m_nHTMLMessageX1, 150);
         EXPECT_EQ(C::m_nHTMLMessageY2, 330);
       }},
      {"coord_jsmsg of four numbers",
       browser("coord_jsmsg=440,260,840,460\n"),
       "2",
       [] {
         EXPECT_EQ(C::m_nHTMLMessageX1, 440);
         EXPECT_EQ(C::m_nHTMLMessageY1, 260);
         EXPECT_EQ(C::m_nHTMLMessageX2, 840);
         EXPECT_EQ(C::m_nHTMLMessageY2, 460);
       }},
      {"texts: home page, error page, function keys",
       browser("homepage=\"http://a/\"\nerrorpage=\"file:///e.htm\"\nf2=\"[browser reload]\"\nf8=\"http://x/\"\n"),
       "2",
       [] {
         EXPECT_STREQ(C::m_szHomeURLStr, "http://a/");
         EXPECT_STREQ(C::m_szErrorPage, "file:///e.htm");
         EXPECT_STREQ(C::m_szFun2, "[browser reload]");
         EXPECT_STREQ(C::m_szFun8, "http://x/");
       }},
      {"switches: gif=0 turns GIF decoding off, the bars and focus marks",
       browser("gif=0\nprogressbar=0\nstatusbar=0\ndrawfocus=0\n"),
       "2",
       [] {
         // The four switches together take the default 15 down to 0.
         EXPECT_EQ(C::m_nUIStatus, 0);
         // This switch lives in _Image and not in the configuration, so it is put back separately
         // before each row and at the end.
         EXPECT_FALSE(_Image::gifEnabled());
       }},
      {"nullimage blank sets all four bits",
       browser("nullimage=blank\n"),
       "2",
       [] { EXPECT_EQ(C::m_nNullImgDisplay, 15); }},
      {"nullimage no logo sets bit 1 only",
       browser("nullimage=no logo\n"),
       "2",
       [] { EXPECT_EQ(C::m_nNullImgDisplay, 1); }},
      {"focus_color without # changes nothing; sizes are held to their ranges",
       browser("focus_color=00FF00\nfocus_size=99\nprogressbar_height=500\n"),
       "2",
       [] {
         // The default colour stays. The sizes are not refused but cut to their upper limits: 99
         // becomes 16 and 500 becomes 64.
         EXPECT_EQ(C::dwDefauleFocusColor, 0x80FFFFu);
         EXPECT_EQ(C::m_lFocusBorderSize, 16);
         EXPECT_EQ(C::m_nBrowserProgressBarHeight, 64);
       }},
      {"focus_color with #",
       browser("focus_color=#0000FF\nfocus_size=-4\nprogressbar_height=-1\n"),
       "2",
       [] {
         // The text is in the order red, green, blue, while the stored number has blue in its high
         // byte, so #0000FF becomes 0xFF0000. Negative sizes are raised to 0.
         EXPECT_EQ(C::dwDefauleFocusColor, 0xFF0000u);
         EXPECT_EQ(C::m_lFocusBorderSize, 0);
         EXPECT_EQ(C::m_nBrowserProgressBarHeight, 0);
       }},
      {"fontwidth of twelve numbers; fontheight of thirteen changes nothing",
       browser("fontwidth=1,2,3,4,5,6,7,8,9,10,11,12\nfontheight=1,2,3,4,5,6,7,8,9,10,11,12,13\n"),
       "2",
       [] {
         EXPECT_EQ(C::m_lFontWidth[0], 1);
         EXPECT_EQ(C::m_lFontWidth[11], 12);
         // Thirteen numbers are refused as a whole, not cut to twelve, so the heights keep their
         // defaults from 12 to 52.
         EXPECT_EQ(C::m_lFontHeight[0], 12);
         EXPECT_EQ(C::m_lFontHeight[11], 52);
       }},
      {"the URL dialog is held to the browser area, its glyphs to 1..255",
       browser("coord=0,0,799,599\nurldlg_x=700\nurldlg_y=-20\nurldlg_width=500\nurldlg_hieght=50\n"
               "urldlg_font_width=0\nurldlg_font_hieght=1000\n"),
       "2",
       [] {
         EXPECT_EQ(C::m_lUrldlgX, 700);
         EXPECT_EQ(C::m_lUrldlgY, 0);
         // The area is 800 wide and the dialog starts at 700, so of the 500 asked for only 800 -
         // 700 = 100 remain.
         EXPECT_EQ(C::m_lUrldlgW, 100);
         EXPECT_EQ(C::m_lUrldlgH, 50);
         EXPECT_EQ(C::m_lUrldlgFont_W, 1);
         EXPECT_EQ(C::m_lUrldlgFont_H, 255);
       }},
      {"media player: ext names skip the empty pair; a later multicast replaces the earlier",
       {{"pmconfig_path.ini", kPaths},
        {"a.ini", "[media player]\next=\"avi\" \"\" \"ts\"\nmulticast=\"239.1.1.1\"\nmulticast=\"239.2.2.2\"\n"}},
       "2",
       [] {
         EXPECT_EQ(names(C::m_plsPginPlayer_filetype), (std::vector<std::string>{"avi", "ts"}));
         ASSERT_TRUE(C::m_pszMulticast);
         EXPECT_STREQ(C::m_pszMulticast, "239.2.2.2");
       }},
      {"a plug-in item with its words; an empty value drops the entry",
       {{"pmconfig_path.ini", kPaths},
        {"a.ini", "[plugin_ext]\n\"application/x-mplayer2\" = \"wmp\" + avi +mpg\n\"x\" = \"\" + y\n"}},
       "2",
       [] {
         ASSERT_TRUE(C::m_plsPginMedia_ext);
         // The entry "x" has an empty value and is dropped along with its word y, so one item is
         // left. Blanks around the plus signs do not get into the words.
         ASSERT_EQ(C::m_plsPginMedia_ext->m_nCount, 1);
         auto* item = static_cast<_PluginNameItem*>(C::m_plsPginMedia_ext->getAt(C::m_plsPginMedia_ext->m_pFirst));
         EXPECT_STREQ(item->m_pszName, "application/x-mplayer2");
         EXPECT_STREQ(item->m_pszValue, "wmp");
         EXPECT_EQ(names(item->m_plsWords), (std::vector<std::string>{"avi", "mpg"}));
       }},
      {"user folder: shorter than 80 kept; 80 or more, or without quotes, left",
       {{"pmconfig_path.ini", kPaths},
        {"a.ini", "[userfolder]\nfolder=\"/media/disk/\"\nfolder=\"" + std::string(80, 'a') +
                      "\"\nfolder=/tmp/\n"}},
       "2",
       [] { EXPECT_STREQ(C::m_szUserFolder, "/media/disk/"); }},
      {"two pgmanager files: the second's values, the lists accumulated",
       {{"pmconfig_path.ini", "[pgmanager]\nfilename=\"a.ini\"\nfilename=\"b.ini\"\n"},
        {"a.ini", "[browser]\nhomepage=\"http://a/\"\nfocus_size=5\n[media player]\next=\"avi\"\n"},
        {"b.ini", "[browser]\nhomepage=\"http://b/\"\n[media player]\next=\"ts\"\n"}},
       "2",
       [] {
         EXPECT_STREQ(C::m_szHomeURLStr, "http://b/");
         // b.ini does not name focus_size, so the 5 from a.ini stands: a later file replaces only
         // what it sets, while the extension lists grow.
         EXPECT_EQ(C::m_lFocusBorderSize, 5);
         EXPECT_EQ(names(C::m_plsPginPlayer_filetype), (std::vector<std::string>{"avi", "ts"}));
       }},
      {"without pmconfig_path.ini, pmconfig.ini",
       {{"pmconfig.ini", "[browser]\nhomepage=\"http://p/\"\n"}},
       "2",
       [] { EXPECT_STREQ(C::m_szHomeURLStr, "http://p/"); }},
      {"setup files: name2ip_retry reaches the network calls",
       {{"pmconfig_path.ini", "[setup]\nfilename=\"net.ini\"\n[pgmanager]\nfilename=\"a.ini\"\n"},
        {"net.ini", "[tcpip]\n; comment\nname2ip_retry=3\n"},
        {"a.ini", "[browser]\n"}},
       "2",
       [] { EXPECT_EQ(zelNETWORK_Get_Name2IP_RetryCount(), 3); }},
  };
  return table;
}

class BrowserConfigFiles : public CoreWinSys {
 protected:
  // All of this is state of the whole process and would reach later tests. The retry count is put
  // back only here, which is enough because just the last row changes it; a row added after that
  // one would start with 3.
  void TearDown() override {
    resetBrowserConfig();
    _Image::setGifEnabled(true);
    zelNETWORK_Set_Name2IP_RetryCount(1);
    zelGUI_hardware_release();
    CoreWinSys::TearDown();
  }
  // The stream is a temporary, so the file is closed and complete when the statement ends. An
  // older file of that name is overwritten.
  void write(const std::string& name, const std::string& text) { std::ofstream(root_.path() + "/" + name) << text; }
  // Files left behind would be found by the next row; the rows for missing files depend on their
  // absence. Removing a name that does not exist fails without effect.
  void clear(const Case& c) {
    for (const auto& [name, text] : c.files) unlink((root_.path() + "/" + name).c_str());
    for (const char* name : {"pmconfig_path.ini", "pmconfig.ini", "setup.ini"})
      unlink((root_.path() + "/" + name).c_str());
  }
};

// The rows share one process, so each starts from a reset configuration and ends with its files
// removed.
TEST_F(BrowserConfigFiles, Table) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    resetBrowserConfig();
    _Image::setGifEnabled(true);
    // setup.ini carries the boot program and has to exist before the start, since the main
    // configuration written next names it as the setup file.
    write("setup.ini", std::string("[group]\nboot_program=\"") + c.bootProgram + "\"\n");
    WriteConfig("[screen]\nvisible=\"0\"\nwidth=1280\nheight=720\n[system]\nflash=\"0\"\nsetup_file=\"setup.ini\"\n");
    ::testing::internal::CaptureStdout();
    zelGUI_hardware_init(0);
    // Set by hand to the same size as in the configuration text; the limits 1279 and 719 in the
    // rows rest on these two numbers.
    _VeltroConfig::nScreenWidth = 1280;
    _VeltroConfig::nScreenHeight = 720;
    Start();
    for (const auto& [name, text] : c.files) write(name, text);
    _BrowserConfig::init();
    // Reading comes after init, so what the files set is what the check sees.
    _BrowserConfig::read();
    ::testing::internal::GetCapturedStdout();
    // The check waits until the capture of standard output has ended; otherwise its failure
    // messages would be swallowed with the start-up output.
    c.check();
    Stop();
    zelGUI_hardware_release();
    clear(c);
  }
}

}  // namespace
