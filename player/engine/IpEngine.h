// The IP playback engine's shared record: what its start and stop, the
// network reader thread ("IPRead"), the feeder thread ("IPFeed") and the play
// controls see of one another. One engine exists per process.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/DebugPrint.h"
#include "player/engine/IpPidSearch.h"
#include "player/net/Stream.h"

// The engine's debug unit: its lines go through the platform's debug print.
extern uint32_t tvHostApp_DbgUnit_iprtp;
#define IPLOG(...) tmDbg_Print(tvHostApp_DbgUnit_iprtp, 0x100, __VA_ARGS__)

// Command codes of `g_nCommand`, taken by the reader thread.
enum IpCommand : int32_t {
  COMMAND_NONE = 0,
  COMMAND_PAUSE = 1,
  COMMAND_RESUME = 2,
  COMMAND_SEEKTO_PLAY = 3,
  COMMAND_NORMAL = 6,
  COMMAND_STOP = 7,
  COMMAND_CHANGELINK = 8,
  COMMAND_SEEK_PAUSE = 9,
};
extern std::atomic<int32_t> g_nCommand;
// 0 transport stream, 2 ASF.
extern int g_nxpIpFile_type;

struct IpEngine {
  std::string feedDevice;
  std::string providerSource;
  std::string streamName;
  std::string address;
  int32_t port = 0;
  // Owned by the reader thread, which destroys it under the mutex; the stop
  // reaches it under the mutex too.
  Stream* stream = nullptr;
  std::mutex streamMutex;
  std::thread readerThread;
  std::thread feederThread;
  // Guards the feeder's thread handle: the player thread starts the first
  // feeder, the reader thread joins it and starts new ones after a seek.
  std::mutex feederMutex;
  std::unique_ptr<IpChunk[]> inputBuffer;
  int ringCount = 0;
  int readIndex = 0;
  int feedIndex = 0;
  // The chunk the feeder starts from: 0, or where the oldest data kept by a
  // PID search that had to drop data lies.
  int firstChunk = 0;
  std::atomic<bool> keepFeeding{false};
  std::atomic<bool> networkThreadAlive{false};
  std::atomic<bool> readerStarted{false};
  std::atomic<bool> reSeek{false};
  // The reader has left its read loop: what the ring holds is all there is.
  std::atomic<bool> readerDone{false};
  // The start sequence has not yet decided whether a feeder runs: a reader
  // that reached the end of its data waits, so that the data it read are
  // fed before the end is reported.
  std::atomic<bool> startPending{false};
  int demux[3] = {-1, -1, -1};  // video, audio, PCR
  IpPidInfo pids;
  int audioIndex = 0;  // the audio PID the audio filter has
  // When the last channel change was asked for (steady clock, ms).
  int64_t channelChangeMs = 0;
};
extern IpEngine ip;

// Ring slots: the reader sets `filled` last, the feeder clears it last.
inline bool ip_chunkFilled(const IpChunk& c) { return __atomic_load_n(&c.filled, __ATOMIC_ACQUIRE) != 0; }
inline void ip_setChunkFilled(IpChunk& c, int value) { __atomic_store_n(&c.filled, value, __ATOMIC_RELEASE); }
void ip_clearRing();

// Threads of the engine (IpReader.cpp, IpFeeder.cpp).
void ip_networkReader();
void ip_feed();
void ip_startFeeder();
// Joins a running feeder, printing `message` first; false when none ran.
bool ip_joinFeeder(const char* message);
// Reader thread's real-time scheduling; default scheduling where refused.
void ip_startReader();

void ip_closeFilePointers();
void ip_prerollArm();
int switchAudioPid(int index);
int ip_findByte(const uint8_t* data, int count, uint8_t byte);
int64_t ip_nowMs();
// How long the PID search goes on reading past the ring's first round
// before it gives up (about a second; tests on a busy machine lengthen it).
void ip_setPidSearchMs(int ms);
