// The head elements as the tree builder meets them: small records of a META,
// LINK, SCRIPT, STYLE or BASE start tag, read from its attribute text, acted on by
// the document and deleted. They take no part in layout.
#pragma once

#include <cstdint>

#include "webbase/text/ObList.h"
#include "webbase/text/String.h"
#include "webbase/url/URL.h"

class _TagMeta : public _Object {
 public:
  void parseAttribute(const String& text);

  String m_strHttpEquiv;
  String m_strContent;
  long m_nKind = 0;     // 2 when HTTP-EQUIV was given
  long m_nCharset = 0;  // eumCharsetType of CHARSET; 0 when absent or unknown
};

class _TagLink : public _Object {
 public:
  // base resolves the href of a style-sheet link.
  void parseAttribute(const String& text, const String& base);
  // A style-sheet link: type "text/css" or rel "StyleSheet" (any case).
  bool isStyleSheet() const;

  _URL m_url;  // only for a style-sheet link with an href
  uint8_t m_fHasHref = 0;
  String m_strHref;  // as written, character references decoded
  String m_strType;
  String m_strRel;
  String m_strTitle;
  String m_strMedia;
};

class _TagScript : public _Object {
 public:
  void parseAttribute(const String& text);

  String m_strSrc;
  String m_strType;
  String m_strLanguage;
};

class _TagStyle : public _Object {
 public:
  void parseAttribute(const String& text);

  String m_strType;
  String m_strMedia;
};

class _TagBase : public _Object {
 public:
  void parseAttribute(const String& text);

  // As written; each only when given.
  String m_strHref;
  String m_strTarget;
  uint8_t m_fHasHref = 0;
  uint8_t m_fHasTarget = 0;
};
