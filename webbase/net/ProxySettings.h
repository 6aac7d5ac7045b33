// The one HTTP proxy of the box: a switch, the proxy's server and port, and
// host patterns that are reached directly even with the proxy on. Loaded
// from "proxy.txt" in the working directory.
#pragma once

#include <atomic>
#include <cstdint>

#include "toolkit/core/Mutex.h"
#include "webbase/text/ObList.h"

// One bypass pattern ("*" matches any run of characters).
class _ZelBrDmnNameNode : public _Object {
 public:
  explicit _ZelBrDmnNameNode(const char* pattern);
  ~_ZelBrDmnNameNode() override;
  _ZelBrDmnNameNode(const _ZelBrDmnNameNode&) = delete;
  _ZelBrDmnNameNode& operator=(const _ZelBrDmnNameNode&) = delete;

  char* m_pszName = nullptr;
};

class _ProxyInfor {
 public:
  static constexpr int kMaxPatterns = 20;
  static constexpr int kServerChars = 40;
  static constexpr int kPortChars = 5;

  static void init();
  // 20 when "proxy.txt" cannot be opened (nothing changes), else 0.
  static int load();
  static void uninit();
  // 0 for an empty pattern or before init; otherwise 1, added or not.
  static int msfxn_addDmnName(char* pattern);
  // 1 when the host matches a bypass pattern.
  static int msfxn_cmpDmnNameList(const char* host);

  static std::atomic<uint8_t> m_fUseproxy;
  static char m_szProxyserver[kServerChars + 1];
  static char m_szProxyport[kPortChars + 1];
  static _ObList ms_nDmnNmNodeList;
  // Guards the list; made before main() and never freed, so a bypass check
  // on a job thread never meets a lock that uninit() freed.
  static _Mutex* const ms_pMtxDmnNm;

 private:
  // 1 between init() and uninit(); guarded by ms_pMtxDmnNm.
  static bool ms_fListReady;
};

// The pattern test on its own (exact comparison, leftmost matches).
bool proxyPatternMatches(const char* pattern, const char* host);
