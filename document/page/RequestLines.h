// The header lines a page's fetches send: its pictures, style sheets and
// script files.
#pragma once

#include "webbase/text/String.h"

class _URL;

// head followed by value ("User-Agent: " and the agent text).
String requestLine(const char* head, const String& value);
// "Host: " and the URL's host (with its port when not 80); "Host: " alone
// without one.
String hostRequestLine(const _URL& url);
