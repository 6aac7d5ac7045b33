/*
 * Reads the [proxy] section of "proxy.txt" into static settings and answers whether a host is to
 * be reached without the proxy. init() has to run before load(), because patterns are refused
 * until the list is marked ready; uninit() ends that state again. load() hands each line of the
 * section to readLine(), which sets the switch, the server and port, or adds a pattern. Look-ups
 * walk the same pattern list under ms_pMtxDmnNm, so they may run while patterns are being added.
 */
#include "webbase/net/ProxySettings.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/BoxRoot.h"

std::atomic<uint8_t> _ProxyInfor::m_fUseproxy{0};
char _ProxyInfor::m_szProxyserver[_ProxyInfor::kServerChars + 1] = {};
char _ProxyInfor::m_szProxyport[_ProxyInfor::kPortChars + 1] = {};
_ObList _ProxyInfor::ms_nDmnNmNodeList;
_Mutex* const _ProxyInfor::ms_pMtxDmnNm = new _Mutex();
bool _ProxyInfor::ms_fListReady = false;

namespace {

// Each read of the file takes at most this many characters.
constexpr int kLineChars = 79;

// Empties the list, deleting the nodes it owns. The caller holds ms_pMtxDmnNm, as init() and
// uninit() do.
void deletePatterns() {
  while (_Object* o = _ProxyInfor::ms_nDmnNmNodeList.removeHead()) delete o;
}

// Cuts the text to `limit` characters and terminates it, so `out` needs room for limit + 1.
void copyLimited(char* out, const std::string& text, size_t limit) {
  const size_t n = text.size() < limit ? text.size() : limit;
  memcpy(out, text.data(), n);
  out[n] = '\0';
}

// The value of `key` in the line: from just after the quote that follows the
// key up to the next double quote (or the line end).
bool valueOf(const std::string& line, const char* key, std::string& value) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return false;
  // The + 1 steps over the opening quote without checking it. For proxy="yes" the key is 6 long,
  // so start is 7, the closing quote is at 10 and the value is yes.
  const size_t start = at + strlen(key) + 1;
  // The key ends the line with nothing after it: it counts as present with an empty value, and
  // find() is not asked to start past the end.
  if (start > line.size()) {
    value.clear();
    return true;
  }
  size_t end = line.find('"', start);
  if (end == std::string::npos) end = line.find_first_of("\r\n", start);
  if (end == std::string::npos) end = line.size();
  value = line.substr(start, end - start);
  return true;
}

void readLine(const std::string& line) {
  std::string value;
  if (valueOf(line, "proxy=", value)) {
    _ProxyInfor::m_fUseproxy = value == "yes" ? 1 : 0;
    return;
  }
  // There is no return after this branch, so a line may carry both http= and dmnname=.
  if (valueOf(line, "http=", value)) {
    const size_t colon = value.find(':');
    if (colon == std::string::npos) {
      copyLimited(_ProxyInfor::m_szProxyserver, value, _ProxyInfor::kServerChars);
      copyLimited(_ProxyInfor::m_szProxyport, "80", _ProxyInfor::kPortChars);
    } else {
      copyLimited(_ProxyInfor::m_szProxyserver, value.substr(0, colon), _ProxyInfor::kServerChars);
      copyLimited(_ProxyInfor::m_szProxyport, value.substr(colon + 1), _ProxyInfor::kPortChars);
    }
  }
  if (valueOf(line, "dmnname=", value)) {
    std::vector<char> pattern(value.begin(), value.end());
    pattern.push_back('\0');
    _ProxyInfor::msfxn_addDmnName(pattern.data());
  }
}

}  // namespace

_ZelBrDmnNameNode::_ZelBrDmnNameNode(const char* pattern) {
  const size_t n = strlen(pattern);
  m_pszName = new char[n + 1];
  memcpy(m_pszName, pattern, n + 1);
}

_ZelBrDmnNameNode::~_ZelBrDmnNameNode() { delete[] m_pszName; }

void _ProxyInfor::init() {
  m_szProxyserver[0] = '\0';
  m_szProxyport[0] = '\0';
  m_fUseproxy = 0;
  _MutexHold hold(*ms_pMtxDmnNm);
  deletePatterns();
  ms_fListReady = true;
}

// Settings are overwritten as lines are read, so a later http= line wins, and a key that is absent
// leaves the earlier value in place.
int _ProxyInfor::load() {
  FILE* f = fopen(platform::resolvePath("proxy.txt").c_str(), "r");
  if (!f) return 20;
  char buf[kLineChars + 1];
  bool inSection = false;
  // A line longer than kLineChars arrives in several parts, and each part is parsed as a line of
  // its own.
  while (fgets(buf, sizeof buf, f)) {
    const std::string line(buf);
    // Tested before the general '[' case, which would otherwise close the section it opens.
    if (line.find("[proxy]") != std::string::npos) {
      inSection = true;
      continue;
    }
    if (line[0] == '[') {
      inSection = false;
      continue;
    }
    if (!inSection || line[0] == ';') continue;
    readLine(line);
  }
  fclose(f);
  return 0;
}

// Only the patterns go; the switch, server and port keep their values.
void _ProxyInfor::uninit() {
  _MutexHold hold(*ms_pMtxDmnNm);
  deletePatterns();
  ms_fListReady = false;
}

int _ProxyInfor::msfxn_addDmnName(char* pattern) {
  if (!pattern || !*pattern) return 0;
  _MutexHold hold(*ms_pMtxDmnNm);
  if (!ms_fListReady) return 0;
  void* pos = ms_nDmnNmNodeList.m_pFirst;
  while (pos) {
    auto* node = static_cast<_ZelBrDmnNameNode*>(ms_nDmnNmNodeList.getNext(pos));
    if (strcmp(node->m_pszName, pattern) == 0) return 1;
  }
  // A full list drops the new pattern but still answers 1, as for a duplicate.
  if (ms_nDmnNmNodeList.m_nCount >= kMaxPatterns) return 1;
  auto* node = new (std::nothrow) _ZelBrDmnNameNode(pattern);
  if (node) ms_nDmnNmNodeList.addTail(node);
  return 1;
}

bool proxyPatternMatches(const char* pattern, const char* host) {
  const std::string p(pattern);
  const std::string h(host);
  if (p.empty()) return false;
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : p) {
    if (c == '*') {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  if (pieces.empty()) return true;  // only "*"
  const bool anchoredStart = p.front() != '*';
  const bool anchoredEnd = p.back() != '*';
  size_t pos = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i == 0 && anchoredStart) {
      if (h.compare(0, pieces[0].size(), pieces[0]) != 0) return false;
      pos = pieces[0].size();
      continue;
    }
    const size_t found = h.find(pieces[i], pos);
    if (found == std::string::npos) return false;
    pos = found + pieces[i].size();
  }
  // A pattern that does not end in a star must use up the host: "*.lan" on "tv.lan" finds its
  // piece at 2, so pos is 6, the host's length.
  return !anchoredEnd || pos == h.size();
}

int _ProxyInfor::msfxn_cmpDmnNameList(const char* host) {
  if (!host || !*host) return 0;
  _MutexHold hold(*ms_pMtxDmnNm);
  // Before init() and after uninit() nothing is bypassed.
  if (!ms_fListReady) return 0;
  void* pos = ms_nDmnNmNodeList.m_pFirst;
  while (pos) {
    auto* node = static_cast<_ZelBrDmnNameNode*>(ms_nDmnNmNodeList.getNext(pos));
    if (proxyPatternMatches(node->m_pszName, host)) return 1;
  }
  return 0;
}
