/*
 * Turns the text of a session description into a list of media items. The text is walked line by
 * line: an "m=" line appends an item and sets the current kind, and an "a=" line fills in the item
 * appended last, so attributes ahead of the first media line are dropped. Lines of other types are
 * passed over. A figure that cannot be read becomes 0 and does not fail the parse.
 */
#include "player/net/SdpParser.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// An empty result means that the number alone does not name the format; attributeLine then takes
// the name from an rtpmap.
const char* mimeOfPayload(int type) {
  switch (type) {
    case 14: return "audio/mpeg";
    case 26: return "video/x-mjpeg";
    case 31: return "video/x-h261";
    case 32: return "video/mpeg";
    case 33: return "video/x-mpegts";
    case 34: return "video/x-h263";
    default: return "";
  }
}

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, strlen(prefix), prefix) == 0; }

// A server may announce any figure: one beyond an int is held at the
// int's end rather than read as some other number.
int integerAttr(const std::string& value) {
  // "integer;1500" gives 1500: the 8 characters skipped below are this prefix. Without the prefix
  // or a digit after it the result is 0.
  if (!startsWith(value, "integer;")) return 0;
  const char* digits = value.c_str() + 8;
  char* end = nullptr;
  const long long v = strtoll(digits, &end, 10);
  if (end == digits) return 0;
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// The item is appended before the line is understood, so a line with another transport still gets
// one, with port 0 and payload type -1, and the attributes that follow do not land on the item
// before it.
void mediaLine(const std::string& line, SdpDescription& out, std::string& kind) {
  out.media.emplace_back();
  SdpMedia& m = out.media.back();
  kind = startsWith(line, "m=audio") ? "audio" : startsWith(line, "m=video") ? "video" : "";
  const std::string rest = line.size() > 7 ? line.substr(7) : std::string();
  int port = 0, pt = 0;
  // "m=audio 5004 RTP/AVP 14" gives port 5004, payload type 14 and "audio/mpeg".
  if (sscanf(rest.c_str(), " %d RTP/AVP %d", &port, &pt) == 2) {
    // The transport belongs to the whole description: the last media line understood decides it.
    out.transport = 0;
  } else if (sscanf(rest.c_str(), " %d UDP %d", &port, &pt) == 2) {
    out.transport = 20;
  } else {
    return;
  }
  m.port = port;
  m.payloadType = pt;
  m.mime = mimeOfPayload(pt);
}

void attributeLine(const std::string& attr, SdpMedia& m, const std::string& kind) {
  if (startsWith(attr, "control:")) {
    m.control = sdp_strip(attr.substr(8));
  } else if (startsWith(attr, "rtpmap:")) {
    // A name known from the payload number wins, and so does the first rtpmap over later ones.
    // Under "m=video", "rtpmap:96 H264/90000" gives "video/H264".
    if (!m.mime.empty() || kind.empty()) return;
    const size_t blank = attr.find(' ');
    if (blank == std::string::npos) return;
    const size_t slash = attr.find('/', blank + 1);
    m.mime = kind + "/" + attr.substr(blank + 1, slash == std::string::npos ? std::string::npos : slash - blank - 1);
  } else if (startsWith(attr, "length:npt=")) {
    const float seconds = strtof(attr.c_str() + 11, nullptr);
    const float ms = seconds * 1000.0f;
    // "12.5" gives 12500. The upper bound keeps the cast within an int; negative, larger and
    // not-a-number values end as 0.
    m.lengthMs = ms > 0 && ms < 2.0e9f ? static_cast<int>(ms) : 0;
  } else if (startsWith(attr, "AvgBitRate:")) {
    m.avgBitRate = integerAttr(attr.substr(11));
  } else if (startsWith(attr, "MaxBitRate:")) {
    m.maxBitRate = integerAttr(attr.substr(11));
  } else if (startsWith(attr, "AvgPacketSize:")) {
    m.avgPacketSize = integerAttr(attr.substr(14));
  } else if (startsWith(attr, "MaxPacketSize:")) {
    m.maxPacketSize = integerAttr(attr.substr(14));
  } else if (startsWith(attr, "StartTime:")) {
    m.startTime = integerAttr(attr.substr(10));
  } else if (startsWith(attr, "Preroll:")) {
    m.preroll = integerAttr(attr.substr(8));
  } else if (startsWith(attr, "OpaqueData:buffer;")) {
    m.opaqueCleared = true;
  }
}
}  // namespace

std::string sdp_strip(const std::string& value) {
  static const char* kCut = " \t\r\n\"'";
  const size_t b = value.find_first_not_of(kCut);
  if (b == std::string::npos) return std::string();
  const size_t e = value.find_last_not_of(kCut);
  return value.substr(b, e - b + 1);
}

bool sdp_parse(const std::string& text, SdpDescription& out) {
  // Clears what an earlier parse left in a reused object.
  out = SdpDescription{};
  std::string kind;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // The last line needs no line feed; pos then passes the end and the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (startsWith(line, "m=")) {
      mediaLine(line, out, kind);
    } else if (startsWith(line, "a=") && !out.media.empty()) {
      attributeLine(line.substr(2), out.media.back(), kind);
    }
  }
  return !out.media.empty();
}
