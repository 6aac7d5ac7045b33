// The browser's version record: the User-Agent text that the browser's
// requests and the signage fetches send.
#pragma once

struct _BrowserVersion {
  static char m_szUserAgent[256];
  // Formats the User-Agent (the browser defines it; the text is already set
  // at program load for the fetches that run before the browser starts).
  static void Init_BrowserVersion();
};
