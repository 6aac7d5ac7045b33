/*
 * Gives applications flat functions over the window system. Most calls fetch the one WinSys object
 * and hand their arguments straight on, so the only state kept here is the address text buffer.
 * The shell and the cursor may be absent, and calls that use them test for that first.
 */
#include "toolkit/winsys/WinSysApi.h"

#include <arpa/inet.h>

#include "platform/NetIdentity.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/draw/SysCursor.h"
#include "toolkit/winsys/WinSys.h"

const char* zelWinSys_GetMac() { return WinSys::theWinSys()->GetMac(); }

const char* zelWinSys_GetCurIP() {
  static char s_szIP[16];
  uint32_t addr;
  if (platform::ipv4Address(&addr)) {
    in_addr a{};
    a.s_addr = addr;
    inet_ntop(AF_INET, &a, s_szIP, sizeof s_szIP);
  }
  return s_szIP;
}

int zelWinSys_GetMetrics(int index) { return WinSys::theWinSys()->GetMetrics(index); }

void zelWinSys_ClearScreen(uint32_t colour) { WinSys::theWinSys()->ClearScreen(colour); }

int zelWinSys_SetExit() {
  WinSys::theWinSys()->SetExit();
  return 1;
}

int zelWinSys_IsRunning() {
  Shell* shell = Shell::theShell();
  // A null shell counts as not exiting, so the main loop alone then decides.
  return WinSys::IsRunning() && !(shell && shell->Is_Exit()) ? 1 : 0;
}

int zelWinSys_GetEnableColorKey() { return WinSys::theWinSys()->GetEnableColorKey(); }
void zelWinSys_SetEnableColorKey(int on) { WinSys::theWinSys()->SetEnableColorKey(on); }
void zelWinSys_OpenRemoterDevice() { WinSys::theWinSys()->OpenRemoterDevice(); }
void zelWinSys_CloseRemoterDevice() { WinSys::theWinSys()->CloseRemoterDevice(); }

void zelWinSys_MoveCursor(int x, int y) {
  if (SysCursor* c = SysCursor::theSysCursor()) c->MoveCursor(x, y);
}

void zelWinSys_CursorOff() { WinSys::theWinSys()->CursorOff(); }
void zelWinSys_CursorOn() { WinSys::theWinSys()->CursorOn(); }
void zelWinSys_SetAutoRedraw(bool on) { WinSys::theWinSys()->SetAutoRedraw(on); }
int zelWinSys_GetConstant() { return 0x30013; }
void zelWinSys_Nop1(int32_t) {}
void zelWinSys_Nop2(int32_t, int32_t) {}
