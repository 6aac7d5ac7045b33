// How a page result is sorted: the content-type id of an HTTP answer, the
// kind of a file by its extension, the ready message each road ends in, and
// the size cap of pages and pictures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "browser/window/BrowserMessages.h"
#include "webbase/text/String.h"

class _Buffer;

// A page or picture above this many bytes (announced, received or a file's
// size) ends its own load.
constexpr long kLoadSizeCap = 2L * 1024 * 1024;
// Redirects of one load followed at most.
constexpr int kMaxLoadRedirects = 10;

// The content-type id of a Content-Type value: -1 none or unknown, 0 image,
// 10 text, 11 html, 12 text/xml, 20 video, 21 asf playlist, 30 audio, 40
// application, 41 rss or xml, 42 mplayer2. Prefixes, without regard to case.
int contentTypeId(const char* value, size_t n);
// The ids a page load takes at its headers.
bool contentTypeAccepted(int id);
// The ids that stop a page load at its headers and hand its URL to the
// full-screen player (other video and audio, mplayer2).
bool contentTypePlayed(int id);
// 1 HTML, 2 image, 3 text, 4 another extension, -1 none.
int brGetFileType(const char* path);
// 1 when the bytes hold "<html>" (any case) followed by at least one byte.
int hasHtmlTag(const _Buffer& buffer);
int hasHtmlTag(const unsigned char* data, size_t n);
// 1 when the bytes begin with a GIF, JPEG, PNG or BMP signature.
bool isImageBody(const unsigned char* data, size_t n);
// The ready message of an answer of id whose body is data (0 for none):
// an image body gives the image page except for id 11, an id -1 body
// where hasHtmlTag finds the tag an HTML page.
long readyMessageFor(int id, const unsigned char* data, size_t n);
// The ready message of a loaded file of kind (brGetFileType): kinds 4 and -1
// only as an image when the bytes are one; 0 none.
long readyMessageForFile(int kind, const unsigned char* data, size_t n);
// The ready message that a file's name alone gives when its bytes give none: a
// playlist (brIsAsx) or a feed (".xml", ".rss"), as the content type names
// them over HTTP; 0 for any other name.
long readyMessageForFileName(const char* path);
// The Content-Length value as StdTool::atoi reads it: 0 empty, -1 not all
// digits.
long contentLengthOf(const String& value);
