/*
 * Finds the video, audio and PCR PIDs of a transport-stream file and keeps them in g_found, which
 * the getters read. media_findServices feeds the start of the file to a TsSectionSearch and takes
 * one programme from the tables; without a usable one it can fall back to the info.pvr beside the
 * file, then to the busiest PES PIDs. Another search replaces the shared result, so the getters
 * belong after it. The AAC functions at the end stand apart and look at a file's first four bytes.
 */
#include "player/local/ServiceSearch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/BoxRoot.h"
#include "player/local/MediaPlayback.h"
#include "player/local/TsSections.h"

namespace {

// 522 packets of 188 bytes. feed() expects a packet at the start of its buffer, so this must stay
// a multiple of 188; 40 such pieces limit a search to 3,925,440 bytes.
constexpr size_t kPiece = 98136;
constexpr int kMaxPieces = 40;

struct Found {
  uint16_t video = 0, audio = 0, pcr = 0;
  std::string videoType = "NONE", audioType = "NONE";
  std::vector<MediaAudioPid> audios;  // every audio stream, in PMT order
};
Found g_found;

bool qualifies(int serviceType) {
  static const int types[] = {1, 2, 4, 5, 6, 10, 11, 17, 22, 23, 24, 25, 26, 27};
  for (int t : types)
    if (t == serviceType) return true;
  return false;
}

void takeService(const TsService& s) {
  g_found = Found{};
  g_found.pcr = s.pcrPid;
  for (const TsElementary& e : s.streams) {
    // A second video stream fails this test and the audio test too, so the first one in the PMT
    // stays.
    if (!g_found.video && TsSectionSearch::isVideoType(e.streamType)) {
      g_found.video = e.pid;
      g_found.videoType = TsSectionSearch::videoName(e.streamType);
    } else if (TsSectionSearch::isAudioType(e.streamType)) {
      g_found.audios.push_back({e.pid, TsSectionSearch::audioName(e.streamType)});
      if (g_found.audio) continue;
      g_found.audio = e.pid;
      g_found.audioType = TsSectionSearch::audioName(e.streamType);
    }
  }
}

// The PIDs of the programme: the first in PAT order when there are several.
void takeProgramme(const std::vector<TsService>& services) {
  g_found = Found{};
  for (const TsService& s : services)
    if (s.havePmt) {
      takeService(s);
      return;
    }
}

bool readPvrInfo(const std::string& file) {
  const size_t slash = file.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash);
  FILE* f = fopen(platform::resolvePath(dir + "/info.pvr").c_str(), "r");
  if (!f) return false;
  g_found = Found{};
  // These names hold when the file has no type lines. `audios` stays empty here, and
  // media_getAudioPids then builds a one-entry list from `audio`.
  g_found.videoType = "MPEG2";
  g_found.audioType = "MPEG";
  char line[256];
  char name[64];
  while (fgets(line, sizeof line, f)) {
    unsigned short pid;
    if (sscanf(line, "VideoPid %04hX", &pid) == 1) g_found.video = pid;
    else if (sscanf(line, "AudioPid %04hX", &pid) == 1) g_found.audio = pid;
    else if (sscanf(line, "PcrPid %04hX", &pid) == 1) g_found.pcr = pid;
    else if (sscanf(line, "VideoType :%63s", name) == 1) g_found.videoType = name;
    else if (sscanf(line, "AudioType :%63s", name) == 1) g_found.audioType = name;
  }
  fclose(f);
  printf("Cannot find SI tables - Using PVR info file\n");
  // Also true when no PID line matched, in which case the PES guess is not tried.
  return true;
}

void guessFromPes(const TsSectionSearch& search) {
  printf("Cannot find SI or PVR info - using best guess based on PES type!\n");
  g_found = Found{};
  unsigned videoCount = 0, audioCount = 0;
  const std::vector<TsPesCount> list = search.pesList();
  for (size_t i = 0; i < list.size() && i < 200; ++i) {
    const TsPesCount& e = list[i];
    // The strict comparison keeps the first-seen PID on a tie: video counts of 10, 30 and 30
    // select the second PID.
    if (e.kind == 1 && e.packets > videoCount) {
      videoCount = e.packets;
      g_found.video = g_found.pcr = e.pid;
    } else if (e.kind == 2 && e.packets > audioCount) {
      audioCount = e.packets;
      g_found.audio = e.pid;
    }
  }
  g_found.videoType = "MPEG2";
  g_found.audioType = "MPEG";
}

}  // namespace

std::vector<MediaAudioPid> media_getAudioPids() {
  if (g_found.audios.empty() && g_found.audio) return {{g_found.audio, g_found.audioType}};
  return g_found.audios;
}

// The type names point into the strings of g_found, so they go stale once another search replaces
// it.
MediaPids media_getPids() {
  return MediaPids{g_found.video, g_found.audio, g_found.pcr, g_found.videoType.c_str(), g_found.audioType.c_str()};
}

void media_findServices(const char* file, int match) {
  const int fd = open(platform::resolvePath(file).c_str(), O_RDONLY);
  // A failed open leaves the result of the previous search in place.
  if (fd < 0) {
    printf("Unable to open TS file %s\n", file);
    return;
  }
  TsSectionSearch search;
  std::vector<uint8_t> piece(kPiece);
  for (int i = 0; i < kMaxPieces; ++i) {
    const ssize_t got = read(fd, piece.data(), kPiece);
    if (got <= 0) break;
    if (i == 0 && got >= 4 && memcmp(piece.data(), "\x00\x00\x01\xBA", 4) == 0) {
      printf("!!Program Streams are not supported!!\n");
      break;
    }
    if (search.feed(piece.data(), static_cast<size_t>(got))) break;
  }
  close(fd);

  const std::vector<TsService> services = search.services();
  // With `match` set, a single programme is taken whatever its service type; among several, one
  // with a PMT and a qualifying type is preferred over the first with a PMT. This branch returns
  // without trying info.pvr or the PES guess.
  if (match && !services.empty()) {
    if (services.size() == 1) {
      takeProgramme(services);
      return;
    }
    for (const TsService& s : services) {
      // Several qualifying services: the first in PAT order plays.
      if (s.havePmt && qualifies(s.serviceType)) {
        takeService(s);
        return;
      }
    }
    takeProgramme(services);
    return;
  }
  takeProgramme(services);
  if (g_found.video || g_found.audio) return;
  if (!readPvrInfo(file)) guessFromPes(search);
}

int phStbAacDetect_Format(const unsigned char* head, int size) {
  if (size >= 4 && memcmp(head, "ADIF", 4) == 0) return 1;
  // LOAS/LATM sync word 0x2B7 in the first 11 bits.
  if (size >= 2 && head[0] == 0x56 && (head[1] & 0xE0) == 0xE0) return 2;
  return 0;
}

const char* media_aacAudioName(const char* file) {
  unsigned char head[4] = {};
  int got = 0;
  const int fd = open(platform::resolvePath(file).c_str(), O_RDONLY);
  if (fd >= 0) {
    // A failed read gives -1, which fails both size checks and so ends as "AACADTS".
    got = static_cast<int>(read(fd, head, sizeof head));
    close(fd);
  }
  switch (phStbAacDetect_Format(head, got)) {
    case 1: return "AACADIF";
    case 2: return "AACLATM";
    default: return "AACADTS";
  }
}
