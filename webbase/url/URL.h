// `_URL`: the parsed form of every address the box fetches or plays. The type
// id says what kind of address it is (the scheme table below); the part holds
// the parsed text, and is null for an address that cannot be classified.
//
// Scheme type ids: "HTTPS" 10, "HTTP" 1, "FILE" 8, "JAVASCRIPT" 11, "RTSP" 15,
// "RTP" 16, "RTPVOD" 22, "RTP_TCP" 23, "RTP_TCPVOD" 24, "IGMP" 18, "UDP" 27,
// "QJTCP" 28 (rewritten to "RTP_TCPVOD", 24), "MMS" 17; 25 an unknown name
// followed by "://"; 26 no or an unknown scheme; 0 none.
//
// Setting addresses ("flash_env:" and a setting's key) are honoured only by
// setHrefFromSettings, which is for addresses from the settings and the
// box's own pages. The plain parse, which every fetched document goes
// through, never reads a setting.
#pragma once

#include <cstdint>
#include <memory>

#include "webbase/url/SchemePart.h"
#include "webbase/text/String.h"

enum {
  URL_TYPE_NONE = 0,
  URL_TYPE_HTTP = 1,
  URL_TYPE_FILE = 8,
  URL_TYPE_HTTPS = 10,
  URL_TYPE_JAVASCRIPT = 11,
  URL_TYPE_RTSP = 15,
  URL_TYPE_RTP = 16,
  URL_TYPE_MMS = 17,
  URL_TYPE_IGMP = 18,
  URL_TYPE_RTPVOD = 22,
  URL_TYPE_RTP_TCP = 23,
  URL_TYPE_RTP_TCPVOD = 24,
  URL_TYPE_OTHER = 25,
  URL_TYPE_UNKNOWN = 26,
  URL_TYPE_UDP = 27,
  URL_TYPE_QJTCP = 28,
};

class _URL {
 public:
  _URL() = default;
  explicit _URL(String text);
  // Resolves target against base.
  _URL(String base, String target);
  _URL(const _URL& other);
  _URL& operator=(const _URL& other);
  virtual ~_URL() = default;

  // Each drops what was parsed before and parses anew.
  _URL& operator=(String text);
  void setHref(const char* text);
  void setHref(String base, String target);
  // For addresses from the settings and the box's own pages only: like
  // operator=(String), and "flash_env:key" stands for the URL kept in the
  // setting of exactly that key (the secret settings are refused and give
  // the empty address).
  void setHrefFromSettings(const String& text);

  // Takes other's type and a copy of its part (space rule); nothing changes
  // when other has no part.
  void copy(const _URL& other);
  // The same, taking other's part as it is when the space rule would change
  // none of its texts (an address of 1 MiB is then not copied); other is
  // left without a part.
  void take(_URL&& other);
  int operator==(_URL const& other) const;

  void parse(const String& text);
  void parse(const String& base, const String& target);
  int fnGetSchemeType(String text);
  static int typeCheck(String name);
  void parserDispatch(String text);

  int getType() const { return m_nType; }
  _SchemePart* getPart() const { return m_pPart.get(); }
  // The part as an HTTP-like or file part, null when it is not one.
  _HTTPSchemePart* getHTTPPart() const;
  _FILESchemePart* getFILEPart() const;
  // The complete text, or the empty text.
  String getHref() const;

 private:
  void reset();
  // Steps 3 and 4 of the plain parse: classify, rewrite QJTCP, dispatch.
  void classifyAndDispatch(const String& text);
  // The base of a resolution: like the plain parse, but an HTTP-like base
  // keeps no complete text, which the resolution builds at its end.
  void parseBase(const String& base);

  std::unique_ptr<_SchemePart> m_pPart;
  int32_t m_nType = URL_TYPE_UNKNOWN;
};
