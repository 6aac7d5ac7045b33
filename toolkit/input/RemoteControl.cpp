#include "toolkit/input/RemoteControl.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/Clock.h"
#include "platform/CommandRunner.h"
#include "platform/RcProtocolDevice.h"
#include "platform/RemoteFifo.h"
#include "toolkit/core/Message.h"
#include "toolkit/UpperServices.h"
#include "toolkit/winsys/WinSys.h"

namespace {

constexpr int kPowerKey = 0xF00F;
constexpr uint32_t kRcProtocol = 0x00E60842;
constexpr uint32_t kMultiTapMs = 1200;
constexpr int kLongestKeyWaitMs = 1000;
// Above the platform's 1 ms drain look.
constexpr int kShortestKeyWaitMs = 2;

struct KeyRow {
  int32_t scanCode, msg, p1, p2;
};

// Searched from the top; the remote's media keys come as zelMSG_KEYCTRL with
// a PC keyboard scan code (set 1) in p2.
const KeyRow kKeyTable[] = {
    {0xF012, zelMSG_KEY, 6, 0x3B},     {0xF01A, zelMSG_KEY, 6, 0x3C},     {0xF103, zelMSG_KEY, 6, 0x3D},
    {0xF00D, zelMSG_KEY, 6, 0x3F},     {0xF043, zelMSG_KEY, 6, 0x3E},     {0xF063, zelMSG_KEY, 6, 0x42},
    {0xF027, zelMSG_KEY, 6, 0x41},     {0xF014, zelMSG_KEYCTRL, 6, 0x44}, {0xF04E, zelMSG_KEYCTRL, 6, 0x43},
    {0xF050, zelMSG_KEYCTRL, 6, 0x3B}, {0xF052, zelMSG_KEYCTRL, 6, 0x3C}, {0xF048, zelMSG_KEYCTRL, 6, 0x3E},
    {0xF049, zelMSG_KEYCTRL, 6, 0x3D}, {0xF022, zelMSG_KEYCTRL, 6, 0x42}, {0xF046, zelMSG_KEYCTRL, 6, 0x49},
    {0xF047, zelMSG_KEYCTRL, 6, 0x51}, {0xF04C, zelMSG_KEYCTRL, 6, 0x3F}, {0xF04D, zelMSG_KEYCTRL, 6, 0x40},
    {0xF042, zelMSG_KEYCTRL, 6, 0x57}, {0x08, zelMSG_KEY, 8, 8},          {0xF002, zelMSG_KEY, 1, 0xE048},
    {0xF003, zelMSG_KEY, 2, 0xE050},   {0xF000, zelMSG_KEY, 4, 0xE04B},   {0xF001, zelMSG_KEY, 3, 0xE04D},
    {0xF00B, zelMSG_KEY, 13, 13},      {0x09, zelMSG_KEY, 9, 9},          {0, 0, 0, 0},
};

// What repeated presses of a digit type, the digit first.
const char* const kDigitChars[10] = {"0 _-\\", "1./:@",     "2abcABC", "3defDEF",  "4ghiGHI",
                                     "5jklJKL", "6mnoMNO", "7pqrsPQRS", "8tuvTUV", "9wxyzWXYZ"};

struct FrontPanelKey {
  int keyId;
  int scanCode;
  const char* line;
};

const FrontPanelKey kFrontPanel[] = {
    {63083, 0xF052, " get Left= DIKI_KP_0--> 0x%x STOP_SCANCODE DIKS_STOP \n"},
    {63084, 0xF103, " get Menu = DIKI_KP_0--> 0x%x BACK_SCANCODE DIKS_F3 \n"},
    {63086, 0xF00B, " get OK = DIKI_KP_3--> 0x%x OK_SCANCODE DIKS_OK \n"},
    {63087, 0x09, " get Up= DIKI_KP_4--> 0x%x TAB_SCANCODE DIKS_TAB \n"},
    {63088, 0xF048, " get Down= DIKI_KP_5--> 0x%x  BACKPLAY_SCANCODE DIKS_BACK \n"},
    {63089, 0xF049, " get Right= DIKI_KP_6--> 0x%x FORWADPLAY_SCANCODE DIKS_FORWARD \n"},
    {63090, 0xF050, " get Back= DIKI_KP_7--> 0x%x PAUSEPLAY_SCANCODE DIKS_PLAYPAUSE \n"},
};

// Set and released on the GUI thread; other threads reach it only to wake
// its wait, under g_wakeMutex, which its setting and release take too.
IDirectFBEventBuffer* g_pRemoteBuffer = nullptr;
DFBEvent g_event;

std::mutex g_wakeMutex;
// A wake that came while no key wait was in progress: the next one is not
// begun. (DirectFB's WakeUp ends only a wait in progress.)
bool g_fWakeAsked = false;

// Multi-tap state, for the whole process.
int s_nPrevKey = 0;
int s_nTapIndex = 0;
uint32_t s_nLatestDigitMs = 0;
uint32_t s_nPrevDigitMs = 0;

std::atomic<bool> g_fRebootPending{false};
std::atomic<uint64_t> g_lastKeyMs{0};

// Set by a read that took an event (and at a new buffer): what is queued at
// the next read came while the GUI thread handled it, and is dropped.
bool g_fDrainFirst = true;

void releaseBuffer() {
  IDirectFBEventBuffer* gone = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_wakeMutex);
    gone = g_pRemoteBuffer;
    g_pRemoteBuffer = nullptr;
  }
  if (gone) gone->Release(gone);
}

bool takeWake() {
  std::lock_guard<std::mutex> hold(g_wakeMutex);
  const bool asked = g_fWakeAsked;
  g_fWakeAsked = false;
  return asked;
}

bool takeEvent(IDirectFBEventBuffer* buffer, DFBEvent* event, unsigned seconds, unsigned ms) {
  buffer->WaitForEventWithTimeout(buffer, seconds, ms);
  if (buffer->HasEvent(buffer) != DFB_OK) return false;
  buffer->GetEvent(buffer, event);
  return true;
}

int frontPanelScanCode(const DFBInputEvent& input) {
  for (const FrontPanelKey& key : kFrontPanel) {
    if (static_cast<int>(input.key_id) == key.keyId) {
      printf(key.line, key.scanCode);
      return key.scanCode;
    }
  }
  return 0;
}

int typeDigit(int scanCode, int previousKey, uint32_t nowMs) {
  const char* chars = kDigitChars[scanCode - '0'];
  int n = static_cast<int>(strlen(chars));
  s_nPrevDigitMs = s_nLatestDigitMs;
  s_nLatestDigitMs = nowMs;
  if (nowMs - s_nPrevDigitMs < kMultiTapMs && previousKey == scanCode) {
    // Replaces the character the previous press typed.
    ir_sendMessage(zelMSG_KEY, 8, 8);
    s_nTapIndex = (s_nTapIndex + 1) % n;
  } else {
    s_nTapIndex = 0;
  }
  ir_sendMessage(zelMSG_KEY, static_cast<signed char>(chars[s_nTapIndex]), scanCode);
  return 1;
}

}  // namespace

int ir_open(void*) {
  int fd = platform::rcProtocolOpen();
  if (fd < 0) {
    puts("Error : Failed to open RC protocol device");
    fflush(stdout);
    exit(1);
  }
  uint32_t protocol = kRcProtocol;
  if (platform::rcProtocolIoctl(fd, platform::kRcSelectProtocol, &protocol) != 0)
    puts("Error: Unable to select new RC protocol");
  platform::rcProtocolClose(fd);
  nxp_ir_open();
  return -1;
}

void ir_close() {}

int nxp_ir_open() {
  // The buffer made by an earlier open would otherwise stay fed and unread.
  releaseBuffer();
  g_fDrainFirst = true;
  IDirectFBEventBuffer* made = nullptr;
  DFBResult result = platform::createRemoteEventBuffer(pgfx_dfb, &made);
  if (result != DFB_OK) {
    DirectFBError("CreateInputEventBuffer() failed", result);
    return -1;
  }
  std::lock_guard<std::mutex> hold(g_wakeMutex);
  g_pRemoteBuffer = made;
  return 0;
}

int nxp_ir_read() { return nxp_ir_readWithin(kLongestKeyWaitMs); }

int nxp_ir_readWithin(int waitMs) {
  if (waitMs < kShortestKeyWaitMs) waitMs = kShortestKeyWaitMs;
  if (waitMs > kLongestKeyWaitMs) waitMs = kLongestKeyWaitMs;
  IDirectFBEventBuffer* buffer = g_pRemoteBuffer;
  if (!buffer) {
    // Without input the pass still lasts as long as a key wait, so the main
    // loop does not spin.
    usleep(static_cast<useconds_t>(waitMs) * 1000);
    return 0;
  }
  // Keys pressed while the GUI thread handled the last one do not count.
  if (g_fDrainFirst) {
    while (takeEvent(buffer, &g_event, 0, 1)) puts("Removing additional command from queue");
  }
  // A timer taken since the main loop measured this wait may be due sooner:
  // back to the loop, which measures again. A wake from here on ends the
  // wait, but for one in the instant before DirectFB begins to wait, which
  // the wait's own end makes good.
  if (takeWake()) {
    g_fDrainFirst = false;
    return 0;
  }
  const unsigned seconds = static_cast<unsigned>(waitMs / 1000);
  const unsigned ms = static_cast<unsigned>(waitMs % 1000);
  g_fDrainFirst = takeEvent(buffer, &g_event, seconds, ms);
  // The loop measures its next wait anew after every one: a wake that ended
  // this wait, or came as it ended, has done its part.
  takeWake();
  if (!g_fDrainFirst) return 0;
  const DFBInputEvent& input = g_event.input;
  if (input.type != DIET_KEYPRESS && input.type != DIET_BUTTONPRESS) return 0;
  // Auto-repeat and bursts after the key are dropped.
  DFBEvent after;
  for (;;) {
    usleep(10);
    if (!takeEvent(buffer, &after, 0, 1)) break;
  }
  if (input.type != DIET_KEYPRESS) return 0;

  if (appControlInfo_keyBeep()) nxp_audioBeep(12);
  if (input.flags & DIEF_KEYID) {
    if (int scanCode = frontPanelScanCode(input)) return scanCode;
  }
  if (input.flags & DIEF_KEYSYMBOL) {
    printf("g_event.input.flags&DIEF_KEYSYMBOL, key_symbol is %d, input.key_id is %d\n",
           static_cast<int>(input.key_symbol), static_cast<int>(input.key_id));
    return input.key_symbol;
  }
  if (input.flags & DIEF_KEYID) {
    printf("g_event.input.flags&DIEF_KEYID, value is %d\n", static_cast<int>(input.key_id));
    return input.key_id;
  }
  return 0;
}

void ir_wake() {
  std::lock_guard<std::mutex> hold(g_wakeMutex);
  g_fWakeAsked = true;
  if (g_pRemoteBuffer) g_pRemoteBuffer->WakeUp(g_pRemoteBuffer);
}

int ir_read(int timeout) {
  int scanCode = nxp_ir_readWithin(timeout);
  if (scanCode != 0) printf("key %d\n", scanCode);
  return scanCode;
}

void ir_sendMessage(int msg, int p1, int p2) {
  WinSys* winSys = WinSys::theWinSys();
  if (!winSys) return;
  KeyEvtHandler handler = winSys->GetKeyEvtHandler();
  if (handler) handler(Event(msg, p1, p2, 0, 0));
}

uint64_t ir_lastKeyMs() { return g_lastKeyMs; }

int ir_handler(int scanCode) {
  const uint64_t now = platform::monotonicMs();
  g_lastKeyMs = now;
  return remote::handleScanCode(scanCode, static_cast<uint32_t>(now));
}

bool ir_rebootPending() { return g_fRebootPending.load(); }

void ir_requestReboot() {
  g_fRebootPending = true;
  zelShell_Exit();
}

void ir_runPendingReboot() {
  if (g_fRebootPending.exchange(false)) platform::runCommand("reboot");
}

namespace remote {

int handleScanCode(int scanCode, uint32_t nowMs) {
  int previousKey = s_nPrevKey;
  s_nPrevKey = scanCode;
  if (scanCode == kPowerKey) {
    ir_requestReboot();
    return 1;
  }
  if (scanCode >= '0' && scanCode <= '9') return typeDigit(scanCode, previousKey, nowMs);
  for (const KeyRow* row = kKeyTable; row->scanCode || row->msg; ++row) {
    if (row->scanCode == scanCode) {
      ir_sendMessage(row->msg, row->p1, row->p2);
      return 1;
    }
  }
  return 0;
}

void resetForTest() {
  s_nPrevKey = 0;
  s_nTapIndex = 0;
  s_nLatestDigitMs = 0;
  s_nPrevDigitMs = 0;
  g_fRebootPending = false;
  releaseBuffer();
  g_fDrainFirst = true;
  takeWake();
}

}  // namespace remote
