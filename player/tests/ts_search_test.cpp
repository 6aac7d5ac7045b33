// The PID search over made-up transport streams, and the PAT
// resynchronisation of start positions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/BoxRoot.h"
#include "platform/TempBoxRoot.h"
#include "player/local/FileResync.h"
#include "player/local/MediaPlayback.h"
#include "player/local/TsSections.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t crc32Mpeg(const Bytes& d) {
  uint32_t crc = 0xFFFFFFFF;
  for (uint8_t b : d) {
    crc ^= static_cast<uint32_t>(b) << 24;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
  }
  return crc;
}

// A section with its header, body and CRC.
Bytes section(uint8_t table, uint16_t ext, const Bytes& body) {
  Bytes s{table, 0, 0, static_cast<uint8_t>(ext >> 8), static_cast<uint8_t>(ext), 0xC1, 0, 0};
  s.insert(s.end(), body.begin(), body.end());
  const size_t len = s.size() - 3 + 4;
  s[1] = static_cast<uint8_t>(0xB0 | (len >> 8));
  s[2] = static_cast<uint8_t>(len);
  const uint32_t crc = crc32Mpeg(s);
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return s;
}

// One packet carrying a whole section.
Bytes packet(uint16_t pid, const Bytes& payload, bool start = true) {
  Bytes p{0x47, static_cast<uint8_t>((start ? 0x40 : 0) | (pid >> 8)), static_cast<uint8_t>(pid), 0x10};
  if (start) p.push_back(0);  // pointer field
  p.insert(p.end(), payload.begin(), payload.end());
  p.resize(188, 0xFF);
  return p;
}

Bytes pat(const std::vector<std::pair<uint16_t, uint16_t>>& programs) {
  Bytes body;
  for (auto [number, pid] : programs)
    body.insert(body.end(), {static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number),
                             static_cast<uint8_t>(0xE0 | (pid >> 8)), static_cast<uint8_t>(pid)});
  return packet(0, section(0x00, 1, body));
}

Bytes pmt(uint16_t pmtPid, uint16_t program, uint16_t pcr, const std::vector<std::pair<uint8_t, uint16_t>>& streams) {
  Bytes body{static_cast<uint8_t>(0xE0 | (pcr >> 8)), static_cast<uint8_t>(pcr), 0xF0, 0};
  for (auto [type, pid] : streams)
    body.insert(body.end(), {type, static_cast<uint8_t>(0xE0 | (pid >> 8)), static_cast<uint8_t>(pid), 0xF0, 0});
  return packet(pmtPid, section(0x02, program, body));
}

Bytes sdt(const std::vector<std::pair<uint16_t, uint8_t>>& services) {
  Bytes body{0, 1, 0xFF};  // original network id, reserved
  for (auto [id, type] : services) {
    const Bytes name{'S'};
    Bytes desc{0x48, static_cast<uint8_t>(3 + name.size()), type, 0, static_cast<uint8_t>(name.size())};
    desc.insert(desc.end(), name.begin(), name.end());
    body.insert(body.end(), {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0xFC,
                             static_cast<uint8_t>(0x80 | (desc.size() >> 8)), static_cast<uint8_t>(desc.size())});
    body.insert(body.end(), desc.begin(), desc.end());
  }
  return packet(0x11, section(0x42, 1, body));
}

void writeFile(const std::string& path, const Bytes& data) {
  platform::makeParentDirs(path);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct SearchCase {
  const char* what;
  Bytes stream;
  uint16_t video, audio, pcr;
  const char* videoType;
  const char* audioType;
};

TEST(ServiceSearch, ChoosesTheService) {
  const Bytes twoPmts = join({pmt(0x100, 1, 0x101, {{2, 0x101}, {3, 0x102}}),
                              pmt(0x200, 2, 0x201, {{27, 0x201}, {15, 0x202}})});
  const SearchCase cases[] = {
      {"single programme", join({sdt({{1, 1}}), pat({{1, 0x100}}), pmt(0x100, 1, 0x101, {{2, 0x101}, {3, 0x102}})}),
       0x101, 0x102, 0x101, "MPEG2", "MPEG"},
      {"two qualifying: the first in PAT order", join({pat({{1, 0x100}, {2, 0x200}}), twoPmts, sdt({{1, 1}, {2, 25}})}),
       0x101, 0x102, 0x101, "MPEG2", "MPEG"},
      {"only the second qualifies", join({pat({{1, 0x100}, {2, 0x200}}), twoPmts, sdt({{1, 0x0C}, {2, 25}})}),
       0x201, 0x202, 0x201, "H264", "AACADTS"},
      {"the network entry is no programme", join({pat({{0, 0x10}, {2, 0x200}}), twoPmts, sdt({{2, 1}})}),
       0x201, 0x202, 0x201, "H264", "AACADTS"},
  };
  for (const SearchCase& c : cases) {
    platform::TempBoxRoot root;
    writeFile(root.host("/media/a.ts"), c.stream);
    media_findServices("/media/a.ts", 1);
    const MediaPids p = media_getPids();
    EXPECT_EQ(p.video, c.video) << c.what;
    EXPECT_EQ(p.audio, c.audio) << c.what;
    EXPECT_EQ(p.pcr, c.pcr) << c.what;
    EXPECT_STREQ(p.videoType, c.videoType) << c.what;
    EXPECT_STREQ(p.audioType, c.audioType) << c.what;
  }
}

TEST(ServiceSearch, PvrInfoAndPesGuess) {
  platform::TempBoxRoot root;
  // No tables: PES packets of a video PID (3 packets) and two audio PIDs.
  auto pes = [](uint16_t pid, uint8_t id) {
    Bytes p{0x47, static_cast<uint8_t>(0x40 | (pid >> 8)), static_cast<uint8_t>(pid), 0x10, 0, 0, 1, id};
    p.resize(188, 0xFF);
    return p;
  };
  const Bytes stream = join({pes(0x31, 0xE0), pes(0x31, 0xE0), pes(0x31, 0xE0), pes(0x41, 0xC0), pes(0x42, 0xC0),
                             pes(0x42, 0xC0)});
  writeFile(root.host("/rec/a.ts"), stream);
  media_findServices("/rec/a.ts", 1);
  MediaPids p = media_getPids();
  EXPECT_EQ(p.video, 0x31);
  EXPECT_EQ(p.pcr, 0x31);
  EXPECT_EQ(p.audio, 0x42);

  std::ofstream(root.host("/rec/info.pvr")) << "VideoPid 0100\nAudioPid 0101\nPcrPid 0102\n";
  media_findServices("/rec/a.ts", 1);
  p = media_getPids();
  EXPECT_EQ(p.video, 0x100);
  EXPECT_EQ(p.audio, 0x101);
  EXPECT_EQ(p.pcr, 0x102);
  EXPECT_STREQ(p.videoType, "MPEG2");
  EXPECT_STREQ(p.audioType, "MPEG");
}

TEST(FileResync, StartsAtTheLastPatBeforeThePosition) {
  platform::TempBoxRoot root;
  const std::string path = root.host("/f.ts");
  // 1200 packets; PATs at packets 3, 10 and 700.
  Bytes file;
  for (int i = 0; i < 1200; ++i) {
    const bool isPat = i == 3 || i == 10 || i == 700;
    Bytes p = packet(isPat ? 0 : 0x44, Bytes{}, false);
    file.insert(file.end(), p.begin(), p.end());
  }
  writeFile(path, file);
  FILE* f = fopen(path.c_str(), "rb");
  const int fd = fileno(f);
  struct Case {
    int64_t position, offset;
  };
  const Case cases[] = {
      {1000, 10 * 188},      // one window from 0, read whole: the last PAT in it
      {188 * 800, 700 * 188},
      {188 * 700 + 5, 10 * 188},  // the PAT at the rounded position is not before it
      {188 * 1100, 700 * 188},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(media_resyncOnPat(fd, c.position), c.offset) << c.position;
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), c.offset);
  }
  fclose(f);

  // No PAT at all: the rounded position.
  const std::string plain = root.host("/g.ts");
  Bytes none;
  for (int i = 0; i < 10; ++i) {
    Bytes p = packet(0x44, Bytes{}, false);
    none.insert(none.end(), p.begin(), p.end());
  }
  writeFile(plain, none);
  FILE* g = fopen(plain.c_str(), "rb");
  EXPECT_EQ(media_resyncOnPat(fileno(g), 1000), 940);
  fclose(g);
}

}  // namespace
