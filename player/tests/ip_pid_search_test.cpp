// The PID search of network data: the programme's PIDs from a transport
// stream, also when RTSP frames and RTP headers sit between its packets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TempBoxRoot.h"
#include "player/engine/IpPidSearch.h"
#include "player/tests/support/StreamTestKit.h"

namespace {

// The stream cut into RTP payloads of 7 packets, each in an interleaved frame.
std::string interleave(const std::string& ts) {
  std::string out;
  for (size_t at = 0; at < ts.size(); at += 1316) {
    const std::string payload = ts.substr(at, 1316);
    const size_t len = payload.size() + 12;
    out += '$';
    out += '\0';
    out += static_cast<char>(len >> 8);
    out += static_cast<char>(len & 0xFF);
    out += std::string("\x80\x21\x00\x01", 4) + std::string(8, '\0');
    out += payload;
  }
  return out;
}

TEST(IpPidSearch, FindsTheProgrammeInAlignedAndFramedData) {
  platform::TempBoxRoot root;
  const std::string file = root.host("/clip.ts");
  ASSERT_TRUE(streamtest::makeTs(file, 1));
  const std::string ts = streamtest::readFile(file);
  struct Case {
    const char* name;
    std::string data;
    bool found;
  };
  const Case cases[] = {
      {"aligned packets", ts, true},
      {"packets after a stray byte", "x" + ts, true},
      {"RTSP frames", interleave(ts), true},
      {"no tables", std::string(188 * 100, '\x47'), false},
  };
  for (const Case& c : cases) {
    phStbSwSection_Init();
    bool found = false;
    // In ring-sized chunks, as the engine hands them over.
    for (size_t at = 0; at < c.data.size() && !found; at += 65536) {
      const std::string chunk = c.data.substr(at, 65536);
      found = phStbSwSection_Search(reinterpret_cast<const uint8_t*>(chunk.data()), static_cast<int>(chunk.size()));
    }
    EXPECT_EQ(found, c.found) << c.name;
    if (!found) continue;
    IpPidInfo info;
    phStbSwSection_GetPIDs(&info);
    EXPECT_EQ(info.videoPid, 256) << c.name;
    EXPECT_EQ(info.videoType, 2) << c.name;
    ASSERT_EQ(info.audioCount, 1) << c.name;
    EXPECT_EQ(info.audioPids[0], 257) << c.name;
    EXPECT_EQ(info.pcrPid, 256) << c.name;
  }
}

}  // namespace
