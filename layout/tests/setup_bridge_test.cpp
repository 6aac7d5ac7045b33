// The setup pages on a trusted page in a temporary box root: inputs show the
// stored settings, the buttons' methods submit them, check the addresses,
// save, apply the network and go back; secrets only in password inputs, and
// nothing at all over http://.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "layout/setup/SetupBridge.h"
#include "layout/setup/SetupOctets.h"
#include "layout/tests/support/FormPage.h"
#include "layout/tests/support/PlayerRecorder.h"
#include "platform/CommandRunner.h"
#include "platform/LogWriter.h"
#include "toolkit/device/Setup.h"
#include "toolkit/winsys/Depute.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

// Runs the setup pages from form to stored file. SetUp writes these settings into the box root and
// loads them; inputs fill themselves from the loaded settings as the form is built, and
// RunSetupMethod acts on a button as a click would. The tests then look at every trace a method
// leaves: settings, file, command log, dialogs, toolbar commands, drawn banners and repaint
// requests. These records outlast a single call, so table rows empty them before pressing the
// button.
const char kSettings[] =
    "[network]\nipaddr=\"192.168.1.100\"\nnetmask=\"255.255.255.0\"\ngateway=\"192.168.1.1\"\n"
    "dns1=\"0.0.0.0\"\ndns2=\"0.0.0.0\"\nnetmode=\"3\"\nhttppacksize=\"1316\"\n"
    "[video]\nresolution=\"800x600\"\naspectratio=\"16x9\"\n"
    "[group]\nplayername=\"samplebox\"\ngroup=\"qjm\"\npassword=\"7095\"\npincode=\"4321\"\nsound=\"80\"\n"
    "[server]\nupdateurl=\"http://u/x\"\nepgurl=\"file:///media/disk/ylm/list.ylm\"\nmagm_server=\"127.0.0.1\"\n"
    "magm_server_port=\"0\"\n";

// The toolbar's panel: takes the browser commands posted to it.
class Toolbar : public Depute {
 public:
  void Deliver(const Event& e) override {
    // Other events reach the panel as well and are ignored, so an empty list means that no browser
    // command came.
    if (e.msg() == BROWSER_COMMAND_NOTIFY) commands.push_back({e[0], e[1]});
  }
  std::vector<std::pair<intptr_t, intptr_t>> commands;
};

class SetupBridge : public FormPage {
 protected:
  void SetUp() override {
    // Stands in for the box's current address, which one input shows in place of the stored one.
    // TearDown unsets it so that it does not leak into other tests.
    setenv("QJNBOX_IP", "10.20.30.40", 1);
    ASSERT_NO_FATAL_FAILURE(FormPage::SetUp());
    write("/qjnbox/setup.ini", kSettings);
    // The settings live in memory; the file has to be written before it is loaded, and both before
    // a form is built.
    zelSetup_ReadFile();
    doc->trusted = true;
    panel = new View(zelRect(0, 0, 9, 9), &toolbar);
    {
      // The window tree is changed under the window system's lock.
      WinSysLock lock;
      desktop->Add(panel);
    }
    // The cast to Pane* comes before the cast to a number: the handle is a base pointer, whose
    // address need not equal that of the View.
    browserDouble().toolbarPanel = static_cast<intptr_t>(reinterpret_cast<uintptr_t>(static_cast<Pane*>(panel)));
    playerCalls().clear();
    platform::clearCommandResults();
    recordCellFontTexts(true);
    // What the cell engine draws for one banner.
    br_setupShowSaving(doc.get());
    perBanner = static_cast<long>(takeCellFontDrawnTexts().size());
    // Zero would make banners() divide by zero.
    ASSERT_GT(perBanner, 0);
  }
  void TearDown() override {
    recordCellFontTexts(false);
    FormPage::TearDown();
    unsetenv("QJNBOX_IP");
  }

  std::string setting(int row) {
    char buf[256] = "";
    // Passing 255 leaves the last byte of the buffer, already 0, as the terminator.
    zelSetup_GetItem(row, buf, 255);
    return buf;
  }
  std::string shown(_TagINPUT* in) { return text(in->getValue()); }
  int checked(_TagINPUT* in) { return static_cast<int>(zelView_GetValue(in->m_pCtrl->handle(), 3)); }
  std::string stored() {
    // Reads the file's bytes as they are, so a comparison with kSettings is exact.
    std::ifstream in(root_.host("/qjnbox/setup.ini"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> commands() { return platform::readLogLines(platform::kCommandLog); }
  bool logged(const char* word) {
    for (const std::string& l : commands())
      if (l.rfind(word, 0) == 0) return true;
    return false;
  }
  // Whether the page's window was asked to draw itself again over the
  // banner's place since the last call (the queued messages are taken).
  bool pageShownAgain() {
    bool shown = false;
    Event e;
    // Empties the queue instead of stopping at the first match, so the next call sees only newer
    // messages. The painted area must contain the banner's, from (200, 100) to (500, 172); a
    // larger one counts too.
    while (depute.PeekMessage(e, 1))
      if (e.msg() == zelMSG_PAINT && e.pane() == static_cast<Pane*>(view) && e[0] <= 200 && e[1] <= 100 &&
          e[2] >= 500 && e[3] >= 172)
        shown = true;
    return shown;
  }
  long banners() {
    // Taking the texts resets the count, so a bare call serves to forget earlier banners. If one
    // banner draws its text twice, four texts make two banners.
    const std::vector<std::string> drawn = takeCellFontDrawnTexts();
    return std::count(drawn.begin(), drawn.end(), " SAVING ") / perBanner;
  }
  // A network page: the twenty octet inputs, netmode radios and a button.
  _TagINPUT* networkPage(std::vector<_TagINPUT*>& cells) {
    form("action=\"setup://\"");
    // Names run ip1 to ip4 and so on to dns1_4; fill() relies on this order.
    for (const char* row : {"ip", "netmask", "gateway", "dns0_", "dns1_"})
      for (int c = 1; c <= 4; ++c) cells.push_back(input(("name=" + std::string(row) + std::to_string(c)).c_str()));
    input("type=radio name=netmode value=0");
    // The checked radio is what the saved rows later find as netmode 1, although the stored mode
    // is 3.
    input("type=radio name=netmode value=1 checked");
    _TagINPUT* save = input("type=button onclick=\"save_net()\"");
    build->close(TAG_FORM);
    return save;
  }
  void fill(std::vector<_TagINPUT*>& cells, const std::vector<const char*>& values) {
    // Cells beyond the given values are emptied: twelve values cover address, netmask and gateway
    // and leave the eight DNS cells blank.
    for (size_t i = 0; i < cells.size(); ++i) type(cells[i], i < values.size() ? values[i] : "");
  }

  Toolbar toolbar;
  View* panel = nullptr;
  long perBanner = 1;
};

// Filling happens while the form is built, with no further call. A stored setting replaces the
// page's own value, as epgurl shows.
TEST_F(SetupBridge, InputsShowTheStoredSettings) {
  form("action=\"setup://\"");
  _TagINPUT* epg = input("name=epgurl value=old");
  _TagINPUT* ip = input("name=eth0_IP");
  _TagINPUT* r0 = input("type=radio name=netmode value=0");
  _TagINPUT* r1 = input("type=radio name=netmode value=1");
  _TagINPUT* ip1 = input("name=ip1");
  _TagINPUT* ip4 = input("name=ip4");
  _TagINPUT* aspect = input("type=radio name=aspectratio value=16X9");
  _TagINPUT* prefix = input("name=p value=mine");
  _TagINPUT* textPin = input("name=pincode");
  _TagINPUT* radioPw = input("type=radio name=password value=7095");
  _TagINPUT* pin = input("type=password name=pincode");
  _TagINPUT* pwPlayer = input("type=password name=playername");
  build->close(TAG_FORM);
  EXPECT_EQ(shown(epg), "file:///media/disk/ylm/list.ylm");
  EXPECT_EQ(shown(ip), "10.20.30.40");
  // A stored netmode of 3 (none) shows as "0".
  EXPECT_EQ(checked(r0), 1);
  EXPECT_EQ(checked(r1), 0);
  EXPECT_EQ(shown(ip1), "192");
  EXPECT_EQ(shown(ip4), "100");
  // Stored as "16x9", the page writes "16X9": the comparison ignores case.
  EXPECT_EQ(checked(aspect), 1);
  // A name must match in full; "p" is also the start of playername and password, and keeps the
  // page's value.
  EXPECT_EQ(shown(prefix), "mine");
  // The secrets reach neither a text input nor a radio, even when the radio's value equals the
  // stored one.
  EXPECT_EQ(shown(textPin), "");
  EXPECT_EQ(checked(radioPw), 0);
  EXPECT_EQ(shown(pin), "4321");
  // The password input holds the real text and shows stars in its place.
  EXPECT_EQ(zelView_GetValue(pin->m_pCtrl->handle(), 2003), '*');
  // The rule works both ways: a password input shows nothing for a setting that is not secret.
  EXPECT_EQ(shown(pwPlayer), "");
}

// Saving follows the same rules as showing: names match in full, secrets come only from password
// inputs, and password inputs store only secrets.
TEST_F(SetupBridge, SavingAGroupStoresWhatTheInputsReach) {
  _TagFORM* f = form("action=\"setup://\"");
  _TagINPUT* name = input("name=playername");
  _TagINPUT* prefix = input("name=p");
  _TagINPUT* textPin = input("name=pincode");
  _TagINPUT* pin = input("type=password name=pincode");
  _TagINPUT* pwText = input("type=password name=group");
  _TagINPUT* sound = input("name=sound");
  input("type=radio name=aspectratio value=16x9");
  _TagINPUT* four = input("type=radio name=aspectratio value=4x3");
  _TagINPUT* box = input("type=checkbox name=log value=1 checked");
  _TagINPUT* save = input("type=button onclick=\"save_group()\"");
  build->close(TAG_FORM);
  type(name, "lobby");
  type(prefix, "zzz");
  type(textPin, "1111");
  type(pin, "2222");
  type(pwText, "other");
  type(sound, "100");
  // The radio is picked through its form, which takes the input's address as a number.
  f->radioGroupCheck(reinterpret_cast<intptr_t>(four));
  RunSetupMethod(reinterpret_cast<intptr_t>(save));
  EXPECT_EQ(setting(7), "lobby");
  EXPECT_EQ(setting(10), "2222");
  // Typed into a password input, so the group's name stays as it was.
  EXPECT_EQ(setting(8), "qjm");
  EXPECT_EQ(setting(11), "100");
  EXPECT_EQ(setting(15), "4x3");
  EXPECT_EQ(setting(13), "0");
  const std::string file = stored();
  EXPECT_NE(file.find("playername=\"lobby\""), std::string::npos) << file;
  EXPECT_NE(file.find("pincode=\"2222\""), std::string::npos) << file;
  // The text typed under the unknown name must not be in the file under any key.
  EXPECT_EQ(file.find("zzz"), std::string::npos) << file;
  // Volume and aspect ratio are also sent to the player at once, the 4x3 choice as ratio 1.
  EXPECT_EQ(playerCalls(), (std::vector<std::string>{"setVolume 100", "setAspectRatio 1"}));
  EXPECT_EQ(toolbar.commands, (std::vector<std::pair<intptr_t, intptr_t>>{{-1, 3}}));
  EXPECT_EQ(banners(), 1);
  (void)box;
}

// Refused are a first octet of 0 or 224, a number too large, a trailing letter and an empty cell.
// An all-zero netmask and empty DNS rows pass. The refused rows have to stay ahead of the saved
// ones, because they expect the stored address to be still the first one.
TEST_F(SetupBridge, AddressCheckOfSaveNet) {
  const struct {
    const char* what;
    std::vector<const char*> cells;
    bool saved;
  } rows[] = {
      {"ip 0.1.2.3", {"0", "1", "2", "3", "255", "255", "255", "0", "10", "0", "0", "1"}, false},
      {"ip 224.0.0.1", {"224", "0", "0", "1", "255", "255", "255", "0", "10", "0", "0", "1"}, false},
      {"1999", {"1999", "0", "0", "1", "255", "255", "255", "0", "10", "0", "0", "1"}, false},
      {"255a", {"10", "0", "0", "2", "255a", "255", "255", "0", "10", "0", "0", "1"}, false},
      {"empty netmask cell", {"10", "0", "0", "2", "255", "", "255", "0", "10", "0", "0", "1"}, false},
      {"netmask 0.0.0.0", {"10", "0", "0", "2", "0", "0", "0", "0", "10", "0", "0", "1"}, true},
      {"empty DNS rows", {"10", "0", "0", "3", "255", "255", "255", "0", "10", "0", "0", "1"}, true},
  };
  for (const auto& r : rows) {
    std::vector<_TagINPUT*> cells;
    _TagINPUT* save = networkPage(cells);
    fill(cells, r.cells);
    // A refused save must leave the file exactly like this.
    const std::string before = stored();
    browserDouble().dialogs.clear();
    toolbar.commands.clear();
    platform::clearCommandResults();
    // The log is a file that grows with each command; removing it makes logged() speak for this
    // row alone.
    std::remove(root_.host(platform::kCommandLog).c_str());
    // Called for their side effect: both forget what building and filling the form drew or queued.
    banners();
    pageShownAgain();
    RunSetupMethod(reinterpret_cast<intptr_t>(save));
    // A refused save stops after the first banner; a saved one goes on to draw a second.
    EXPECT_EQ(banners(), r.saved ? 2 : 1) << r.what;
    // Saved or refused, the banner goes when the save ends.
    EXPECT_TRUE(pageShownAgain()) << r.what;
    zelNetworkData d{};
    zelSetup_GetNetworkData(&d);
    // Refused: one dialog, and nothing stored, applied to the network or sent to the toolbar.
    if (!r.saved) {
      ASSERT_EQ(browserDouble().dialogs.size(), 1u) << r.what;
      EXPECT_EQ(browserDouble().dialogs[0].title, "Setup");
      EXPECT_EQ(browserDouble().dialogs[0].text, "Invalid IP address");
      EXPECT_EQ(browserDouble().dialogs[0].rect, zelRect(150, 180, 430, 330));
      EXPECT_EQ(stored(), before) << r.what;
      EXPECT_EQ(d.ip, inet_addr("192.168.1.100")) << r.what;
      EXPECT_TRUE(toolbar.commands.empty()) << r.what;
      EXPECT_FALSE(logged("ifconfig")) << r.what;
      continue;
    }
    EXPECT_TRUE(browserDouble().dialogs.empty()) << r.what;
    const std::string ip = std::string(r.cells[0]) + "." + r.cells[1] + "." + r.cells[2] + "." + r.cells[3];
    EXPECT_EQ(d.ip, inet_addr(ip.c_str())) << r.what;
    EXPECT_EQ(d.netmode, 1) << r.what;
    // The blank DNS cells are stored as zero and written to the file as four zeros, not as an
    // empty text.
    EXPECT_EQ(d.dns1, 0u) << r.what;
    EXPECT_EQ(d.dns2, 0u) << r.what;
    EXPECT_NE(stored().find("ipaddr=\"" + ip + "\""), std::string::npos) << r.what;
    EXPECT_NE(stored().find("dns1=\"0.0.0.0\""), std::string::npos) << r.what;
    EXPECT_TRUE(logged("ifconfig")) << r.what;
    EXPECT_TRUE(logged("route")) << r.what;
    // One command back to the toolbar, after the network commands have run.
    EXPECT_EQ(toolbar.commands.size(), 1u) << r.what;
  }
}

// The form shows a stored netmode of 3 (none) as DHCP; saving with no other
// pick keeps 3 (and starts no DHCP client), while a pick the user makes, DHCP
// included, is stored.
TEST_F(SetupBridge, SaveNetKeepsAModeTheFormCannotShowUnlessOneIsPicked) {
  const struct {
    const char* what;
    int pick;  // -1 none, else the radio the user picks
    int netmode;
  } rows[] = {{"nothing picked", -1, 3}, {"DHCP picked", 0, 0}, {"static picked", 1, 1}};
  for (const auto& r : rows) {
    // The row before may have stored another mode, so each one starts from the settings with mode
    // 3.
    write("/qjnbox/setup.ini", kSettings);
    zelSetup_ReadFile();
    std::remove(root_.host(platform::kCommandLog).c_str());
    _TagFORM* f = form("action=\"setup://\"");
    std::vector<_TagINPUT*> cells;
    for (const char* row : {"ip", "netmask", "gateway", "dns0_", "dns1_"})
      for (int c = 1; c <= 4; ++c) cells.push_back(input(("name=" + std::string(row) + std::to_string(c)).c_str()));
    _TagINPUT* radios[2] = {input("type=radio name=netmode value=0"), input("type=radio name=netmode value=1")};
    _TagINPUT* save = input("type=button onclick=\"save_net()\"");
    build->close(TAG_FORM);
    // The first radio is on although nobody picked it, so the radio's state alone cannot tell the
    // first two rows apart.
    ASSERT_EQ(checked(radios[0]), 1) << r.what;
    // In the second row this picks the radio that is already on; the pick itself has to make the
    // difference between storing 0 and keeping 3.
    if (r.pick >= 0) f->radioGroupCheck(reinterpret_cast<intptr_t>(radios[r.pick]));
    RunSetupMethod(reinterpret_cast<intptr_t>(save));
    zelNetworkData d{};
    zelSetup_GetNetworkData(&d);
    EXPECT_EQ(d.netmode, r.netmode) << r.what;
    EXPECT_NE(stored().find("netmode=\"" + std::to_string(r.netmode) + "\""), std::string::npos) << r.what;
    EXPECT_EQ(logged("/sbin/udhcpc"), r.netmode == 0) << r.what;
  }
}

// One table for what each method does: draw a banner, submit the inputs, go back, ask for an
// update. The onclick text must match exactly; an empty one or "quit();" with its semicolon does
// nothing at all.
TEST_F(SetupBridge, TheSevenMethods) {
  const struct {
    const char* onclick;
    bool banner, submits, back;
    int updates;
  } rows[] = {
      {"save_net()", true, true, true, 0},    {"update()", false, false, false, 1},
      {"save_group()", true, true, true, 0},  {"save_server()", true, true, false, 0},
      {"save_video()", true, true, true, 0},  {"reset()", true, false, true, 0},
      {"quit()", false, false, true, 0},      {"", false, false, false, 0},
      {"quit();", false, false, false, 0},
  };
  for (const auto& r : rows) {
    std::vector<_TagINPUT*> cells;
    form("action=\"setup://\"");
    _TagINPUT* name = input("name=epgurl");
    _TagINPUT* button = input(("type=button onclick=\"" + std::string(r.onclick) + "\"").c_str());
    build->close(TAG_FORM);
    type(name, "http://changed/");
    br_initSetup();
    browserDouble().updates = 0;
    browserDouble().winShown = 1;
    browserDouble().posted.clear();
    toolbar.commands.clear();
    banners();
    // Put in after the typing, so the setting differs from the input and only a real submit can
    // turn it into the typed text.
    zelSetup_SetItem(17, "http://before/", -1);
    pageShownAgain();
    RunSetupMethod(reinterpret_cast<intptr_t>(button));
    EXPECT_EQ(banners() > 0, r.banner) << r.onclick;
    // A repaint is asked for exactly when a banner was drawn, since it has to be cleared from the
    // page.
    EXPECT_EQ(pageShownAgain(), r.banner) << r.onclick;
    EXPECT_EQ(setting(17) == "http://changed/", r.submits) << r.onclick;
    EXPECT_EQ(toolbar.commands.size(), r.back ? 1u : 0u) << r.onclick;
    EXPECT_EQ(browserDouble().updates, r.updates) << r.onclick;
    const bool server = std::string(r.onclick) == "save_server()";
    // Only save_server() takes winShown from 1 to 0; it also submits without going back.
    EXPECT_EQ(browserDouble().winShown, server ? 0 : 1) << r.onclick;
    EXPECT_EQ(browserDouble().posted.size(), 0u) << r.onclick;
  }
  // reset(): every setting back to its default.
  EXPECT_EQ(setting(7), "root");
}

TEST_F(SetupBridge, NothingOverHttp) {
  // Cleared before the form is built, as the inputs fill while it is being built.
  doc->trusted = false;
  _TagFORM* f = form("action=\"setup://\"");
  _TagINPUT* epg = input("name=epgurl value=page");
  _TagINPUT* pin = input("type=password name=pincode");
  _TagINPUT* save = input("type=button onclick=\"save_group()\"");
  build->close(TAG_FORM);
  EXPECT_EQ(shown(epg), "page");
  EXPECT_EQ(shown(pin), "");
  type(epg, "http://evil/");
  type(pin, "0000");
  RunSetupMethod(reinterpret_cast<intptr_t>(save));
  // Submitting the form directly must be as fruitless as pressing its button.
  f->submit(save);
  EXPECT_EQ(setting(17), "file:///media/disk/ylm/list.ylm");
  EXPECT_EQ(setting(10), "4321");
  EXPECT_EQ(banners(), 0);
  EXPECT_TRUE(toolbar.commands.empty());
  // Compares every byte, so even rewriting the same settings in another layout would fail.
  EXPECT_EQ(stored(), kSettings);
}

TEST_F(SetupBridge, NoBackCommandWithoutAToolbar) {
  // Only the registered handle is cleared. The panel is still on the desktop and would record a
  // command if one were sent.
  browserDouble().toolbarPanel = 0;
  form("action=\"setup://\"");
  _TagINPUT* quit = input("type=button onclick=\"quit()\"");
  build->close(TAG_FORM);
  RunSetupMethod(reinterpret_cast<intptr_t>(quit));
  EXPECT_TRUE(toolbar.commands.empty());
}

}  // namespace
