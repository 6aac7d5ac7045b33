#include "webbase/url/SchemePart.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "toolkit/core/HexDigit.h"

namespace {

struct SchemeRow {
  const char* name;
  int type;
  const char* defaultPort;
};

// Order matters for nothing here but matches the classifier's table.
const SchemeRow kSchemes[] = {
    {"HTTPS", 10, "443"},      {"HTTP", 1, "80"},       {"FILE", 8, nullptr},
    {"JAVASCRIPT", 11, nullptr}, {"RTSP", 15, "554"},   {"RTP", 16, "9001"},
    {"RTPVOD", 22, "80"},      {"RTP_TCP", 23, "80"},   {"RTP_TCPVOD", 24, "80"},
    {"IGMP", 18, nullptr},     {"UDP", 27, "9001"},     {"QJTCP", 28, nullptr},
    {"MMS", 17, "80"},
};

const SchemeRow* rowOfType(int type) {
  for (const auto& row : kSchemes)
    if (row.type == type) return &row;
  return nullptr;
}

using Text = std::unique_ptr<char[]>;

Text textOf(const std::string& s) {
  Text t(new char[s.size() + 1]);
  memcpy(t.get(), s.data(), s.size());
  t[s.size()] = '\0';
  return t;
}

// Where c first is in p[from .. n), n when it is not there.
long firstOf(const char* p, long from, long n, char c) {
  if (from >= n) return n;
  const void* at = memchr(p + from, c, static_cast<size_t>(n - from));
  return at ? static_cast<const char*>(at) - p : n;
}

// The parse copy: n bytes of p without CR and LF, ending early at a NUL.
// Line breaks inside an address (wrapped attribute values) are never part
// of it.
// `lead` comes first as it is (the "/" of a path, or the folder a relative
// address is resolved in).
Text parsedCopy(const char* p, long n, std::string_view lead = {}) {
  if (!p || n < 0) n = 0;
  if (const void* nul = n > 0 ? memchr(p, '\0', static_cast<size_t>(n)) : nullptr)
    n = static_cast<const char*>(nul) - p;
  Text t(new char[lead.size() + static_cast<size_t>(n) + 2]);
  if (!lead.empty()) memcpy(t.get(), lead.data(), lead.size());
  auto k = static_cast<long>(lead.size());
  // Copied a run between breaks at a time: an address may be 1 MiB. Each
  // break's next place is searched again only once it is passed.
  long cr = firstOf(p, 0, n, '\r'), lf = firstOf(p, 0, n, '\n');
  for (long from = 0; from < n;) {
    const long stop = std::min(cr, lf);
    memcpy(t.get() + k, p + from, static_cast<size_t>(stop - from));
    k += stop - from;
    from = stop + 1;
    if (stop == cr) cr = firstOf(p, from, n, '\r');
    if (stop == lf) lf = firstOf(p, from, n, '\n');
  }
  t[k] = '\0';
  return t;
}

// Where in p[from .. n) the first of marks is, n when none is.
long firstOfAny(const char* p, long from, long n, const char* marks) {
  long at = n;
  for (const char* m = marks; *m; ++m) at = std::min(at, firstOf(p, from, at, *m));
  return at;
}

// The space rule: trailing blanks dropped, every other blank becomes %20.
Text spacedCopy(const char* p) {
  if (!p) return nullptr;
  size_t n = strlen(p);
  if (!memchr(p, ' ', n)) {
    Text t(new char[n + 1]);
    memcpy(t.get(), p, n + 1);
    return t;
  }
  while (n > 0 && p[n - 1] == ' ') --n;
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == ' ')
      s += "%20";
    else
      s += p[i];
  }
  return textOf(s);
}

// The space rule for a complete text: shared as it is when it has no blank.
String spacedText(const String& text) {
  const char* p = text.data();
  if (!p || !memchr(p, ' ', static_cast<size_t>(text.length()))) return text;
  Text t = spacedCopy(p);
  const auto n = static_cast<long>(strlen(t.get()));
  return String(t.release(), 0, n, false);
}

// A NUL-terminated copy of n bytes or fewer, made a String without another
// copy.
String adopted(Text t, long n) { return String(t.release(), 0, n, false); }

bool sameIgnoringAsciiCase(const char* a, const char* b) {
  if (!a || !b) return a == b;
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a);
    unsigned char y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 0x20);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 0x20);
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

bool sameBytes(const char* a, const char* b) {
  if (!a || !b) return a == b;
  return strcmp(a, b) == 0;
}

}  // namespace

long urlSchemeColon(const char* text, long n) {
  auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!text || n < 2 || !isLetter(text[0])) return -1;
  for (long i = 1; i < n; ++i) {
    const char c = text[i];
    if (c == ':') return i;
    if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.' && c != '_') return -1;
  }
  return -1;
}

const char* urlSchemeName(int type) {
  const SchemeRow* row = rowOfType(type);
  return row ? row->name : nullptr;
}

const char* urlSchemeDefaultPort(int type) {
  const SchemeRow* row = rowOfType(type);
  return row ? row->defaultPort : nullptr;
}

// ---- _SchemePart

_SchemePart& _SchemePart::operator=(const _SchemePart& other) {
  if (this == &other) return *this;
  m_strComplete = spacedText(other.m_strComplete);
  m_szHost = spacedCopy(other.m_szHost.get());
  m_szPath = spacedCopy(other.m_szPath.get());
  return *this;
}

int _SchemePart::operator==(_SchemePart const& /*other*/) const { return 0; }

String _SchemePart::getCompleteURL() const { return m_strComplete; }

String _SchemePart::getHref() const { return getCompleteURL(); }

void _SchemePart::setHost(const char* host) { m_szHost = spacedCopy(host); }

void _SchemePart::setPath(const char* path) { m_szPath = spacedCopy(path); }

void _SchemePart::parse(const String& text) {
  if (text.isEmpty() || !text.data()) return;
  m_strComplete = adopted(parsedCopy(text.data(), text.length()), text.length());
}

void _SchemePart::setCompleteURL() {}

void _SchemePart::replacePath(std::string_view folder, const char* text, long n) {
  m_szPath = parsedCopy(text, n, folder);
}

// ---- _HTTPSchemePart

_HTTPSchemePart::_HTTPSchemePart(uint8_t schemeType) : m_nSchemeType(schemeType) {
  const char* port = urlSchemeDefaultPort(schemeType);
  if (port) m_szPort = textOf(port);
  m_szPath = textOf("/");
}

void _HTTPSchemePart::parse(const String& text) {
  if (parseFields(text)) setCompleteURL();
}

bool _HTTPSchemePart::parseFields(const String& text) {
  const char* p = text.data();
  long len = text.length();
  if (len <= 0 || !p) return false;

  // The host follows the scheme's "://"; without a scheme (also when a
  // "://" only comes in the query) it starts the text.
  long start = 0;
  const long colon = urlSchemeColon(p, len);
  if (colon > 0 && colon + 3 < len && p[colon + 1] == '/' && p[colon + 2] == '/') start = colon + 3;

  enum State { kHost, kPort, kPath, kEnd } state = kHost;
  // The bytes that end each state's part, searched for rather than stepped
  // to byte by byte: a path or a query may be 1 MiB.
  const char* const marks[] = {":/?#", "/?#", "?#"};
  long seg = start;
  char ender = 0;
  for (long i = start; i < len && state != kEnd; ++i) {
    i = firstOfAny(p, i, len, marks[state]);
    if (i == len) break;
    char c = p[i];
    switch (state) {
      case kHost:
        if (c == ':' || c == '/' || c == '?' || c == '#') {
          m_szHost = parsedCopy(p + seg, i - seg);
          seg = i + 1;
          if (c == ':') {
            state = kPort;
          } else if (c == '/') {
            state = kPath;
          } else {
            state = kEnd;
            ender = c;
          }
        }
        break;
      case kPort:
        // After a port, "?" and "#" start a path, not a query or fragment.
        if (c == '/' || c == '?' || c == '#') {
          m_szPort = parsedCopy(p + seg, i - seg);
          seg = i + 1;
          state = kPath;
        }
        break;
      case kPath:
        if (c == '?' || c == '#') {
          m_szPath = parsedCopy(p + seg, i - seg, "/");
          seg = i + 1;
          state = kEnd;
          ender = c;
        }
        break;
      case kEnd:
        break;
    }
  }

  const char* rest = p + seg;
  long restLen = len - seg;
  switch (state) {
    case kHost: m_szHost = parsedCopy(rest, restLen); break;
    case kPort: m_szPort = parsedCopy(rest, restLen); break;
    case kPath: m_szPath = parsedCopy(rest, restLen, "/"); break;
    case kEnd:
      if (ender == '?')
        m_szQuery = parsedCopy(rest, restLen);
      else
        m_szFragment = parsedCopy(rest, restLen);
      break;
  }
  return true;
}

void _HTTPSchemePart::setCompleteURL() {
  const char* name = urlSchemeName(m_nSchemeType);
  const char* defaultPort = urlSchemeDefaultPort(m_nSchemeType);
  const bool showPort = m_szPort && !(defaultPort && strcmp(m_szPort.get(), defaultPort) == 0);
  // Pieces of the complete text in order, with the mark before each.
  const struct {
    char mark;
    const char* text;
  } pieces[] = {{'\0', name},
                {'\0', "://"},
                {'\0', m_szHost.get()},
                {':', showPort ? m_szPort.get() : nullptr},
                {'\0', m_szPath.get()},
                {'?', m_szQuery.get()},
                {'#', m_szFragment.get()}};
  size_t lengths[7];
  size_t total = 0;
  for (size_t i = 0; i < 7; ++i) {
    lengths[i] = pieces[i].text ? strlen(pieces[i].text) : 0;
    if (pieces[i].text) total += lengths[i] + (pieces[i].mark ? 1 : 0);
  }
  Text t(new char[total + 1]);
  size_t at = 0;
  for (size_t i = 0; i < 7; ++i) {
    if (!pieces[i].text) continue;
    if (pieces[i].mark) t[at++] = pieces[i].mark;
    memcpy(t.get() + at, pieces[i].text, lengths[i]);
    at += lengths[i];
  }
  t[at] = '\0';
  m_strComplete = adopted(std::move(t), static_cast<long>(at));
}

int _HTTPSchemePart::portNumber() const {
  const char* text = m_szPort.get();
  if (!text || !*text) return 0;
  long value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return 0;
    value = value * 10 + (*c - '0');
    if (value > 65535) return 0;
  }
  return static_cast<int>(value);
}

_HTTPSchemePart& _HTTPSchemePart::operator=(const _HTTPSchemePart& other) {
  if (this == &other) return *this;
  _SchemePart::operator=(other);
  m_szPort = spacedCopy(other.m_szPort.get());
  m_szQuery = spacedCopy(other.m_szQuery.get());
  m_szFragment = spacedCopy(other.m_szFragment.get());
  return *this;
}

int _HTTPSchemePart::operator==(_HTTPSchemePart const& other) const {
  return m_nSchemeType == other.m_nSchemeType &&
                 sameIgnoringAsciiCase(m_szHost.get(), other.m_szHost.get()) &&
                 sameBytes(m_strComplete.data(), other.m_strComplete.data())
             ? 1
             : 0;
}

void _HTTPSchemePart::clearQueryAndFragment() {
  m_szQuery.reset();
  m_szFragment.reset();
}

void _HTTPSchemePart::setQuery(const char* text, long n) { m_szQuery = parsedCopy(text, n); }

void _HTTPSchemePart::setFragment(const char* text, long n) { m_szFragment = parsedCopy(text, n); }

// ---- _FILESchemePart

void _FILESchemePart::parse(const String& text) {
  const char* p = text.data();
  long len = text.length();
  if (!p || len < 8 || !String(p, 0, 7).equalsIgnoreCase(String("file://"))) return;
  m_szHost = textOf("");
  m_szPath = parsedCopy(p + 6, len - 6);
  setCompleteURL();
}

void _FILESchemePart::setCompleteURL() {
  std::string s = "file://";
  if (m_szHost) s += m_szHost.get();
  if (m_szPath && m_szPath[0] != '\0') s += m_szPath.get() + 1;
  m_strComplete = String(s.data(), 0, static_cast<long>(s.size()));
}

int _FILESchemePart::operator==(_FILESchemePart const& other) const {
  return sameIgnoringAsciiCase(m_szHost.get(), other.m_szHost.get()) &&
                 sameBytes(m_szPath.get(), other.m_szPath.get())
             ? 1
             : 0;
}

_FILESchemePart& _FILESchemePart::operator=(const _FILESchemePart& other) {
  _SchemePart::operator=(other);
  return *this;
}

String _FILESchemePart::getPath() const {
  if (!m_szPath) return String();
  return String(m_szPath[0] == '/' ? m_szPath.get() + 1 : m_szPath.get());
}

bool _FILESchemePart::getFileSystemPath(std::string& out) const {
  out.clear();
  const String path = getPath();
  const char* p = path.data();
  const long n = path.length();
  if (!p || n == 0) return false;
  out.reserve(static_cast<size_t>(n) + 1);
  if (p[0] != '/') out += '/';
  for (long i = 0; i < n; ++i) {
    const int hi = p[i] == '%' && i + 2 < n ? hexDigit(p[i + 1]) : -1;
    const int lo = hi >= 0 ? hexDigit(p[i + 2]) : -1;
    if (lo < 0) {
      out += p[i];  // not an escape: the "%" is the file name's own
      continue;
    }
    const char byte = static_cast<char>((hi << 4) | lo);
    if (byte == '\0') {
      out.clear();
      return false;
    }
    out += byte;
    i += 2;
  }
  return true;
}
