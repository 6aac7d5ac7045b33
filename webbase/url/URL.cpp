#include "webbase/url/URL.h"

#include <cstring>
#include <string>
#include <utility>

#include "toolkit/device/Setup.h"

namespace {

// Classification order of the scheme names (compared ignoring ASCII case).
const struct {
  const char* name;
  int type;
} kTypeTable[] = {
    {"HTTPS", 10}, {"HTTP", 1},     {"FILE", 8},        {"JAVASCRIPT", 11}, {"RTSP", 15},
    {"RTP", 16},   {"RTPVOD", 22},  {"RTP_TCP", 23},    {"RTP_TCPVOD", 24}, {"IGMP", 18},
    {"UDP", 27},   {"QJTCP", 28},   {"MMS", 17},
};

bool isHttpLike(int type) {
  switch (type) {
    case 1: case 10: case 15: case 16: case 17: case 22: case 23: case 24: case 27:
      return true;
    default:
      return false;
  }
}

// True when the space rule changes none of the part's texts.
bool spacedAlready(const _SchemePart& part) {
  auto blank = [](const char* text) { return text && std::strchr(text, ' ') != nullptr; };
  if (blank(part.complete()) || blank(part.host()) || blank(part.path())) return false;
  const auto* http = dynamic_cast<const _HTTPSchemePart*>(&part);
  return !http || !(blank(http->port()) || blank(http->query()) || blank(http->fragment()));
}

bool hasNoPart(int type) { return type == 0 || type == 26 || type >= 28 || type < 0; }

// "QJTCP" in any case becomes "RTP_TCPVOD"; the caller has checked the name.
String rewriteQjtcp(const String& text) {
  String out("RTP_TCPVOD");
  out += text.subString(5, text.length());
  return out;
}

// The ":" after the scheme name text begins with, or -1 when it has none
// (then the text is relative, or an HTTP address without its scheme).
long schemeColon(const String& text) { return urlSchemeColon(text.data(), text.length()); }

bool followedBySlashes(const String& text, long colon) {
  return colon + 2 < text.length() && text.charAt(colon + 1) == '/' && text.charAt(colon + 2) == '/';
}

// Settings whose values are secrets (the two passwords and the pincode)
// never stand behind an address.
bool isSecretRow(int row) { return row == 9 || row == 10 || row == 26; }

// The value of the setting whose key is exactly `key`, as the settings
// store's look-up by name finds it; empty for an unknown, inexact or secret
// key and for settings without text.
std::string settingValue(const std::string& key) {
  if (key.empty() || key.find('\0') != std::string::npos) return std::string();
  int row = -1;
  for (int r = 0; r < kSetupRowCount; ++r) {
    if (strncmp(g_szSetupKeyName[r], key.c_str(), key.size()) == 0) {
      row = r;
      break;
    }
  }
  // The store matches by prefix; only the row whose key is the whole text
  // counts here, so "epg" does not reach "epgurl".
  if (row < 0 || key != g_szSetupKeyName[row] || isSecretRow(row)) return std::string();
  char value[128] = {0};
  if (!zelSetup_GetItem_ByString(key.c_str(), static_cast<int>(key.size()), value, 127))
    return std::string();
  value[127] = '\0';
  return value;
}

}  // namespace

_URL::_URL(String text) { parse(text); }

_URL::_URL(String base, String target) { parse(base, target); }

_URL::_URL(const _URL& other) { copy(other); }

_URL& _URL::operator=(const _URL& other) {
  if (this == &other) return *this;
  reset();
  copy(other);
  return *this;
}

void _URL::reset() {
  m_pPart.reset();
  m_nType = URL_TYPE_UNKNOWN;
}

_URL& _URL::operator=(String text) {
  reset();
  parse(text);
  return *this;
}

void _URL::setHref(const char* text) {
  reset();
  parse(String(text));
}

void _URL::setHref(String base, String target) {
  reset();
  parse(base, target);
}

void _URL::setHrefFromSettings(const String& text) {
  reset();
  if (text.isEmpty()) return;
  long colon = text.indexOf(':');
  if (colon < 0 || !text.subString(0, colon).equalsIgnoreCase(String("flash_env"))) {
    parse(text);
    return;
  }
  long keyStart = followedBySlashes(text, colon) ? colon + 3 : colon + 1;
  String key = text.subString(keyStart, text.length());
  std::string value = settingValue(key.data() ? std::string(key.data(), key.length()) : std::string());
  classifyAndDispatch(String(value.c_str()));
}

int _URL::typeCheck(String name) {
  if (name.isEmpty()) return URL_TYPE_UNKNOWN;
  // Compared in place: every address parsed goes through here.
  const long n = name.length();
  for (const auto& row : kTypeTable)
    if (static_cast<long>(strlen(row.name)) == n && name.nequalsIgnoreCase(row.name, n)) return row.type;
  return URL_TYPE_UNKNOWN;
}

int _URL::fnGetSchemeType(String text) {
  long colon = schemeColon(text);
  if (colon < 0) {
    m_nType = URL_TYPE_HTTP;
  } else if (colon > 1 && followedBySlashes(text, colon)) {
    int type = typeCheck(text.subString(0, colon));
    m_nType = type == URL_TYPE_UNKNOWN ? URL_TYPE_OTHER : type;
  } else {
    m_nType = typeCheck(text.subString(0, colon));
  }
  return m_nType;
}

void _URL::parserDispatch(String text) {
  if (hasNoPart(m_nType)) return;
  if (isHttpLike(m_nType))
    m_pPart = std::make_unique<_HTTPSchemePart>(static_cast<uint8_t>(m_nType));
  else if (m_nType == URL_TYPE_FILE)
    m_pPart = std::make_unique<_FILESchemePart>();
  else
    m_pPart = std::make_unique<_SchemePart>();
  m_pPart->parse(text);
  // A port that does not fit makes the address invalid rather than a
  // connection to some other port.
  if (auto* http = dynamic_cast<_HTTPSchemePart*>(m_pPart.get()); http && http->portNumber() == 0) reset();
}

void _URL::classifyAndDispatch(const String& text) {
  if (fnGetSchemeType(text) == URL_TYPE_QJTCP) {
    m_nType = URL_TYPE_RTP_TCPVOD;
    parserDispatch(rewriteQjtcp(text));
  } else {
    parserDispatch(text);
  }
}

void _URL::parseBase(const String& base) {
  if (base.isEmpty()) return;
  m_pPart.reset();
  const bool qjtcp = fnGetSchemeType(base) == URL_TYPE_QJTCP;
  if (qjtcp) m_nType = URL_TYPE_RTP_TCPVOD;
  const String text = qjtcp ? rewriteQjtcp(base) : base;
  if (!isHttpLike(m_nType)) {
    parserDispatch(text);
    return;
  }
  auto part = std::make_unique<_HTTPSchemePart>(static_cast<uint8_t>(m_nType));
  part->parseFields(text);
  const bool portFits = part->portNumber() != 0;
  m_pPart = std::move(part);
  if (!portFits) reset();
}

void _URL::parse(const String& text) {
  if (text.isEmpty()) return;
  // A part parsed before is replaced, never leaked.
  m_pPart.reset();
  classifyAndDispatch(text);
}

void _URL::parse(const String& base, const String& target) {
  reset();

  // 1. Absolute or relative target.
  long colon = schemeColon(target);
  bool absolute = false;
  if (colon >= 2) {
    int type = typeCheck(target.subString(0, colon));
    if (followedBySlashes(target, colon)) {
      m_nType = type == URL_TYPE_UNKNOWN ? URL_TYPE_OTHER : type;
      absolute = true;
    } else {
      m_nType = type;
      absolute = type != URL_TYPE_UNKNOWN;
    }
  }
  if (absolute) {
    if (m_nType == URL_TYPE_QJTCP) {
      m_nType = URL_TYPE_RTP_TCPVOD;
      parserDispatch(rewriteQjtcp(target));
    } else {
      parserDispatch(target);
    }
    return;
  }

  // 2. Relative: start from the base.
  m_nType = URL_TYPE_UNKNOWN;
  parseBase(base);
  if (!m_pPart) {
    // Nothing to resolve against: the result holds nothing.
    reset();
    return;
  }
  bool httpLike = m_nType == URL_TYPE_HTTP || m_nType == URL_TYPE_HTTPS;
  _HTTPSchemePart* http = httpLike ? static_cast<_HTTPSchemePart*>(m_pPart.get()) : nullptr;
  if (http) http->clearQueryAndFragment();
  std::string path = m_pPart->path() ? m_pPart->path() : "";

  // 3. Which part of the base path stays, and where the target's own text
  //    starts.
  const char* t = target.data() ? target.data() : "";
  long tlen = target.length();
  long p = 0;
  // A "/" anywhere in the target counts, also in its query or fragment: a
  // fragment with one ("#x/y") keeps only the base path's folder ("/a/" of
  // "/a/b"), as a query always does; a fragment without one keeps the
  // whole base path.
  bool hasSlash = memchr(t, '/', static_cast<size_t>(tlen)) != nullptr;
  if (!hasSlash) {
    if (tlen == 0 || t[0] != '#') {
      size_t cut = path.rfind('/');
      path = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    }
  } else if (t[0] == '/') {
    path.clear();
  } else {
    long k = static_cast<long>(path.rfind('/'));  // -1 when there is none
    bool stuck = false;
    while (p < tlen) {
      if (p + 2 < tlen && t[p] == '.' && t[p + 1] == '.' && t[p + 2] == '/') {
        p += 3;
        if (k != 0) {
          size_t up = k > 0 ? path.rfind('/', static_cast<size_t>(k - 1)) : std::string::npos;
          if (up == std::string::npos) {
            stuck = true;
            break;
          }
          k = static_cast<long>(up);
        }
      } else if (p + 1 < tlen && t[p] == '.' && t[p + 1] == '/') {
        p += 2;
      } else if (t[p] == '.') {
        stuck = true;
        break;
      } else {
        break;
      }
    }
    if (stuck) {
      // A dot segment that cannot be followed ends at the root; the complete
      // text is rebuilt so that it never disagrees with the path.
      m_pPart->replacePath("/", nullptr, 0);
      m_pPart->setCompleteURL();
      return;
    }
    path = k >= 0 ? path.substr(0, static_cast<size_t>(k) + 1) : std::string();
  }

  // 4. The target's text, with its query or fragment for HTTP addresses.
  long stop = tlen;
  if (http) {
    for (long i = p; i < tlen; ++i) {
      if (t[i] == '?') {
        http->setQuery(t + i + 1, tlen - i - 1);
        stop = i;
        break;
      }
      if (t[i] == '#') {
        http->setFragment(t + i + 1, tlen - i - 1);
        stop = i;
        break;
      }
    }
  }
  // The target's text (up to 1 MiB) is copied once, into the new path.
  m_pPart->replacePath(path, t + p, stop - p);
  m_pPart->setCompleteURL();
}

void _URL::copy(const _URL& other) {
  if (!other.m_pPart || hasNoPart(other.m_nType)) return;
  m_nType = other.m_nType;
  const _SchemePart& from = *other.m_pPart;
  if (isHttpLike(m_nType)) {
    auto part = std::make_unique<_HTTPSchemePart>(static_cast<uint8_t>(m_nType));
    if (auto* http = dynamic_cast<const _HTTPSchemePart*>(&from))
      *part = *http;
    else
      static_cast<_SchemePart&>(*part) = from;
    m_pPart = std::move(part);
  } else if (m_nType == URL_TYPE_FILE) {
    auto part = std::make_unique<_FILESchemePart>();
    static_cast<_SchemePart&>(*part) = from;
    m_pPart = std::move(part);
  } else {
    m_pPart = std::make_unique<_SchemePart>();
    *m_pPart = from;
  }
}

void _URL::take(_URL&& other) {
  if (!other.m_pPart || hasNoPart(other.m_nType) || !spacedAlready(*other.m_pPart)) {
    copy(other);
    return;
  }
  m_nType = other.m_nType;
  m_pPart = std::move(other.m_pPart);
  other.reset();
}

int _URL::operator==(_URL const& other) const {
  if (m_nType != other.m_nType || m_nType >= URL_TYPE_UNKNOWN) return 0;
  if (!m_pPart || !other.m_pPart) return 0;
  if (m_nType == URL_TYPE_HTTP || m_nType == URL_TYPE_HTTPS) {
    auto* a = dynamic_cast<const _HTTPSchemePart*>(m_pPart.get());
    auto* b = dynamic_cast<const _HTTPSchemePart*>(other.m_pPart.get());
    return a && b ? (*a == *b) : 0;
  }
  if (m_nType == URL_TYPE_FILE) {
    auto* a = dynamic_cast<const _FILESchemePart*>(m_pPart.get());
    auto* b = dynamic_cast<const _FILESchemePart*>(other.m_pPart.get());
    return a && b ? (*a == *b) : 0;
  }
  return 0;
}

_HTTPSchemePart* _URL::getHTTPPart() const {
  return isHttpLike(m_nType) ? dynamic_cast<_HTTPSchemePart*>(m_pPart.get()) : nullptr;
}

_FILESchemePart* _URL::getFILEPart() const {
  return m_nType == URL_TYPE_FILE ? dynamic_cast<_FILESchemePart*>(m_pPart.get()) : nullptr;
}

String _URL::getHref() const { return m_pPart ? m_pPart->getCompleteURL() : String(); }
