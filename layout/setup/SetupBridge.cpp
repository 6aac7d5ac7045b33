/*
 * Carries values between the inputs of a setup form, the settings rows and the network data.
 * br_initSetup loads the network data and its octet cells, and runSetupDefaultValue shows them, or
 * a settings row, in an input. On a submission getSetupInputValue takes each value back: addresses
 * go to the cells, the mode to g_NetWorkData, other names to their rows. RunSetupMethod then runs
 * what the pressed button names, mostly a submission followed by a save. The cells reach
 * g_NetWorkData only in saveNetwork, once they have passed the check.
 */
#include "layout/setup/SetupBridge.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "layout/forms/TagFORM.h"
#include "layout/forms/TagINPUT.h"
#include "layout/setup/SetupNames.h"
#include "layout/setup/SetupOctets.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/HTMLDocument.h"
#include "toolkit/UpperServices.h"
#include "toolkit/core/Message.h"
#include "toolkit/device/NetworkSetup.h"
#include "toolkit/device/Setup.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/WinSysApi.h"
#include "webbase/text/StdTool.h"

namespace {

constexpr int kKeyCheck = 3;
constexpr int kSoundRow = 11;
constexpr long CHANNEL_RELOAD_NOTIFY = 20015;

std::string nameOf(const _TagINPUT* input) {
  const String& n = input->m_strName;
  return std::string(n.data() ? n.data() : "", static_cast<size_t>(n.length()));
}

std::string text(const String& s) { return std::string(s.data() ? s.data() : "", static_cast<size_t>(s.length())); }

// The stored text of the row an input of the type may reach; false when it
// reaches none or the row cannot be read.
bool settingOf(const std::string& name, int type, std::string& out) {
  // An unknown name gives row -1, which br_setupInputReachesRow refuses, so the row needs no test
  // of its own before it is read.
  const int row = br_setupRowOfName(name.c_str(), static_cast<long>(name.size()));
  if (!br_setupInputReachesRow(type, row)) return false;
  char buf[256];
  if (!zelSetup_GetItem(row, buf, 255)) return false;
  out = buf;
  return true;
}

// Stores under the same rule as settingOf reads: a row that this type of input may not show cannot
// be written by it either.
bool storeSetting(const std::string& name, int type, const std::string& value) {
  const int row = br_setupRowOfName(name.c_str(), static_cast<long>(name.size()));
  return br_setupInputReachesRow(type, row) && zelSetup_SetItem(row, value.c_str(), static_cast<int>(value.size()));
}

// The text a radio input of the name matches against its value.
bool radioText(const std::string& name, std::string& current) {
  // The network mode lives in g_NetWorkData and not in a settings row, so it is answered here.
  // Modes 0 and 3 both give "0"; a mode such as 2 gives false and no radio is checked.
  if (name != "netmode") return settingOf(name, kInputRadio, current);
  if (g_NetWorkData.netmode == 0 || g_NetWorkData.netmode == 3)
    current = "0";
  else if (g_NetWorkData.netmode == 1)
    current = "1";
  else
    return false;
  return true;
}

// The text a text or password input of the name shows.
bool fieldText(const std::string& name, int type, std::string& current) {
  int row = 0, cell = 0;
  // Octet names are tried first and are served from the cells: "ip2" shows g_szSetupOctets[0][1],
  // the second number of the address. A password input skips the three special cases and can reach
  // only a settings row.
  if (type == kInputText && br_setupOctetOfName(name.c_str(), static_cast<long>(name.size()), &row, &cell))
    current = g_szSetupOctets[row][cell];
  else if (type == kInputText && name == "eth0_IP")
    current = zelWinSys_GetCurIP();
  else if (type == kInputText && name == "eth0_MAC")
    current = zelWinSys_GetMac();
  else
    return settingOf(name, type, current);
  return true;
}

// The form shows a mode it has no radio for (3, none) as DHCP: the DHCP radio,
// unless the user picked it, leaves that mode as it is.
void applyNetmode(const _TagINPUT* input, const std::string& value) {
  // Any other value leaves the mode alone, which also makes the digit arithmetic below sound:
  // value[0] is '0' or '1' here.
  if (value != "0" && value != "1") return;
  const bool shownMode = g_NetWorkData.netmode == 0 || g_NetWorkData.netmode == 1;
  // With mode 3 the page shows the "0" radio checked. Submitted untouched, it must not turn 3 into
  // 0; once the user has picked it, 0 is stored. The value "1" is taken in either case.
  if (value == "0" && !shownMode && !input->m_fPicked) return;
  g_NetWorkData.netmode = static_cast<uint16_t>(value[0] - '0');
}

void applyRadio(const _TagINPUT* input, const std::string& name, const std::string& value) {
  if (name == "netmode") {
    applyNetmode(input, value);
    return;
  }
  storeSetting(name, kInputRadio, value);
  // The new ratio is also applied at once, without waiting for the group's save.
  if (name == "aspectratio") br_setupAspectRatio(value.c_str(), static_cast<long>(value.size()));
}

void applyField(const std::string& name, int type, const std::string& value) {
  int row = 0, cell = 0;
  // This stands before the test for empty text, so an emptied octet field empties its cell and
  // br_setupCheckAddresses sees that, instead of the old number staying there.
  if (type == kInputText && br_setupOctetOfName(name.c_str(), static_cast<long>(name.size()), &row, &cell)) {
    br_setupStoreOctet(row, cell, value.c_str(), static_cast<long>(value.size()));
    return;
  }
  // For every other field empty text means no change: the stored setting stays as it was.
  if (value.empty()) return;
  if (type == kInputText && name == "sound") {
    const int n = StdTool::atoi(value.c_str(), static_cast<long>(value.size()));
    // The cast folds both limits into one test: -1 becomes a huge unsigned number and is refused
    // just as 101 is. A refused volume is neither stored nor set.
    if (static_cast<unsigned>(n) > 100) return;
    zelSetup_SetItem(kSoundRow, value.c_str(), static_cast<int>(value.size()));
    tvHostApp_sound_setVolume(n);
    return;
  }
  storeSetting(name, type, value);
}

void refuseAddress() {
  brMessageDlg(zelRect(static_cast<int>(_BrowserDlg::m_nHTMLMessageX1), static_cast<int>(_BrowserDlg::m_nHTMLMessageY1),
                       static_cast<int>(_BrowserDlg::m_nHTMLMessageX2), static_cast<int>(_BrowserDlg::m_nHTMLMessageY2)),
               "Setup", "Invalid IP address", 0, nullptr, nullptr);
}

// The " SAVING " banner stands while a save runs; when the save ends, however
// it ends, the page is shown again as it is (a history step back may then
// replace it, or there may be none to take).
class SavingBanner {
 public:
  explicit SavingBanner(_HTMLDocument* doc) : doc_(doc) { show(); }
  // Running in the destructor, this covers the early returns of a refused save as well as the
  // normal end.
  ~SavingBanner() { br_setupEndSaving(doc_); }
  SavingBanner(const SavingBanner&) = delete;
  SavingBanner& operator=(const SavingBanner&) = delete;
  void show() { br_setupShowSaving(doc_); }

 private:
  _HTMLDocument* doc_;
};

// The steps depend on their order: the submission fills the octet cells, the check judges them,
// the join writes them into g_NetWorkData, and only then is that data handed on and saved. A
// refusal at the check or at the save shows the message and stays on the page, with the network
// not run again.
void saveNetwork(_TagINPUT* input, _HTMLDocument* doc) {
  SavingBanner banner(doc);
  input->m_pForm->submit(input);
  if (!br_setupCheckAddresses()) {
    refuseAddress();
    return;
  }
  // Must follow a passed check, because the join turns cells into bytes without testing them.
  br_setupJoinAddresses(&g_NetWorkData);
  banner.show();
  zelSetup_SetNetworkData(&g_NetWorkData);
  if (zelSetup_SaveNetwork() == -1) {
    refuseAddress();
    return;
  }
  zelSetup_RunNetwork();
  browserGoBack();
}

// Banner, submission, then the group's save and the way back.
void saveGroup(_TagINPUT* input, _HTMLDocument* doc, int (*save)()) {
  SavingBanner banner(doc);
  input->m_pForm->submit(input);
  save();
  browserGoBack();
}

// Unlike the other saves this one takes no step back in the history: it hides the browser window
// and notifies the application instead.
void saveServer(_TagINPUT* input, _HTMLDocument* doc) {
  SavingBanner banner(doc);
  input->m_pForm->submit(input);
  zelSetup_SaveServer();
  zelView_SetVisible(browserWinView(), 0);
  browserWinSetShown(0);
  sendNotifyMessage(reinterpret_cast<void*>(g_nBrowserINVOKE_NOTIFY_AP), CHANNEL_RELOAD_NOTIFY, 0, 0, 0, 0);
}

// The form is not submitted here, so values typed but not saved are dropped. br_initSetup then
// reloads g_NetWorkData and the cells, which would otherwise still hold the addresses from before
// the reset.
void resetAll(_HTMLDocument* doc) {
  SavingBanner banner(doc);
  zelSetup_Reset();
  br_initSetup();
  zelSetup_RunNetwork();
  browserGoBack();
}

}  // namespace

void br_initSetup() {
  br_setupClearOctets();
  // Zeroed first, so that a field the read does not fill is 0 and not left from an earlier
  // snapshot.
  g_NetWorkData = zelNetworkData{};
  zelSetup_GetNetworkData(&g_NetWorkData);
  // The order is that of the octet rows and must agree with br_setupJoinAddresses and the prefixes
  // in br_setupOctetOfName; otherwise an address would be shown or saved under another's name.
  const uint32_t rows[kSetupOctetRows] = {g_NetWorkData.ip, g_NetWorkData.netmask, g_NetWorkData.gateway,
                                          g_NetWorkData.dns1, g_NetWorkData.dns2};
  for (int row = 0; row < kSetupOctetRows; ++row) br_setupSplitAddress(rows[row], row);
}

void br_initMainURL() {}

bool br_isSetupForm(const _TagFORM* form) {
  return form && form->isSetupForm() && form->m_pDoc && form->m_pDoc->isTrusted();
}

// Gives an input its stored text when it belongs to a setup form. A radio is only ever checked
// here, never unchecked, and one without a value or a control is passed over.
void _TagINPUT::runSetupDefaultValue() {
  if (!br_isSetupForm(m_pForm)) return;
  const std::string name = nameOf(this);
  std::string current;
  if (m_nType == kInputRadio) {
    if (!radioText(name, current) || !m_pszValue || !m_pCtrl) return;
    if (strcasecmp(current.c_str(), m_pszValue.get()) != 0) return;
    m_fChecked = 1;
    zelView_SetValue(ctrlHandle(), kKeyCheck, 1);
    std::printf("radio pszCurCheck is %s\n", current.c_str());
  } else if (m_nType == kInputText || m_nType == kInputPassword) {
    if (!fieldText(name, m_nType, current)) return;
    // The element keeps the text even when it has no control yet; the control, if there is one, is
    // set to match.
    setValueText(current.c_str());
    if (m_pCtrl) zelWidget_SetText(ctrlHandle(), current.c_str());
  }
}

int getSetupInputValue(_TagINPUT* input) {
  if (!input || !br_isSetupForm(input->m_pForm)) return 0;
  const std::string name = nameOf(input);
  std::string value = text(input->getValue());
  const int type = input->m_nType;
  if (type == kInputCheckbox || type == kInputRadio) {
    // A box without a value attribute sends "on", which names no setting.
    if (value.empty() || !input->m_pszValue) return 0;
    // A checkbox gets this far but stores nothing: only radios write a setting.
    if (type == kInputRadio) applyRadio(input, name, value);
    return 1;
  }
  if (type == kInputText || type == kInputPassword) applyField(name, type, value);
  return 1;
}

void RunSetupMethod(intptr_t pressed) {
  auto* input = reinterpret_cast<_TagINPUT*>(pressed);
  if (!input || !br_isSetupForm(input->m_pForm)) return;
  _HTMLDocument* doc = input->m_pDoc;
  // The onclick text is compared with a fixed list and never run as script; a text outside the
  // list ends in kNone and does nothing.
  switch (br_setupMethodOf(input->m_strOnClick)) {
    case SetupMethod::kSaveNet: saveNetwork(input, doc); break;
    case SetupMethod::kUpdate: Update(); break;
    case SetupMethod::kSaveGroup: saveGroup(input, doc, zelSetup_SaveGroup); break;
    case SetupMethod::kSaveServer: saveServer(input, doc); break;
    case SetupMethod::kSaveVideo: saveGroup(input, doc, zelSetup_SaveVideo); break;
    case SetupMethod::kReset:
      resetAll(doc);
      break;
    case SetupMethod::kQuit: browserGoBack(); break;
    case SetupMethod::kNone: break;
  }
}

void br_setupAspectRatio(const char* text, long n) {
  if (!text || n <= 0) return;
  // Only n bytes are compared, so a shortened text matches too: "4x" with n = 2 selects 4:3. A
  // longer one such as "16x9a" with n = 5 matches neither and leaves the ratio as it is.
  if (std::strncmp("16x9", text, static_cast<size_t>(n)) == 0)
    tvHostApp_setAspectRatio(0);
  else if (std::strncmp("4x3", text, static_cast<size_t>(n)) == 0)
    tvHostApp_setAspectRatio(1);
}

// Draws straight onto the window and leaves the page's own content alone, which is why a redraw in
// br_setupEndSaving is enough to remove the banner. Without a document, window or view port it
// does nothing.
void br_setupShowSaving(_HTMLDocument* doc) {
  if (!doc) return;
  void* window = htmlViewWindow(doc->m_pView);
  if (!window) return;
  const zelHVIEWPORT vp = zelViewPort_Create(reinterpret_cast<zelHVIEW>(window));
  if (!vp) return;
  zelViewPort_SetValue(vp, 1, zelWHITE);
  zelViewPort_SetValue(vp, 0, zelPINK);
  zelViewPort_MoveTo(vp, 200, 100);
  zelViewPort_SizeText(vp, " SAVING ", -1, 72, 72, nullptr);
  zelViewPort_Destroy(vp);
}

void br_setupEndSaving(_HTMLDocument* doc) {
  if (!doc) return;
  if (void* window = htmlViewWindow(doc->m_pView)) zelView_Redraw(reinterpret_cast<zelHVIEW>(window));
}
