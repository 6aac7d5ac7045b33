// The session description (SDP) of an RTSP DESCRIBE reply, as far as the
// RTSP client uses it: one item per media line.
#pragma once
#include <string>
#include <vector>

struct SdpMedia {
  std::string mime;
  std::string control;
  int port = 0;
  int payloadType = -1;
  int lengthMs = 0;
  int avgBitRate = 0, maxBitRate = 0, avgPacketSize = 0, maxPacketSize = 0, startTime = 0, preroll = 0;
  bool opaqueCleared = false;
};

struct SdpDescription {
  std::vector<SdpMedia> media;
  // 0 RTP/AVP, 20 UDP, -1 when no media line said.
  int transport = -1;
};

// False when the text has no media line.
bool sdp_parse(const std::string& text, SdpDescription& out);
// A header or attribute value with blanks, tabs, CR, LF and quotes cut at both ends.
std::string sdp_strip(const std::string& value);
