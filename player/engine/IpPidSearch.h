// The PID search of a network stream: the programme's video, audio and PCR
// PIDs from the PAT and PMT found in the first data of the ring. The data
// need not be packet-aligned (RTSP frames and RTP headers sit between the
// packets): packets are found by their sync bytes.
#pragma once
#include <cstdint>

struct IpPidInfo {
  uint16_t videoPid = 0;
  int videoType = 0;
  uint16_t pcrPid = 0;
  uint16_t audioPids[10] = {};
  int audioTypes[10] = {};
  int audioCount = 0;
};

void phStbSwSection_Init();
// Takes the data of one chunk; true once the PAT and the first programme's
// PMT have been seen.
bool phStbSwSection_Search(const uint8_t* data, int length);
void phStbSwSection_GetPIDs(IpPidInfo* info);
