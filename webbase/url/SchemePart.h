// The parsed pieces of an address, held by a `_URL`: `_SchemePart` keeps the
// complete text of any address, `_HTTPSchemePart` splits HTTP-like addresses
// (http, https, rtsp, rtp, udp, mms ...) into host, port, path, query and
// fragment, and `_FILESchemePart` keeps a file address as a path.
//
// Every text field is a NUL-terminated copy owned by the part, or null; the
// complete text is a String, which the address's users share uncopied.
// Parsing copies leave out CR and LF bytes; assignment and setHost copy with
// the space rule (trailing blanks dropped, other blanks turned into %20), so
// every copy of a URL that a loader job takes is percent-encoded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "webbase/text/String.h"

class _SchemePart {
 public:
  _SchemePart() = default;
  _SchemePart(const _SchemePart&) = delete;
  virtual ~_SchemePart() = default;

  virtual _SchemePart& operator=(const _SchemePart& other);
  // Plain parts never compare equal.
  virtual int operator==(_SchemePart const& other) const;
  // The complete text, or the empty text.
  virtual String getCompleteURL() const;
  virtual String getHref() const;
  virtual void setHost(const char* host);
  virtual void setPath(const char* path);
  // Keeps the whole text as the complete text.
  virtual void parse(const String& text);
  virtual void setCompleteURL();

  // The fields; null when missing.
  const char* complete() const { return m_strComplete.data(); }
  const char* host() const { return m_szHost.get(); }
  const char* path() const { return m_szPath.get(); }

  // Replaces the path by folder followed by text (parse copy rule for text;
  // folder, a parsed path's start, as it is); used by resolution.
  void replacePath(std::string_view folder, const char* text, long n);

 protected:
  using Text = std::unique_ptr<char[]>;

  String m_strComplete;
  Text m_szHost;
  Text m_szPath;
};

class _HTTPSchemePart : public _SchemePart {
 public:
  // A fresh part for a URL of this type: default port, path "/".
  explicit _HTTPSchemePart(uint8_t schemeType);
  ~_HTTPSchemePart() override = default;

  using _SchemePart::operator=;
  using _SchemePart::operator==;
  void parse(const String& text) override;
  // parse without building the complete text (false for an empty text);
  // for a base that resolution changes before it builds the text once.
  bool parseFields(const String& text);
  void setCompleteURL() override;
  // Copies every text field (not the scheme type) with the space rule.
  _HTTPSchemePart& operator=(const _HTTPSchemePart& other);
  int operator==(_HTTPSchemePart const& other) const;

  const char* port() const { return m_szPort.get(); }
  // The port as a number when it is one from 1 to 65535, else 0: a port
  // that does not fit is never wrapped onto another.
  int portNumber() const;
  const char* query() const { return m_szQuery.get(); }
  const char* fragment() const { return m_szFragment.get(); }
  uint8_t schemeType() const { return m_nSchemeType; }

  // Used by resolution, which keeps only the base's host and port.
  void clearQueryAndFragment();
  void setQuery(const char* text, long n);
  void setFragment(const char* text, long n);

 private:
  Text m_szPort;
  Text m_szQuery;
  Text m_szFragment;
  uint8_t m_nSchemeType;
};

class _FILESchemePart : public _SchemePart {
 public:
  _FILESchemePart() = default;
  ~_FILESchemePart() override = default;

  using _SchemePart::operator=;
  using _SchemePart::operator==;
  void parse(const String& text) override;
  void setCompleteURL() override;
  int operator==(_FILESchemePart const& other) const;
  _FILESchemePart& operator=(const _FILESchemePart& other);
  // The path without its first "/" (file:///mnt/a.htm gives /mnt/a.htm), or
  // the empty text.
  String getPath() const;
  // The file the address names, as a path from the box root: getPath() with
  // its percent escapes decoded ("a%20b" names "a b") and always starting
  // with "/", so that the box root and its folding of "." and ".." apply
  // to every file address (a decoded "/" or ".." never leads out of it).
  // False, with out empty, when there is no path or a decoded NUL would cut
  // the path short.
  bool getFileSystemPath(std::string& out) const;
};

// The position of the ":" that ends the scheme name text begins with, or -1
// when it begins with none. A scheme name is a letter followed by letters,
// digits, "+", "-", "." or "_" (the box's own "RTP_TCP" names), so its ":"
// comes before any "/", "?" or "#": "login?next=http://h/x" has no scheme.
long urlSchemeColon(const char* text, long n);

// The scheme table: name and default port of a type id (null when the type
// has none). Shared by the URL classifier and the parts.
const char* urlSchemeName(int type);
const char* urlSchemeDefaultPort(int type);
