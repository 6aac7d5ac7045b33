/*
 * Keeps cookies as a linked list of domains, each with its own list of cookies, and answers which
 * of them belong to an address. setCookie parses one header value, checks its domain against the
 * sending host and passes the parts to addCookieToTable; getCookie walks the same lists and joins
 * the pairs that match by domain and folder. Both hold mtxCookie and run CheckCookie to drop
 * expired cookies; the helpers that touch the lists take no lock themselves. New entries go to the
 * front.
 */
#include "webbase/net/CookieStore.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/Clock.h"

_CookieHost* CookieTable = nullptr;
_Mutex mtxCookie;

namespace {

std::string text(const String& s) {
  return s.data() ? std::string(s.data(), static_cast<size_t>(s.length())) : std::string();
}

String toString(const std::string& s) { return String(s.data(), 0, static_cast<long>(s.size())); }

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

bool equalNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Compares n bytes of a and b walking forward or backward from the given
// starts; the byte after one of 0x80 or more is compared exactly.
bool sameBytes(const char* a, const char* b, long n, bool backward) {
  bool exact = false;
  for (long k = 0; k < n; ++k) {
    const long i = backward ? -k : k;
    const char x = a[i];
    const char y = b[i];
    if (exact ? x != y : fold(x) != fold(y)) return false;
    exact = static_cast<unsigned char>(x) >= 0x80;
  }
  return true;
}

// The directory of a URL path: up to its last "/", that "/" excluded; "/"
// when that is the first character; empty without a "/".
std::string_view directoryOf(std::string_view p) {
  const size_t slash = p.rfind('/');
  if (slash == std::string_view::npos) return std::string_view();
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

std::string hostOf(const _URL& url) {
  const _SchemePart* part = url.getPart();
  return part && part->host() ? part->host() : "";
}

// A view of the URL's path, which may be 1 MiB: only its folder is copied.
std::string_view pathOf(const _URL& url) {
  const _SchemePart* part = url.getPart();
  return part && part->path() ? part->path() : "";
}

// A cookie domain (a leading "." ignored, case ignored) covers the host
// itself and the hosts below it, never a host that merely ends in the same
// letters ("abc" does not cover "xabc").
bool domainMatches(const std::string& domain, const std::string& host) {
  // With domain ".b.c" and host "a.b.c" the dot is dropped, the last three characters agree and
  // host[1] is ".", so they match. An empty domain covers nothing, which keeps cookies of an
  // address without a host from being sent.
  std::string d = domain;
  if (!d.empty() && d[0] == '.') d.erase(0, 1);
  if (d.empty() || host.size() < d.size()) return false;
  if (!equalNoCase(host.substr(host.size() - d.size()), d)) return false;
  return host.size() == d.size() || host[host.size() - d.size() - 1] == '.';
}

// The name of a pair: before the first "=" of its first word. False when the
// word holds no "=".
bool pairName(const std::string& pair, std::string& name) {
  // "id=5 x" has the first word "id=5" and the name "id"; "a b=1" fails, because only the word
  // before the blank is looked at.
  size_t start = pair.find_first_not_of(' ');
  if (start == std::string::npos) start = pair.size();
  size_t end = pair.find(' ', start + 1);
  if (end == std::string::npos) end = pair.size();
  const std::string word = start < pair.size() ? pair.substr(start, end - start) : std::string();
  const size_t eq = word.find('=');
  if (eq == std::string::npos) return false;
  name = word.substr(0, eq);
  return true;
}

void deleteCookie(_Cookie* c) { delete c; }

// Stops at the first character that is no digit; none at all gives 0. Once the value has six
// digits the rest are passed over, so it cannot overflow.
int readNumber(const std::string& s) {
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    if (v < 100000) v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

_Cookie::~_Cookie() { delete m_pExpires; }

_CookieHost::~_CookieHost() {
  while (m_pFirst) {
    _Cookie* next = m_pFirst->m_pNext;
    deleteCookie(m_pFirst);
    m_pFirst = next;
  }
}

int isPrefix(String a, String b) {
  if (!a.getRep() || !b.getRep()) return 0;
  if (a.isEmpty()) return 1;
  if (a.length() > b.length()) return 0;
  return sameBytes(a.data(), b.data(), a.length(), false) ? 1 : 0;
}

int isPostfix(String a, String b) {
  if (!a.getRep() || !b.getRep()) return 0;
  if (a.isEmpty()) return 1;
  if (a.length() > b.length()) return 0;
  // Both walks start at the last byte; an empty a has returned above, so a.length() - 1 is not
  // negative.
  return sameBytes(a.data() + a.length() - 1, b.data() + b.length() - 1, a.length(), true) ? 1 : 0;
}

// Looks at the time of day only when the dates are equal, as seconds since midnight: 10:18:14
// gives 37094. An expiry equal to now has not yet passed.
int diff_tm(tm now, tm expiry) {
  if (expiry.tm_year != now.tm_year) return expiry.tm_year < now.tm_year;
  if (expiry.tm_mon != now.tm_mon) return expiry.tm_mon < now.tm_mon;
  if (expiry.tm_mday != now.tm_mday) return expiry.tm_mday < now.tm_mday;
  const int e = expiry.tm_hour * 3600 + expiry.tm_min * 60 + expiry.tm_sec;
  const int n = now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec;
  return e < n;
}

// For "Wed, 09-Jun-2021 10:18:14 GMT" the weekday is skipped, "-" ends the day (9) and the month
// (5, counted from 0), the blank ends the year (121 after 1900 is taken off), and the rest is cut
// at its colons into 10, 18 and 14. Blanks between day, month and year work as well. The zone is
// not looked at.
int convertTime(char* textIn, int length, tm* time) {
  if (!textIn || length <= 0 || !time) return 0;
  const std::string s(textIn, strnlen(textIn, static_cast<size_t>(length)));
  size_t i;
  // A leading blank means there is no weekday to skip. In a text without a blank no field is read,
  // and the date comes out as day 0 of January 2000.
  if (!s.empty() && s[0] == ' ') {
    i = 1;
  } else {
    const size_t sp = s.find(' ');
    i = sp == std::string::npos ? s.size() : sp + 1;
  }
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // Fields longer than the reader's 19 characters are cut there.
  constexpr size_t kFieldChars = 19;
  std::string field;
  int index = 0;
  int day = 0;
  int month = 0;
  int year = 0;
  for (; i < s.size() && index < 3; ++i) {
    const char c = s[i];
    // Dashes inside the year are dropped, so only a blank or the end of the text closes the third
    // field.
    if (index == 2 && c == '-') continue;
    if (c == '-' || c == ' ') {
      if (index == 0) {
        day = readNumber(field);
      } else if (index == 1) {
        // An unknown month name reads as January.
        for (int m = 0; m < 12; ++m) {
          if (equalNoCase(field, kMonths[m])) month = m;
        }
      } else {
        year = readNumber(field);
      }
      ++index;
      field.clear();
      if (index == 3) {
        ++i;
        break;
      }
      continue;
    }
    if (field.size() < kFieldChars) field += c;
  }
  if (index == 2) year = readNumber(field);  // the year ended with the text
  // Two-digit years are 1970 to 2069.
  if (year < 100) year += year < 70 ? 2000 : 1900;
  time->tm_mday = day;
  time->tm_mon = month;
  time->tm_year = year - 1900;
  time->tm_hour = 0;
  time->tm_min = 0;
  time->tm_sec = 0;
  // The time is read only when it follows the year's blank directly; otherwise the date stands for
  // midnight.
  if (index == 3 && i < s.size() && s[i] != ' ') {
    const size_t c1 = s.find(':', i);
    const size_t c2 = c1 == std::string::npos ? std::string::npos : s.find(':', c1 + 1);
    if (c1 != std::string::npos) time->tm_hour = readNumber(s.substr(i, c1 - i));
    if (c2 != std::string::npos) {
      time->tm_min = readNumber(s.substr(c1 + 1, c2 - c1 - 1));
      size_t end = s.find(' ', c2 + 1);
      if (end == std::string::npos) end = s.size();
      time->tm_sec = readNumber(s.substr(c2 + 1, end - c2 - 1));
    }
  }
  return time->tm_sec;
}

void CheckCookie() {
  const time_t t = platform::wallTime();
  tm now{};
  gmtime_r(&t, &now);
  for (_CookieHost* h = CookieTable; h; h = h->m_pNext) {
    // link holds the address of the pointer that leads to the current cookie, so the first cookie
    // is unlinked like the others. After a removal link stays put, as it already leads to the next
    // one. A domain whose last cookie goes remains in the table.
    _Cookie** link = &h->m_pFirst;
    while (*link) {
      _Cookie* c = *link;
      if (c->m_pExpires && diff_tm(now, *c->m_pExpires)) {
        *link = c->m_pNext;
        deleteCookie(c);
      } else {
        link = &c->m_pNext;
      }
    }
  }
}

int addCookieToTable(String& domain, String& path, String& pair, String& expires) {
  const std::string d = text(domain);
  _CookieHost* host = nullptr;
  // Domains are compared as text, so ".b.c" and "b.c" are separate entries; getCookie finds both
  // through domainMatches.
  for (_CookieHost* h = CookieTable; h; h = h->m_pNext) {
    if (equalNoCase(text(h->m_Domain), d)) {
      host = h;
      break;
    }
  }
  _Cookie* chosen = nullptr;
  if (!host) {
    host = new (std::nothrow) _CookieHost();
    if (!host) return 0;
    host->m_Domain = domain;
    host->m_pNext = CookieTable;
    CookieTable = host;
  } else {
    host->m_Domain = domain;
    const std::string given = text(pair);
    std::string givenName;
    if (!pairName(given, givenName)) givenName.clear();
    // A cookie is identified by path and name: an equal pair leaves the stored cookie as it is, an
    // equal name is overwritten in place and keeps its position in the list.
    for (_Cookie* c = host->m_pFirst; c; c = c->m_pNext) {
      if (!c->m_Path.equals(path)) continue;
      if (c->m_Pair.equals(pair)) return 0;
      std::string storedName;
      if (!pairName(text(c->m_Pair), storedName)) continue;
      if (equalNoCase(storedName, givenName)) {
        chosen = c;
        break;
      }
    }
  }
  if (!chosen) {
    chosen = new (std::nothrow) _Cookie();
    if (!chosen) return 0;
    chosen->m_pNext = host->m_pFirst;
    host->m_pFirst = chosen;
  }
  chosen->m_Path = path;
  if (!expires.isEmpty()) {
    if (!chosen->m_pExpires) chosen->m_pExpires = new (std::nothrow) tm();
    if (chosen->m_pExpires) {
      std::string e = text(expires);
      convertTime(e.data(), static_cast<int>(e.size()), chosen->m_pExpires);
    }
  }
  chosen->m_Pair = pair;
  return 1;
}

void setCookie(const _URL& url, String value) {
  if (value.isEmpty()) return;
  _MutexHold hold(mtxCookie);
  CheckCookie();
  std::string v = text(value);
  v.erase(0, v.find_first_not_of(' ') == std::string::npos ? v.size() : v.find_first_not_of(' '));
  const std::string host = hostOf(url);
  std::string domain = host;
  // Until a path attribute says otherwise, the cookie belongs to the folder of the address:
  // "/a/b.html" gives "/a".
  std::string path(directoryOf(pathOf(url)));
  std::string expires;
  const size_t semi = v.find(';');
  const std::string pair = v.substr(0, semi);
  // With "id=5; path=/a" the pair is "id=5". pos moves from one ";" to the next, and each
  // attribute is split at its first "=", so a value may itself hold "=". Attributes without "="
  // are passed over.
  size_t pos = semi;
  while (pos != std::string::npos && pos < v.size()) {
    size_t start = v.find_first_not_of(' ', pos + 1);
    if (start == std::string::npos) break;
    size_t end = v.find(';', start + 1);
    const std::string attr = v.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t eq = attr.find('=');
    if (eq != std::string::npos) {
      const std::string name = attr.substr(0, eq);
      const std::string val = attr.substr(eq + 1);
      if (equalNoCase(name, "path")) {
        path = val;
      } else if (equalNoCase(name, "expires")) {
        expires = val;
      } else if (equalNoCase(name, "domain") && !val.empty()) {
        // A server may set cookies only for its own domain.
        if (!domainMatches(val, host)) return;
        domain = val;
      }
    }
    pos = end;
  }
  String d = toString(domain);
  String p = toString(path);
  String pr = toString(pair);
  String e = toString(expires);
  addCookieToTable(d, p, pr, e);
}

String getCookie(const _URL& url) {
  _MutexHold hold(mtxCookie);
  const std::string host = hostOf(url);
  const std::string_view folder = directoryOf(pathOf(url));
  const String dir(folder.data(), 0, static_cast<long>(folder.size()));
  CheckCookie();
  std::string out;
  for (_CookieHost* h = CookieTable; h; h = h->m_pNext) {
    if (!domainMatches(text(h->m_Domain), host)) continue;
    for (_Cookie* c = h->m_pFirst; c; c = c->m_pNext) {
      // The address "/a/b/c.html" has the folder "/a/b", so a cookie with the path "/a" is sent.
      if (!isPrefix(c->m_Path, dir)) continue;
      if (!out.empty()) out += "; ";
      out += text(c->m_Pair);
    }
  }
  return toString(out);
}

void clearCookie() {
  _MutexHold hold(mtxCookie);
  while (CookieTable) {
    _CookieHost* next = CookieTable->m_pNext;
    delete CookieTable;
    CookieTable = next;
  }
}
