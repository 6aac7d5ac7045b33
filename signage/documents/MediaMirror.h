// What a fetched channel list or VOD page may make the box read locally:
// only files inside the media mirror (setting `local_path`, where the media
// sync puts what the list names). Setting addresses ("flash_env:") come only
// from the settings and the box's own pages, never from these documents.
#pragma once

#include <string>

#include "webbase/text/String.h"
#include "webbase/url/URL.h"

// True when the box path (absolute, as a file URL names it) lies below the
// media mirror: no "." or ".." component, and no symbolic link from the
// mirror down to it. False without a mirror setting.
bool isInsideMediaMirror(const std::string& boxPath);

// Empties `url` (no part, type 26) when a document may not name it: a file
// URL outside the media mirror, or a setting address. `target` is the text
// it was resolved from.
void refuseUnlessAllowed(_URL& url, const String& target);
