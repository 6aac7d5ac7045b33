/*
 * Reads the attribute text of head tags into plain fields, without a tag object behind it. The
 * parsers share one pattern: a callback compares the attribute's name, reads the value of a known
 * one and returns false for the rest. Only the link does further work, resolving its address once
 * the walk is over.
 */
#include "layout/elements/HeadElements.h"

#include <memory>

#include "layout/tree/AttributeWalk.h"
#include "webbase/markup/HTMLCDATA.h"
#include "webbase/markup/HTMLCharSet.h"

namespace {

// Compares without regard to case, so the spelling of the names below does not matter.
bool is(const String& name, const char* known) { return name.equalsIgnoreCase(String(known)); }

}  // namespace

void _TagMeta::parseAttribute(const String& text) {
  walkAttributeText(text, [&](const String& name, long& end, const String& attr) {
    if (is(name, "HTTP-EQUIV")) {
      // The mere presence of HTTP-EQUIV sets the kind, whatever its value.
      m_nKind = 2;
      _HTMLAttr::parseString(end, attr, m_strHttpEquiv);
    } else if (is(name, "CONTENT")) {
      _HTMLAttr::parseString(end, attr, m_strContent);
    } else if (is(name, "CHARSET")) {
      String value;
      _HTMLAttr::parseString(end, attr, value);
      m_nCharset = _HTMLCharSet::getCharsetID(value.data(), value.length());
    } else {
      // MOUSE-CURSOR, REMOTE-CONTROL and DRAWFOCUS among them.
      return false;
    }
    return true;
  });
}

bool _TagLink::isStyleSheet() const {
  // Either test is enough, and each compares the whole value: a rel of several words does not
  // match by rel.
  return m_strType.equalsIgnoreCase(String("text/css")) || m_strRel.equalsIgnoreCase(String("StyleSheet"));
}

void _TagLink::parseAttribute(const String& text, const String& base) {
  String href;
  walkAttributeText(text, [&](const String& name, long& end, const String& attr) {
    if (is(name, "href")) {
      m_fHasHref = 1;
      _HTMLAttr::parseString(end, attr, href);
    } else if (is(name, "type")) {
      _HTMLAttr::parseString(end, attr, m_strType);
    } else if (is(name, "rel")) {
      _HTMLAttr::parseString(end, attr, m_strRel);
    } else if (is(name, "title")) {
      _HTMLAttr::parseString(end, attr, m_strTitle);
    } else if (is(name, "media")) {
      _HTMLAttr::parseString(end, attr, m_strMedia);
    } else {
      return false;
    }
    return true;
  });
  // Waits until the walk is done, because rel or type may stand after href. For other links
  // m_strHref and m_url stay empty although m_fHasHref may be 1.
  if (!m_fHasHref || href.isEmpty() || !isStyleSheet()) return;
  // The decoded text is an array owned here and freed on return; without one the link keeps an
  // empty m_strHref.
  std::unique_ptr<char[]> resolved(_HTMLCDATA::create(href.data(), href.length(), false));
  if (!resolved) return;
  m_strHref = String(resolved.get());
  m_url.setHref(base, m_strHref);
}

void _TagScript::parseAttribute(const String& text) {
  walkAttributeText(text, [&](const String& name, long& end, const String& attr) {
    // Picks the target field first, so that a single read serves the three attributes.
    String* field = is(name, "src") ? &m_strSrc : is(name, "type") ? &m_strType
                                               : is(name, "language") ? &m_strLanguage : nullptr;
    if (!field) return false;
    _HTMLAttr::parseString(end, attr, *field);
    return true;
  });
}

void _TagStyle::parseAttribute(const String& text) {
  walkAttributeText(text, [&](const String& name, long& end, const String& attr) {
    if (is(name, "type")) {
      _HTMLAttr::parseString(end, attr, m_strType);
    } else if (is(name, "media")) {
      _HTMLAttr::parseString(end, attr, m_strMedia);
    } else {
      return false;
    }
    return true;
  });
}

void _TagBase::parseAttribute(const String& text) {
  walkAttributeText(text, [&](const String& name, long& end, const String& attr) {
    if (is(name, "href")) {
      // The flag tells an empty href from a missing one, which the string alone cannot do.
      m_fHasHref = 1;
      _HTMLAttr::parseString(end, attr, m_strHref);
    } else if (is(name, "target")) {
      m_fHasTarget = 1;
      _HTMLAttr::parseString(end, attr, m_strTarget);
    } else {
      return false;
    }
    return true;
  });
}
