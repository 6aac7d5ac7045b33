// The job an application hands the player, and the message that reports a
// job's start and end to the job's reply window.
#pragma once
#include <cstdint>

#include "player/core/HTTPChannelList.h"
#include "toolkit/core/Message.h"

enum MPLAY_JOB_TYPE {
  MPLAY_JOB_LOCAL = 0,
  MPLAY_JOB_NONE = 3,
  MPLAY_JOB_RTP = 5,
  MPLAY_JOB_RTPVOD = 6,
  MPLAY_JOB_IGMP = 7,
  MPLAY_JOB_MMS = 8,
  MPLAY_JOB_RTP_TCP = 9,
  MPLAY_JOB_RTP_TCPVOD = 10,
  MPLAY_JOB_HTTP = 11,
  MPLAY_JOB_HTTP_LIST = 12,
};

// p1 3: the job started (p2 its id); p1 1: the job ended.
constexpr int ZELMPLAY_PLAY_MESSAGE = 10001;

class _VRQMPLAY_MPlay_Obj {
 public:
  // The name is not copied: the caller keeps it alive while it uses the job.
  explicit _VRQMPLAY_MPlay_Obj(char* filename) : m_pszFilename(filename) {}
  virtual ~_VRQMPLAY_MPlay_Obj() {}

  int32_t m_nID = 1;
  int32_t m_nDisplayMode = 7;  // 7 in the window below, other full screen
  int32_t m_nJobType = 0;
  int32_t m_nX = 0, m_nY = 0, m_nWidth = 0, m_nHeight = 0;
  int64_t m_i64StartPos = 0;
  HTTPChannelList* m_pHTTPChannelList = nullptr;  // not owned
  zelHVIEW m_pReplyWin = 0;
  char* m_pszFilename;
  int32_t m_bPlayLog = 0;
  int32_t m_nAspect = 0;  // 1 16:9, 2 4:3, other unchanged
  // A stream job carries the box's player name, password and hardware
  // address to its server; 0 for a link the box does not trust (a page's or
  // its playlist's), whose server must not learn them.
  int32_t m_bSendLogin = 1;
};
