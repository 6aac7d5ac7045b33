/*
 * Fills channel-list records from attribute text. Each reader gives readAttributes a callback that
 * compares the name and lets a small helper parse the value into a field; the helper also moves
 * the scan position on. URL values go through resolveDocumentURL, which puts in the document's
 * host for "@", resolves against a base and then applies refuseUnlessAllowed. Base addresses kept
 * as plain strings get only the "@" step and are not resolved here.
 */
#include "signage/documents/ChannelAttributes.h"

#include <cstring>

#include "signage/documents/MediaMirror.h"
#include "webbase/markup/HTMLAttr.h"
#include "webbase/markup/HTMLColor.h"

namespace {

// An attribute name where it stands in the attribute text.
struct Name {
  const char* text;
  long length;
};

// Walks the attribute names of text; onName(name, end) reads a value from
// end on and moves end past it. A name nobody knows is passed over, and the
// scan goes on one character after it.
template <typename OnName>
void readAttributes(const String& text, OnName onName) {
  if (text.isEmpty()) return;
  long pos = 0;
  while (pos < text.length()) {
    long end = pos;
    if (!_HTMLAttr::getLToken(pos, end, text)) return;
    // The Name points into text instead of copying it, so it is valid only while text stays
    // unchanged. The callback receives end by reference: whatever it parses is skipped by the
    // scan, and a callback that ignores the name leaves end just behind it.
    onName(Name{text.data() + pos, end - pos}, end);
    // Steps over the character the name or value stopped at. Even if end still equals pos, the
    // scan moves on by one and cannot stall there.
    pos = end + 1;
  }
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// ASCII letters compared ignoring case.
bool is(const char* text, long length, const char* known) {
  long i = 0;
  for (; i < length && known[i]; ++i)
    if (upperAscii(text[i]) != upperAscii(known[i])) return false;
  // Both texts must run out together, so "src" matches neither "sr" nor "srcs".
  return i == length && known[i] == '\0';
}
bool is(const Name& name, const char* known) { return is(name.text, name.length, known); }
// Replaces a null data pointer by "", so an empty word compares like any other and matches no
// known word.
bool is(const String& word, const char* known) { return is(word.data() ? word.data() : "", word.length(), known); }

// The parser works on a long while the record fields have 32 bits, hence the detour. The long
// starts with the field's present value, so a field the parser does not store to keeps its
// default.
void readNumber(long& end, const String& text, int32_t& field) {
  long value = field;
  _HTMLAttr::parseNumber(end, text, value);
  field = static_cast<int32_t>(value);
}

String readText(long& end, const String& text) {
  String out;
  _HTMLAttr::parseString(end, text, out);
  return out;
}

String readURLText(long& end, const String& text) {
  String out;
  _HTMLAttr::parseURLString(end, text, out);
  return out;
}

// The parser fills one array in the order left, top, right, bottom. Starting it from the present
// sides keeps each side that the parser does not write.
void readRect(long& end, const String& text, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
  long rect[4] = {left, top, right, bottom};
  _HTMLAttr::parseCoordFormat(end, text, rect);
  left = static_cast<int32_t>(rect[0]);
  top = static_cast<int32_t>(rect[1]);
  right = static_cast<int32_t>(rect[2]);
  bottom = static_cast<int32_t>(rect[3]);
}

void readTimeRange(long& end, const String& text, int32_t& from, int32_t& to) {
  long f = from, t = to;
  _HTMLAttr::parseTimeFormat(end, text, f, t);
  from = static_cast<int32_t>(f);
  to = static_cast<int32_t>(t);
}

// "16x9" 1, "4x3" 2; any other word leaves the field.
void readAspect(long& end, const String& text, int32_t& field) {
  // The word is read before it is compared, so end moves on even when the word is not one of the
  // two.
  const String word = readText(end, text);
  if (is(word, "16x9"))
    field = 1;
  else if (is(word, "4x3"))
    field = 2;
}

void readDocumentURL(long& end, const String& text, _URL& out, _URL* url) {
  resolveDocumentURL(out, documentBase(url), readURLText(end, text), url);
}

}  // namespace

String documentBase(const _URL* url) {
  return url && url->getPart() ? url->getPart()->getCompleteURL() : String();
}

void transXMLAttribute_URL(String& text, _URL* url) {
  // With host "srv", "//@/clips" has its "@" at 2: "//" is kept, "srv" is added and the text from
  // 3 on follows, giving "//srv/clips". Later "@" signs stay as they are.
  const long at = text.indexOf('@');
  if (at < 0 || !url || !url->getPart()) return;
  const char* host = url->getPart()->host();
  if (!host || !*host) return;
  String out = text.subString(0, at);
  out += String(host);
  out += text.subString(at + 1, text.length());
  text = out;
}

// target is taken by value, so replacing its "@" leaves the caller's text alone. The order
// matters: the host must be in place before the address is resolved, and refuseUnlessAllowed needs
// the finished out together with the replaced target.
void resolveDocumentURL(_URL& out, const String& base, String target, _URL* url) {
  transXMLAttribute_URL(target, url);
  out.setHref(base, target);
  refuseUnlessAllowed(out, target);
}

void parseXMLAttribute_MARQUEE(_RSSChannelPLAYLIST_MARQUEE* m, String& text, _URL* url) {
  readAttributes(text, [&](const Name& name, long& end) {
    if (is(name, "color")) {
      const String value = readText(end, text);
      m->m_nColor = static_cast<uint32_t>(_HTMLCOLOR::colorString2Value(value.data() ? value.data() : "",
                                                                        value.length()));
    } else if (is(name, "coord")) {
      readRect(end, text, m->m_nLeft, m->m_nTop, m->m_nRight, m->m_nBottom);
    } else if (is(name, "DIRECTION")) {
      static const char* const kWords[] = {"left", "right", "down", "up"};
      const String word = readText(end, text);
      // The stored direction is the word's index plus one: "down" stands at index 2 and gives 3.
      // An unknown word matches nothing and leaves the direction the record was constructed with.
      for (int i = 0; i < 4; ++i)
        if (is(word, kWords[i])) m->m_nDirection = i + 1;
    } else if (is(name, "SCROLLAMOUNT")) {
      readNumber(end, text, m->m_nScrollAmount);
    } else if (is(name, "SCROLLDELAY")) {
      readNumber(end, text, m->m_nScrollDelay);
      // Ten is the smallest delay kept: 5, 0 and negative numbers all become 10. The test runs
      // only when the attribute is present, so it never touches the default.
      if (m->m_nScrollDelay <= 10) m->m_nScrollDelay = 10;
    } else if (is(name, "src")) {
      readDocumentURL(end, text, m->m_urlSrc, url);
    } else if (is(name, "fontsize")) {
      readNumber(end, text, m->m_nFontSize);
    } else if (is(name, "interval")) {
      readNumber(end, text, m->m_nInterval);
    }
  });
}

// The charset value is read inside the last condition, after its name has matched. A charset other
// than "utf-8" is therefore consumed too, but leaves m_bUTF8 as it was.
void parseXMLAttribute_IPTV_MSG(_RSSChannelIPTV_MSG* msg, String& text, _URL* url) {
  readAttributes(text, [&](const Name& name, long& end) {
    if (is(name, "src"))
      readDocumentURL(end, text, msg->m_urlSrc, url);
    else if (is(name, "interval"))
      readNumber(end, text, msg->m_nInterval);
    else if (is(name, "charset") && is(readText(end, text), "utf-8"))
      msg->m_bUTF8 = 1;
  });
}

// The caller's array already holds longs, so the parser writes into it directly, without the
// copying readRect does.
void parseXMLAttribute_PLAYLIST_Coord(long* rect, String& text) {
  readAttributes(text, [&](const Name& name, long& end) {
    if (is(name, "coord")) _HTMLAttr::parseCoordFormat(end, text, rect);
  });
}

void parseXMLAttribute_PLAYLIST_IMGLIST(_RSSChannelPLAYLIST_IMGLIST* f, String& text) {
  readAttributes(text, [&](const Name& name, long& end) {
    if (is(name, "coord"))
      readRect(end, text, f->m_nLeft, f->m_nTop, f->m_nRight, f->m_nBottom);
    else if (is(name, "time"))
      readNumber(end, text, f->m_nTime);
  });
}

// Both attributes write m_nTo. "delay" leaves m_nFrom alone, so a picture with only a delay keeps
// -1 there and counts as untimed, while "time" hands both ends to the parser. When both appear,
// the later one in the text has the last word on m_nTo.
void parseXMLAttribute_PLAYLIST_VIDEO_IMG(_RSSChannelPLAYLIST_VIDEOIMG* e, String& text) {
  readAttributes(text, [&](const Name& name, long& end) {
    if (is(name, "delay"))
      readNumber(end, text, e->m_nTo);
    else if (is(name, "time"))
      readTimeRange(end, text, e->m_nFrom, e->m_nTo);
  });
}

void parseXMLAttribute_PLAYLIST_VIDEO(_RSSChannelPLAYLIST_VIDEOIMG* e, String& text) {
  readAttributes(text, [&](const Name& name, long& end) {
    if (is(name, "time")) readTimeRange(end, text, e->m_nFrom, e->m_nTo);
  });
}

// The picture and the link target have separate bases, which the caller supplies; url serves only
// for the "@" host.
void parseXMLAttribute_VODUI_IMG(_RSSChannelVODUI_IMG* icon, String& text, const String& srcBase, const String& hrefBase,
                                 _URL* url) {
  readAttributes(text, [&](const Name& name, long& end) {
    if (is(name, "src"))
      resolveDocumentURL(icon->m_urlSrc, srcBase, readURLText(end, text), url);
    else if (is(name, "href"))
      resolveDocumentURL(icon->m_urlHref, hrefBase, readText(end, text), url);
  });
}

void parseXMLAttribute_ROW(_RSSChannelVODUI_ROW* row, String& text, _URL* url) {
  readAttributes(text, [&](const Name& name, long& end) {
    if (is(name, "title")) {
      row->m_strTitle = readText(end, text);
    } else if (is(name, "hrefbase")) {
      // Stored as text because it is a base for other addresses, not a complete one; only its "@"
      // is replaced here.
      row->m_strHrefBase = readText(end, text);
      transXMLAttribute_URL(row->m_strHrefBase, url);
    }
  });
}

void parseXMLAttribute_PLAYLIST(_RSSChannelPLAYLIST* p, String& text, _URL* url) {
  readAttributes(text, [&](const Name& name, long& end) {
    if (is(name, "imgurl")) {
      p->m_strImgUrl = readText(end, text);
      transXMLAttribute_URL(p->m_strImgUrl, url);
    } else if (is(name, "videourl")) {
      p->m_strVideoUrl = readText(end, text);
      transXMLAttribute_URL(p->m_strVideoUrl, url);
    }
  });
}

void parseXMLAttribute_VOD(_RSSChannelVODUI* vod, String& text, _URL* url) {
  readAttributes(text, [&](const Name& name, long& end) {
    if (is(name, "baseurl")) {
      vod->m_strBaseUrl = readText(end, text);
      transXMLAttribute_URL(vod->m_strBaseUrl, url);
    } else if (is(name, "hrefbase")) {
      vod->m_strHrefBase = readText(end, text);
      transXMLAttribute_URL(vod->m_strHrefBase, url);
    }
  });
}

void parseXMLAttribute_VIDEOSETTING(_RSSChannelVIDEOSETTING* s, String& text) {
  readAttributes(text, [&](const Name& name, long& end) {
    if (is(name, "aspectratio"))
      readAspect(end, text, s->m_nAspectRatio);
    else if (is(name, "bitrate"))
      readNumber(end, text, s->m_nBitrate);
    else if (is(name, "disk_buffering"))
      readNumber(end, text, s->m_nDiskBuffering);
  });
}

void parseXMLAttribute_LOGO(_RSSChannelLOGO_IMG* logo, String& text, _URL* url) {
  readAttributes(text, [&](const Name& name, long& end) {
    if (is(name, "src"))
      readDocumentURL(end, text, logo->m_urlSrc, url);
    else if (is(name, "x"))
      readNumber(end, text, logo->m_nX);
    else if (is(name, "y"))
      readNumber(end, text, logo->m_nY);
  });
}

void parseXMLAttribute_BUFFERING_OSD(_RSSChanne_BUFFERING_OSD* n, String& text, _URL* url) {
  readAttributes(text, [&](const Name& name, long& end) {
    if (is(name, "src")) {
      auto* src = new _URL();
      // The new URL is complete before it takes the old one's place. The record owns it from then
      // on and deletes it in its destructor.
      resolveDocumentURL(*src, documentBase(url), readText(end, text), url);
      delete n->m_pUrlSrc;  // a second src replaces the first
      n->m_pUrlSrc = src;
    } else if (is(name, "alt")) {
      n->m_strAlt = readText(end, text);
    } else if (is(name, "fontsize")) {
      readNumber(end, text, n->m_nFontSize);
    } else if (is(name, "x")) {
      readNumber(end, text, n->m_nX);
    } else if (is(name, "y")) {
      readNumber(end, text, n->m_nY);
    }
  });
}

void parseXMLAttribute_IPTV_LIVEVIDEO(_RSSChannelVIDEO* video, String& text, int defaultAspect) {
  if (text.isEmpty()) return;
  // Must come before the scan, because readAspect leaves the field alone for an unknown word. With
  // a default of 1, "4x3" ends as 2, while a missing or unknown ratio stays 1.
  video->m_nAspectRatio = defaultAspect;
  readAttributes(text, [&](const Name& name, long& end) {
    if (is(name, "aspectratio")) readAspect(end, text, video->m_nAspectRatio);
  });
}
