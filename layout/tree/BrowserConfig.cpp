/*
 * Defines the shared settings of _BrowserConfig and _BrowserDlg with their start values.
 */
#include "layout/tree/BrowserConfig.h"

// Width and height of a cell go by the same index, so both tables must keep equal length; index 2
// gives 8 x 16.
long _BrowserConfig::m_lFontWidth[12] = {6, 7, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26};
long _BrowserConfig::m_lFontHeight[12] = {12, 14, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52};
long _BrowserConfig::m_lFocusBorderSize = 3;
uint32_t _BrowserConfig::dwDefauleFocusColor = 0x80FFFF;
uint32_t _BrowserConfig::dwDefauleTextColor = 0x000000;
// Red is the lowest byte, so this is blue.
uint32_t _BrowserConfig::dwDefauleLinkColor = 0xFF0000;
uint32_t _BrowserConfig::dwDefauleBkColor = 0xFFFFFF;
int _BrowserConfig::m_nNullImgDisplay = 0;
char _BrowserConfig::m_szUserFolder[256] = "/";
long _BrowserConfig::m_nUIStatus = 15;
char _BrowserConfig::m_szHomeURLStr[256] = "file:///index.htm";
char _BrowserConfig::m_szErrorPage[256] = "file:///error.htm";
long _BrowserDlg::m_nHTMLMessageX1 = 150;
long _BrowserDlg::m_nHTMLMessageY1 = 180;
long _BrowserDlg::m_nHTMLMessageX2 = 430;
long _BrowserDlg::m_nHTMLMessageY2 = 330;
