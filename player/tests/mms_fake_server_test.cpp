// The fake MMS server the client's tests use, checked first with ffmpeg's
// own MMS client: what ffmpeg decodes through it must be what it decodes
// from the file. ffmpeg's MMS client never reports the end of a stream (it
// reads again after it forever), so each run stops after 2.5 of the file's
// 3 seconds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "player/tests/support/FakeMmsServer.h"
#include "player/tests/support/TestPrograms.h"

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The per-frame checksums ffmpeg computes for every decoded frame of both
// streams (the header lines, which name the input, left out).
std::string frameChecksums(const std::string& input, const std::string& out) {
  const int rc = testdouble::runProgram({"/usr/bin/ffmpeg", "-hide_banner", "-nostdin", "-y", "-i", input, "-t", "2.5",
                                         "-f", "framecrc", out},
                                        out + ".log", 120);
  if (rc != 0) return "ffmpeg failed: " + readText(out + ".log");
  std::istringstream lines(readText(out));
  std::string line, kept;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != '#') kept += line + "\n";
  }
  return kept;
}

TEST(FakeMmsServer, FfmpegReadsTheServedFileAsFromDisk) {
  testdouble::TempFolder dir;
  ASSERT_FALSE(dir.path().empty());
  ASSERT_TRUE(testdouble::makeTestAsf(dir.path() + "/t.asf", 3));
  testdouble::FakeMmsServer server(dir.path());
  ASSERT_TRUE(server.ok());

  const std::string url = "mmst://127.0.0.1:" + std::to_string(server.port()) + "/t.asf";
  const int rc = testdouble::runProgram({"/usr/bin/ffmpeg", "-hide_banner", "-nostdin", "-i", url, "-t", "2.5", "-f", "null", "-"},
                                        dir.path() + "/null.log", 120);
  EXPECT_EQ(rc, 0) << readText(dir.path() + "/null.log");
  EXPECT_GT(server.packetsSent(), 0u);
  // ffmpeg went through the whole session: connect, transport, open, header
  // request, stream selection, start.
  std::vector<uint16_t> session;
  for (const auto& m : server.messages()) {
    if (m.connection == 1 && m.command != 0x18) session.push_back(m.command);
  }
  const std::vector<uint16_t> expected = {0x01, 0x02, 0x05, 0x15, 0x33, 0x07};
  ASSERT_GE(session.size(), expected.size());
  EXPECT_EQ(std::vector<uint16_t>(session.begin(), session.begin() + expected.size()), expected);

  const std::string fromFile = frameChecksums(dir.path() + "/t.asf", dir.path() + "/file.crc");
  const std::string fromServer = frameChecksums(url, dir.path() + "/mms.crc");
  EXPECT_GT(fromFile.size(), 100u) << fromFile;
  EXPECT_EQ(fromServer, fromFile);
}

}  // namespace
