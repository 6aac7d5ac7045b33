// The one line every refusal on an untrusted page prints, whichever element
// or view refused (a frame's source, a link, a picture, a sheet, a script,
// a host service).
#pragma once

// Prints "refused on an untrusted page: " and what was refused.
void refuseOnUntrustedPage(const char* what);
