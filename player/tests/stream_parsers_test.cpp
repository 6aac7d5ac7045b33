// The stream layer's readers of outside text (URLs, session descriptions,
// RTSP status lines, HTTP answer heads, QJTCP replies) and its small
// computations, as tables of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "player/net/HttpStream.h"
#include "player/net/QjtcpVod.h"
#include "player/net/RtspClient.h"
#include "player/net/SdpParser.h"
#include "player/net/Stream.h"

TEST(StreamUrl, SplitsAuthorityAndPath) {
  struct Case {
    const char* text;
    const char* user;
    const char* password;
    const char* host;
    int port;
    const char* path;
  };
  // The rows fix these rules: a missing port, or one out of range such as 99999, gives 0; the last
  // '@' of the authority ends the user part, so "a@b@h" has user "a@b"; brackets around the host
  // are dropped; the path loses its leading slash, but an empty path becomes "/".
  const Case cases[] = {
      {"h", "", "", "h", 0, "/"},
      {"h/", "", "", "h", 0, "/"},
      {"[10.0.0.1]:8554/x", "", "", "10.0.0.1", 8554, "x"},
      {"u:p@h:9/x", "u", "p", "h", 9, "x"},
      {"h:0/x", "", "", "h", 0, "x"},
      {"h:99999/x", "", "", "h", 0, "x"},
      {"a@b@h:80/p/q", "a@b", "", "h", 80, "p/q"},
      {"224.1.1.3:9001/Multicast Stream", "", "", "224.1.1.3", 9001, "Multicast Stream"},
  };
  for (const Case& c : cases) {
    const StreamUrlParts p = stream_splitUrl(c.text);
    EXPECT_EQ(p.user, c.user) << c.text;
    EXPECT_EQ(p.password, c.password) << c.text;
    EXPECT_EQ(p.host, c.host) << c.text;
    EXPECT_EQ(p.port, c.port) << c.text;
    EXPECT_EQ(p.path, c.path) << c.text;
  }
}

// The password runs from the first ':' to the '@' of the authority, so "a:b:c@h/x" hides "b:c" as
// a whole. An '@' after the first slash belongs to the path and hides nothing.
TEST(StreamUrl, PrintableTextHidesThePassword) {
  EXPECT_EQ(stream_printableUrl("u:secret@h:9/x"), "u:***@h:9/x");
  EXPECT_EQ(stream_printableUrl("u@h:9/x"), "u@h:9/x");
  EXPECT_EQ(stream_printableUrl("h:9/a:b@c"), "h:9/a:b@c");
  EXPECT_EQ(stream_printableUrl("a:b:c@h/x"), "a:***@h/x");
}

TEST(SdpParser, MediaItemsTransportAndAttributes) {
  // The text mixes CRLF and bare LF line ends, and both have to be accepted. The first control
  // attribute stands before any media line, so it must not end up in the first media item.
  const std::string sdp =
      "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\na=control:*\r\n"
      "m=video 0 RTP/AVP 33\r\na=control:stream=0\r\na=AvgBitRate:integer;5000\r\na=length:npt=12.5\r\n"
      "m=audio 0 RTP/AVP 97\r\na=rtpmap:97 MPEG4-GENERIC/48000/2\r\na=control: \"track2\" \r\n"
      "m=application 0 RTP/AVP 98\na=rtpmap:98 x/1\n";
  SdpDescription d;
  ASSERT_TRUE(sdp_parse(sdp, d));
  ASSERT_EQ(d.media.size(), 3u);
  EXPECT_EQ(d.transport, 0);
  // This item has no rtpmap line; its type comes from payload number 33 on the media line.
  EXPECT_EQ(d.media[0].mime, "video/x-mpegts");
  EXPECT_EQ(d.media[0].control, "stream=0");
  EXPECT_EQ(d.media[0].avgBitRate, 5000);
  // The length is given in seconds and kept in milliseconds: 12.5 becomes 12500.
  EXPECT_EQ(d.media[0].lengthMs, 12500);
  EXPECT_EQ(d.media[1].mime, "audio/MPEG4-GENERIC");
  // The spaces and quotes around the value are stripped.
  EXPECT_EQ(d.media[1].control, "track2");
  EXPECT_EQ(d.media[2].mime, "") << "no media kind is current for an application line";

  SdpDescription udp;
  // The transport word on the media line decides the value: "UDP" gives 20, whereas "RTP/AVP"
  // above gives 0.
  ASSERT_TRUE(sdp_parse("m=video 5000 UDP 33\n", udp));
  EXPECT_EQ(udp.transport, 20);

  // A description without a media line is refused, even when it has valid session lines.
  SdpDescription none;
  EXPECT_FALSE(sdp_parse("v=0\r\na=control:x\r\n", none));
  EXPECT_FALSE(sdp_parse("", none));
}

// Values outside the int range saturate instead of wrapping: 50055555550 becomes 2147483647. An
// attribute without digits, or with a type other than "integer", gives 0, and the description as a
// whole still parses.
TEST(SdpParser, IntegerAttributesBeyondAnIntHoldItsEnd) {
  struct Case {
    const char* value;
    int expected;
  } cases[] = {
      {"integer;5000", 5000},
      {"integer;-12", -12},
      {"integer;2147483647", 2147483647},
      {"integer;50055555550", 2147483647},
      {"integer;-99999999999999999999999", -2147483647 - 1},
      {"integer;", 0},
      {"string;5000", 0},
  };
  for (const Case& c : cases) {
    SdpDescription d;
    ASSERT_TRUE(sdp_parse(std::string("m=video 0 RTP/AVP 33\na=AvgBitRate:") + c.value + "\n", d));
    EXPECT_EQ(d.media[0].avgBitRate, c.expected) << c.value;
  }
}

TEST(RtspStatusLine, Forms) {
  // The number is accepted after RTSP/1.0, HTTP/1.1 or ICY, and also at the very start of the
  // line. Other text gives -1, including a header line such as "CSeq: 3" and the version RTSP/2.0.
  const std::pair<const char*, int> cases[] = {
      {"RTSP/1.0 200 OK", 200}, {"RTSP/1.0 454 Session Not Found", 454}, {"HTTP/1.1 404 Not Found", 404},
      {"ICY 200 OK", 200},      {"302 Moved", 302},                      {"", -1},
      {"CSeq: 3", -1},          {"RTSP/2.0 200 OK", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(rtsp_parseStatusLine(c.first), c.second) << c.first;
}

TEST(RtspSetupUrl, ControlAttributeWhenPresent) {
  Stream s;
  s.remote.host = "127.0.0.1";
  s.remote.port = 8554;
  s.remote.path = "test";
  EXPECT_EQ(rtsp_setupUrl(&s, ""), "rtsp://127.0.0.1:8554/test/");
  EXPECT_EQ(rtsp_setupUrl(&s, "*"), "rtsp://127.0.0.1:8554/test/");
  EXPECT_EQ(rtsp_setupUrl(&s, "stream=0"), "rtsp://127.0.0.1:8554/test/stream=0");
  EXPECT_EQ(rtsp_setupUrl(&s, "rtsp://10.0.0.2/other/t1"), "rtsp://10.0.0.2/other/t1");
  // From here on the content base replaces the URL built from host, port and path. An absolute
  // control URL, as in the check above, is returned unchanged.
  s.content_base = "rtsp://127.0.0.1:8554/base/";
  EXPECT_EQ(rtsp_setupUrl(&s, "stream=1"), "rtsp://127.0.0.1:8554/base/stream=1");
}

TEST(HttpAnswer, StatusWordsAndHeadEnd) {
  struct Case {
    const char* head;
    bool complete;
    bool playable;
    int error;
  };
  // An answer is complete once the blank line has arrived. Four-digit codes such as 1002 are
  // passed on as the error number, while 404 and the two-digit 20 both become 401. A head without
  // a status word is not playable but reports error 0.
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\nG", true, true, 0},
      {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/10\r\n\r\n", true, true, 0},
      {"HTTP/1.1 404 Not Found\r\n\r\n", true, false, 401},
      {"HTTP/1.1 1002 Expired\r\n\r\n", true, false, 1002},
      {"HTTP/1.1 1001\r\n\r\n", true, false, 1001},
      {"HTTP/1.1 20 X\r\n\r\n", true, false, 401},
      {"NOBLANK\r\n\r\n", true, false, 0},
      {"HTTP/1.1 200 OK\r\nServer: x\r\n", false, false, 0},
  };
  for (const Case& c : cases) {
    const HttpAnswer a = http_parseAnswer(c.head, strlen(c.head));
    EXPECT_EQ(a.complete, c.complete) << c.head;
    EXPECT_EQ(a.playable, c.playable) << c.head;
    EXPECT_EQ(a.errorNumber, c.error) << c.head;
  }
  const char* head = "HTTP/1.1 200 OK\r\n\r\nGxyz";
  // The status line has 15 characters and the two line ends add 4, so the head ends at 19, the
  // offset of the 'G'.
  EXPECT_EQ(http_parseAnswer(head, strlen(head)).headEnd, 19u);
  EXPECT_EQ(http_parseAnswer(head, strlen(head)).contentLength, -1);
  // The lower-case name shows that header names are matched without regard to case.
  const char* sized = "HTTP/1.1 206 Partial Content\r\ncontent-length: 1316\r\n\r\n";
  EXPECT_EQ(http_parseAnswer(sized, strlen(sized)).contentLength, 1316);
  // A negative length counts as absent and gives -1 like a missing header.
  const char* bad = "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n";
  EXPECT_EQ(http_parseAnswer(bad, strlen(bad)).contentLength, -1);
}

// The flag decides about '/': true keeps it, for whole paths, and false encodes it, for single
// values. The byte 0xFF has to come out as %FF, so characters must be treated as unsigned.
TEST(HttpPercentEncode, PlainValuesUnchanged) {
  EXPECT_EQ(http_percentEncode("user01", false), "user01");
  EXPECT_EQ(http_percentEncode("a b&c=d?e", false), "a%20b%26c%3Dd%3Fe");
  EXPECT_EQ(http_percentEncode("dir/my file.ts", true), "dir/my%20file.ts");
  EXPECT_EQ(http_percentEncode("a/b", false), "a%2Fb");
  EXPECT_EQ(http_percentEncode("\r\n\xff", false), "%0D%0A%FF");
}

namespace {
// Builds `count` packs whose payload starts with the sync byte 0x47 and goes on with i + j, modulo
// 256; what follows the payload stays 0xEE. packSize must be at least kTsPackPayload, or the
// writes run past the buffer. Only the pack with index badFrom loses its sync byte, later ones
// keep theirs; -1 spoils none.
std::vector<uint8_t> packs(int count, int packSize, int badFrom = -1) {
  std::vector<uint8_t> data(static_cast<size_t>(count * packSize), 0xEE);
  for (int i = 0; i < count; ++i) {
    uint8_t* p = data.data() + i * packSize;
    p[0] = i == badFrom ? 0x00 : 0x47;
    for (int j = 1; j < kTsPackPayload; ++j) p[j] = static_cast<uint8_t>(i + j);
  }
  return data;
}
}  // namespace

TEST(HttpUnpack, KeepsTheTransportStreamOfEachPack) {
  auto data = packs(40, 1328);
  // The payloads are moved together within the same buffer, and the return value is the new length
  // in bytes.
  ASSERT_EQ(http_unpack(data.data(), static_cast<int>(data.size()), 1328), 40 * kTsPackPayload);
  for (int i = 0; i < 40; ++i) {
    const uint8_t* p = data.data() + i * kTsPackPayload;
    EXPECT_EQ(p[0], 0x47);
    EXPECT_EQ(p[kTsPackPayload - 1], static_cast<uint8_t>(i + kTsPackPayload - 1));
  }
  // Unpacking stops at the first pack without a sync byte: packs 0 to 3 are kept, and 5 to 9 are
  // dropped although they are intact.
  auto broken = packs(10, 1328, 4);
  EXPECT_EQ(http_unpack(broken.data(), static_cast<int>(broken.size()), 1328), 4 * kTsPackPayload);
  // With packs that are all payload there is nothing to cut, so the length stays the same.
  auto plain = packs(3, kTsPackPayload);
  EXPECT_EQ(http_unpack(plain.data(), static_cast<int>(plain.size()), kTsPackPayload), 3 * kTsPackPayload);
}

TEST(QjtcpReply, Variants) {
  struct Case {
    const char* reply;
    bool known;
    long port, seconds, user, movie;
    int missing;
  };
  // An error reply puts its negative number into dataPort, so the sign tells it from a real port.
  // `missing` is 1 when either points field is absent, which includes the differently spelled
  // "usr_point". Unknown text returns false with all fields zero.
  const Case cases[] = {
      {"tcp_port=5000 sec=3600 x user_point=10 movie_point=5", true, 5000, 3600, 10, 5, 0},
      {"tcp_port=5000", true, 5000, 0, 0, 0, 1},
      {"tcp_port=5000 sec=60 x usr_point=10 movie_point=5", true, 5000, 60, 0, 5, 1},
      {"tcp_port=5000 sec=60 x user_point=10", true, 5000, 60, 10, 0, 1},
      {"qjtcp_error=-6", true, -6, 0, 0, 0, 0},
      {"qjtcp_error=-9 extra", true, -9, 0, 0, 0, 0},
      {"hello", false, 0, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    udptcpvod_connect_result r;
    EXPECT_EQ(qjtcp_parseReply(c.reply, &r), c.known) << c.reply;
    EXPECT_EQ(r.dataPort, c.port) << c.reply;
    EXPECT_EQ(r.totalSeconds, c.seconds) << c.reply;
    EXPECT_EQ(r.userPoints, c.user) << c.reply;
    EXPECT_EQ(r.moviePoints, c.movie) << c.reply;
    EXPECT_EQ(r.pointsMissing, c.missing) << c.reply;
  }
  EXPECT_STREQ(qjtcp_errorText(-6), "Video File not Found");
  EXPECT_STREQ(qjtcp_errorText(-1), "no MACID Filed");
  // Codes without a text give a null pointer, which a caller has to check before printing.
  EXPECT_EQ(qjtcp_errorText(-10), nullptr);
  EXPECT_EQ(qjtcp_errorText(0), nullptr);
}

TEST(StreamMonitor, BitRateOfAWindow) {
  // 750000 bytes are 6000000 bits, over 6 seconds 1000000 a second, and divided by 1024 and cut
  // off that is 976.
  EXPECT_EQ(stream_bitrateKbit(750000, 6), 976);
  EXPECT_EQ(stream_bitrateKbit(1280, 10), 1);
  // An empty window gives 0 instead of a division by zero.
  EXPECT_EQ(stream_bitrateKbit(100, 0), 0);
}
