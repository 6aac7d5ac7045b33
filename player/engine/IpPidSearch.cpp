/*
 * Gathers PAT and PMT sections from successive chunks and reports the PIDs of the first service
 * whose PMT has arrived. One shared search object carries the state between calls: Init replaces
 * it, Search is repeated chunk by chunk until it returns true, and GetPIDs then reads the result.
 */
#include "player/engine/IpPidSearch.h"

#include <memory>
#include <vector>

#include "player/local/TsSections.h"

namespace {
constexpr int kPacket = 188;
constexpr uint8_t kSync = 0x47;
std::unique_ptr<TsSectionSearch> g_search;

const TsService* programme() {
  static TsService found;
  if (!g_search) return nullptr;
  for (const TsService& s : g_search->services())
    if (s.havePmt) {
      // The static copy lets the pointer outlive the loop; the next call may overwrite it.
      found = s;
      return &found;
    }
  return nullptr;
}
}  // namespace

void phStbSwSection_Init() { g_search = std::make_unique<TsSectionSearch>(); }

bool phStbSwSection_Search(const uint8_t* data, int length) {
  if (!g_search) phStbSwSection_Init();
  // A packet counts when the one after it starts with a sync byte too, or
  // when it follows a packet that counted (the last of an RTP payload).
  bool inStep = false;
  int at = 0;
  while (data && at + kPacket <= length) {
    // In 200 bytes with a packet at 12, 12 + 188 reaches the end exactly, so no following sync
    // byte is needed.
    const bool next = at + kPacket == length || data[at + kPacket] == kSync;
    if (data[at] == kSync && (inStep || next)) {
      g_search->feed(data + at, kPacket);
      at += kPacket;
      inStep = true;
    } else {
      ++at;
      inStep = false;
    }
  }
  if (!g_search->havePat()) return false;
  const std::vector<TsService> services = g_search->services();
  // One listed service without its PMT keeps the search going.
  for (const TsService& s : services)
    if (!s.havePmt) return false;
  return !services.empty();
}

void phStbSwSection_GetPIDs(IpPidInfo* info) {
  if (!info) return;
  *info = IpPidInfo{};
  const TsService* s = programme();
  if (!s) return;
  info->pcrPid = s->pcrPid;
  for (const TsElementary& e : s->streams) {
    // The first video stream wins and later ones are ignored, as are audio streams after the
    // tenth.
    if (!info->videoPid && TsSectionSearch::isVideoType(e.streamType)) {
      info->videoPid = e.pid;
      info->videoType = e.streamType;
    } else if (TsSectionSearch::isAudioType(e.streamType) && info->audioCount < 10) {
      info->audioPids[info->audioCount] = e.pid;
      info->audioTypes[info->audioCount] = e.streamType;
      ++info->audioCount;
    }
  }
}
