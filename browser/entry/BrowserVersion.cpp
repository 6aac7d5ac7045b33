/*
 * Builds the user agent text, cut by snprintf to fit its buffer.
 */
#include "webbase/net/BrowserVersion.h"

#include <cstdio>

void _BrowserVersion::Init_BrowserVersion() {
  snprintf(m_szUserAgent, sizeof m_szUserAgent, "%s/%s (%s; %s)", "Qjmarlovin", "qjn_ylm2", "uClinux 2.4.22-mambo",
           "EM8620");
}
