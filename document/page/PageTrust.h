// Which pages are trusted: a FILE page whose path, without "." or ".." and
// without a symbolic link on the way, lies in a page folder ("/setup/", the
// folders of the configured home and error pages; the box root only for its
// own files), never in the media mirror, the user folder (unless that is
// "/"), "/tmp/" or "/qjnbox/".
#pragma once

#include <string>

#include "webbase/text/String.h"

// The mirror is the box's "local_path" setting.
bool isTrustedPageURL(const String& url);
// The same with the mirror folder given (empty: none).
bool isTrustedPageURL(const String& url, const std::string& mirror);
