// The one line printed when an untrusted page asks for what only trusted
// pages may do.
#pragma once

#include "webbase/text/String.h"

// Prints "refused on an untrusted page: " and what (an operation or URL).
void refuseOnUntrustedPage(const String& what);
