#include "webbase/net/BrowserVersion.h"

// Filled here, not by the browser's start, because the signage fetches send
// it before (or without) the browser ever running.
char _BrowserVersion::m_szUserAgent[256] = "Qjmarlovin/qjn_ylm2 (uClinux 2.4.22-mambo; EM8620)";
