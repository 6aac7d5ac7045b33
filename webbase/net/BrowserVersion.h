// The browser's version record: the User-Agent text that the browser's
// requests and the signage fetches send.
#pragma once

struct _BrowserVersion {
  static char m_szUserAgent[256];
};
