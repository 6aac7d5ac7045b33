// The flat window-system functions offered to the applications.
#pragma once
#include <cstdint>

// The box's hardware address as 12 upper-case hexadecimal digits.
const char* zelWinSys_GetMac();
// The interface's IPv4 address as dotted text, in one static buffer that
// every call overwrites (unchanged when the address cannot be read).
const char* zelWinSys_GetCurIP();
// 0 system font height, 1 colour count, 2 and 3 screen width and height,
// 4 to 7 the raster bounds; 0 for any other index.
int zelWinSys_GetMetrics(int index);
// Fills the whole screen with a colour (nothing on a headless screen).
void zelWinSys_ClearScreen(uint32_t colour);
int zelWinSys_SetExit();
// 1 while the main loop runs and the shell is not shutting down.
int zelWinSys_IsRunning();
int zelWinSys_GetEnableColorKey();
void zelWinSys_SetEnableColorKey(int on);
void zelWinSys_OpenRemoterDevice();
void zelWinSys_CloseRemoterDevice();
void zelWinSys_MoveCursor(int x, int y);
void zelWinSys_CursorOff();
void zelWinSys_CursorOn();
void zelWinSys_SetAutoRedraw(bool on);
int zelWinSys_GetConstant();
void zelWinSys_Nop1(int32_t a);
void zelWinSys_Nop2(int32_t a, int32_t b);
