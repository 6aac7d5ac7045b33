/*
 * Overwrites the static fields of _BrowserConfig with fixed values, after the configuration's
 * lists have been released. These fields are shared by the whole program, so a value set by one
 * test lasts until the next reset. A fixture that needs other values must therefore set them after
 * the call, as BrowserWindowKit does with its 1279 by 719 corner.
 */
#include "browser/tests/support/ConfigReset.h"

#include <cstring>

#include "browser/entry/ConfigReader.h"
#include "layout/tree/BrowserConfig.h"

void resetBrowserConfig() {
  freeBrowserConfigLists();
  // Each height is twice the width at the same index, e.g. 10 and 20 at index 3; the copies need
  // room for twelve longs in each destination.
  static const long widths[12] = {6, 7, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26};
  static const long heights[12] = {12, 14, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52};
  memcpy(_BrowserConfig::m_lFontWidth, widths, sizeof widths);
  memcpy(_BrowserConfig::m_lFontHeight, heights, sizeof heights);
  _BrowserConfig::m_lFocusBorderSize = 3;
  _BrowserConfig::dwDefauleFocusColor = 0x80FFFF;
  _BrowserConfig::m_nNullImgDisplay = 0;
  strcpy(_BrowserConfig::m_szUserFolder, "/");
  _BrowserConfig::m_nUIStatus = 15;
  strcpy(_BrowserConfig::m_szHomeURLStr, "file:///index.htm");
  strcpy(_BrowserConfig::m_szErrorPage, "file:///error.htm");
  _BrowserConfig::m_nBrowserPosX1 = 0;
  _BrowserConfig::m_nBrowserPosY1 = 0;
  // Corners are inclusive: 0 to 639 spans 640 pixels.
  _BrowserConfig::m_nBrowserPosX2 = 639;
  _BrowserConfig::m_nBrowserPosY2 = 479;
  _BrowserConfig::m_nHTMLMessageX1 = 150;
  _BrowserConfig::m_nHTMLMessageY1 = 180;
  _BrowserConfig::m_nHTMLMessageX2 = 430;
  _BrowserConfig::m_nHTMLMessageY2 = 330;
  _BrowserConfig::m_nBrowserProgressBarHeight = 16;
  _BrowserConfig::m_nUseHomeURL = 0;
  _BrowserConfig::m_lUrldlgW = 420;
  _BrowserConfig::m_lUrldlgH = 100;
  _BrowserConfig::m_lUrldlgX = 150;
  _BrowserConfig::m_lUrldlgY = 180;
  _BrowserConfig::m_lUrldlgFont_W = 8;
  _BrowserConfig::m_lUrldlgFont_H = 16;
  const char* const commands[8] = {"[browser homepage]", "[browser inputurl]", "[browser backward]",
                                   "[browser forward]",  "[browser reload]",   "[browser stop]",
                                   "[browser stop]",     "[browser stop]"};
  // Paired with commands by index, so the order matters; the longest command needs 19 bytes with
  // its terminator.
  char* const texts[8] = {_BrowserConfig::m_szFun1, _BrowserConfig::m_szFun2, _BrowserConfig::m_szFun3,
                          _BrowserConfig::m_szFun4, _BrowserConfig::m_szFun5, _BrowserConfig::m_szFun6,
                          _BrowserConfig::m_szFun7, _BrowserConfig::m_szFun8};
  for (int i = 0; i < 8; ++i) strcpy(texts[i], commands[i]);
}
