/*
 * Sorts media names by extension and stream schemes by number, through fixed tables and without
 * any state between calls.
 */
#include "browser/media/MediaFiles.h"

#include <strings.h>

#include <cstring>

#include "webbase/text/StdTool.h"
#include "webbase/url/URL.h"

namespace {

struct MediaExtension {
  const char* extension;
  int kind;
};
constexpr MediaExtension kMediaExtensions[] = {
    {"avi", 6},  {"ts", 7},   {"mpg", 8},  {"mpeg", 9}, {"mp2", 10}, {"m2p", 11}, {"m2t", 12},  {"wmv", 13},
    {"mp3", 14}, {"wma", 15}, {"mp4", 16}, {"asf", 17}, {"asx", 18}, {"midi", 19}, {"mid", 19},
};

}  // namespace

int brgetMediaFileType(const char* name) {
  // The length -1 takes the name up to its NUL.
  const char* ext = StdTool::getFileExName(name, -1);
  if (!ext) return -1;
  for (const MediaExtension& m : kMediaExtensions)
    if (strcasecmp(ext, m.extension) == 0) return m.kind;
  return 0;
}

int brIsAsx(const char* name, int length) {
  if (!name) return 0;
  const long n = length < 0 ? static_cast<long>(strlen(name)) : length;
  const char* ext = StdTool::getFileExName(name, n);
  // At least three characters must remain within the given length, so the comparison stays inside
  // it: "a.as" leaves 2 and fails, while "a.asx" and "a.asxp" both pass.
  if (!ext || name + n - ext < 3) return 0;
  return strncasecmp(ext, "asx", 3) == 0 ? 1 : 0;
}

long mediaLinkCodeOf(int scheme) {
  switch (scheme) {
    case URL_TYPE_IGMP: return 50;
    case URL_TYPE_RTP: return 51;
    case URL_TYPE_RTPVOD: return 52;
    case URL_TYPE_RTP_TCP: return 53;
    case URL_TYPE_RTP_TCPVOD: return 54;
    case URL_TYPE_MMS: return 60;
    default: return 0;
  }
}
