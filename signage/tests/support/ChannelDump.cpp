/*
 * Turns channel records into plain text, so that a test can compare a whole tree as one string.
 * dumpList and dumpPage each create one Dumper, write a header line at depth 0 and set the depth
 * to 1 for the parts below it. The Dumper methods walk the linked lists and append to the shared
 * stream; a method that raises the depth lowers it again before it returns. Images, ports and
 * similar pointers appear only as "set" or "null", because addresses differ between runs.
 * dumpTable needs no nesting and writes its rows without a Dumper.
 */
#include "signage/tests/support/ChannelDump.h"

#include <cstdio>
#include <sstream>

namespace {

// A String without a buffer gives the same empty text as one of length zero. The length is passed
// on, so an embedded NUL does not cut the text.
std::string text(const String& s) { return s.data() ? std::string(s.data(), s.length()) : std::string(); }
// Quotes keep a null pointer apart from an empty string: null prints as null, an empty string as
// "".
std::string cstr(const char* s) { return s ? "\"" + std::string(s) + "\"" : "null"; }

class Dumper {
 public:
  std::ostringstream out;
  int depth = 0;

  // Writes the indent, two blanks per level, and returns the stream. The caller must add the
  // newline itself, and a change of depth takes effect from the next call.
  std::ostream& line() { return out << std::string(depth * 2, ' '); }

  void vod(const _RSSChannelVODUI* v) {
    // The current row is printed twice, from separate fields: "cur" is the stored number, "curpos"
    // the ID of the object found at the stored position. A null position skips getAt and hands
    // getObjID a null object.
    line() << "vod baseurl=\"" << text(v->m_strBaseUrl) << "\" hrefbase=\"" << text(v->m_strHrefBase)
           << "\" rows=" << v->m_listRows.m_nCount << " visible=" << v->m_nVisibleRows << " cur=" << v->m_nCurRow
           << " curpos=" << v->m_listRows.getObjID(v->m_posCurRow ? v->m_listRows.getAt(v->m_posCurRow) : nullptr)
           << " maxtitle=" << v->m_nMaxTitleWidth << " text=" << cstr(v->m_pszText) << "\n";
    ++depth;
    // Nodes hold untyped object pointers, so the cast is right only while this list contains
    // nothing but rows.
    for (const _ListNode* r = v->m_listRows.m_pFirst; r; r = r->m_pNext) row(static_cast<const _RSSChannelVODUI_ROW*>(r->m_pObject));
    --depth;
  }

  void row(const _RSSChannelVODUI_ROW* r) {
    line() << "row title=\"" << text(r->m_strTitle) << "\" hrefbase=\"" << text(r->m_strHrefBase)
           << "\" icons=" << r->m_listIcons.m_nCount << " visible=" << r->m_nVisibleIcons << " cur=" << r->m_nCurIcon
           << " curpos=" << r->m_listIcons.getObjID(r->m_posCurIcon ? r->m_listIcons.getAt(r->m_posCurIcon) : nullptr)
           << " titlewidth=" << r->m_nTitleWidth << " port=" << (r->m_pTitlePort ? "set" : "null") << "\n";
    ++depth;
    for (const _ListNode* n = r->m_listIcons.m_pFirst; n; n = n->m_pNext) {
      const auto* i = static_cast<const _RSSChannelVODUI_IMG*>(n->m_pObject);
      line() << "icon [" << i->m_nRow << "," << i->m_nColumn << "] title=\"" << text(i->m_strTitle) << "\"\n";
      ++depth;
      // Source and target get lines of their own, one level below the icon, so a mismatch in a
      // golden text points at a single URL.
      line() << "src " << urlText(i->m_urlSrc) << "\n";
      line() << "href " << urlText(i->m_urlHref) << "\n";
      line() << "image=" << (i->m_pImage ? "set" : "null") << " imageport=" << (i->m_pImagePort ? "set" : "null")
             << " titleport=" << (i->m_pTitlePort ? "set" : "null") << "\n";
      --depth;
    }
    --depth;
  }

  void logo(const _RSSChannelLOGO_IMG* l) {
    if (!l) {
      line() << "logo null\n";
      return;
    }
    line() << "logo x=" << l->m_nX << " y=" << l->m_nY << " image=" << (l->m_pImage ? "set" : "null") << " src "
           << urlText(l->m_urlSrc) << "\n";
  }

  // Null can arrive only from dumpPage, whose page holds a pointer; dumpList passes the address of
  // a member.
  void setting(const _RSSChannelVIDEOSETTING* s) {
    if (!s) {
      line() << "videosetting null\n";
      return;
    }
    line() << "videosetting aspect=" << s->m_nAspectRatio << " bitrate=" << s->m_nBitrate
           << " disk_buffering=" << s->m_nDiskBuffering << "\n";
    ++depth;
    // Two levels can be absent here: without the OSD record the line is "buffering null", while a
    // record without a URL object ends in "src null".
    if (const _RSSChanne_BUFFERING_OSD* b = s->m_pBufferingOsd)
      line() << "buffering alt=\"" << text(b->m_strAlt) << "\" fontsize=" << b->m_nFontSize << " x=" << b->m_nX
             << " y=" << b->m_nY << " src " << (b->m_pUrlSrc ? urlText(*b->m_pUrlSrc) : std::string("null")) << "\n";
    else
      line() << "buffering null\n";
    --depth;
  }

  void marquee(int index, const _RSSChannelPLAYLIST_MARQUEE* m) {
    if (!m) {
      line() << "marquee " << index << " null\n";
      return;
    }
    // Ten characters and the NUL fit easily. The fixed width keeps leading zeros, so 0xFF00 prints
    // as 0x0000FF00.
    char color[16];
    snprintf(color, sizeof color, "0x%08X", m->m_nColor);
    line() << "marquee " << index << " color=" << color << " coord=" << m->m_nLeft << "," << m->m_nTop << ","
           << m->m_nRight << "," << m->m_nBottom << " direction=" << m->m_nDirection << " amount=" << m->m_nScrollAmount
           << " delay=" << m->m_nScrollDelay << " fontsize=" << m->m_nFontSize << " interval=" << m->m_nInterval
           << " src " << urlText(m->m_urlSrc) << "\n";
  }

  void iptv(const _RSSChannelIPTV* t) {
    const _RSSChannelVIDEO& v = t->m_Video;
    line() << "iptv stream=" << v.m_nStreamType << " ip=" << cstr(v.m_pszIP) << " host=" << cstr(v.m_pszHost)
           << " port=" << v.m_nPort << " path=" << cstr(v.m_pszPath) << " aspect=" << v.m_nAspectRatio << "\n";
    ++depth;
    // The UTF-8 flag is converted to int so that it prints as a number whatever its small type;
    // the ticker value is reduced to "set" or "null".
    if (const _RSSChannelIPTV_MSG* m = t->m_pMsg)
      line() << "msg interval=" << m->m_nInterval << " utf8=" << int(m->m_bUTF8)
             << " ticker=" << (m->m_nTickerValue ? "set" : "null") << " lines=" << (m->m_pLines ? "set" : "null")
             << " src " << urlText(m->m_urlSrc) << "\n";
    else
      line() << "msg null\n";
    --depth;
  }

  // Serves both lists of a video frame; `name` is the only thing that tells a timed entry from a
  // looped one in the output.
  void entries(const char* name, const _ObList& list) {
    for (const _ListNode* n = list.m_pFirst; n; n = n->m_pNext) {
      const auto* e = static_cast<const _RSSChannelPLAYLIST_VIDEOIMG*>(n->m_pObject);
      line() << name << " kind=" << e->m_nKind << " from=" << e->m_nFrom << " to=" << e->m_nTo << " src "
             << urlText(e->m_urlSrc) << "\n";
    }
  }

  void playlist(const _RSSChannelPLAYLIST* p) {
    line() << "playlist imgurl=\"" << text(p->m_strImgUrl) << "\" videourl=\"" << text(p->m_strVideoUrl) << "\"\n";
    ++depth;
    if (const _RSSChannelPLAYLIST_VIDEOLIST* f = p->m_pVideoList) {
      line() << "frame coord=" << f->m_nLeft << "," << f->m_nTop << "," << f->m_nRight << "," << f->m_nBottom << "\n";
      ++depth;
      entries("timed", f->m_listTimed);
      entries("loop", f->m_listLoop);
      --depth;
    } else {
      line() << "frame null\n";
    }
    // An empty slot still gets a line with its index, so a frame stored in the wrong slot changes
    // the text.
    for (int i = 0; i < 2; ++i) {
      const _RSSChannelPLAYLIST_IMGLIST* g = p->m_pImgList[i];
      if (!g) {
        line() << "imgframe " << i << " null\n";
        continue;
      }
      line() << "imgframe " << i << " coord=" << g->m_nLeft << "," << g->m_nTop << "," << g->m_nRight << ","
             << g->m_nBottom << " time=" << g->m_nTime << "\n";
      ++depth;
      for (const _ListNode* n = g->m_listImages.m_pFirst; n; n = n->m_pNext)
        line() << "img src " << urlText(static_cast<const _RSSChannelPLAYLIST_SMALL_IMG*>(n->m_pObject)->m_urlSrc)
               << "\n";
      --depth;
    }
    --depth;
  }

  // m_nType decides which record the untyped content is cast to. Every type other than VODUI and
  // IPTV is read as a playlist, so a new type with its own record needs a branch here. The null
  // check comes first, as the dump methods for contents dereference their argument at once.
  void item(const _RSSChannelItem* i) {
    line() << "item type=" << i->m_nType << " number=" << i->m_nChannelNo << " name=" << cstr(i->m_pszName) << "\n";
    ++depth;
    if (!i->m_pContent)
      line() << "content null\n";
    else if (i->m_nType == XMLCHANNEL_TYPE_VODUI)
      vod(static_cast<const _RSSChannelVODUI*>(i->m_pContent));
    else if (i->m_nType == XMLCHANNEL_TYPE_IPTV)
      iptv(static_cast<const _RSSChannelIPTV*>(i->m_pContent));
    else
      playlist(static_cast<const _RSSChannelPLAYLIST*>(i->m_pContent));
    --depth;
  }
};

}  // namespace

// getPart is tested before the text is read, so a URL with a part but empty text ends after the
// blank, not in "-".
std::string urlText(const _URL& url) {
  std::string out = "(" + std::to_string(url.getType()) + ") ";
  return out + (url.getPart() ? text(url.getHref()) : std::string("-"));
}

std::string dumpList(const _RSSChannelXML* list) {
  if (!list) return "null\n";
  Dumper d;
  d.line() << "list msgfont=" << list->m_nMsgFontSize << " msgposition=" << list->m_nMsgLeft << ","
           << list->m_nMsgTop << "," << list->m_nMsgRight << "," << list->m_nMsgBottom
           << " items=" << list->m_listItems.m_nCount << "\n";
  d.depth = 1;
  d.logo(list->m_pLogo);
  d.setting(&list->m_VideoSetting);
  d.marquee(0, list->m_pMarquee[0]);
  d.marquee(1, list->m_pMarquee[1]);
  for (const _ListNode* n = list->m_listItems.m_pFirst; n; n = n->m_pNext)
    d.item(static_cast<const _RSSChannelItem*>(n->m_pObject));
  return d.out.str();
}

// The three borrowed flags stand in the order logo, video setting, VOD UI, the order in which the
// parts follow.
std::string dumpPage(const _RSSChannelVOD_YLM* page) {
  if (!page) return "null\n";
  Dumper d;
  d.line() << "page borrowed=" << page->m_bLogoBorrowed << "," << page->m_bVideoSettingBorrowed << ","
           << page->m_bVodUIBorrowed << "\n";
  d.depth = 1;
  d.logo(page->m_pLogo);
  d.setting(page->m_pVideoSetting);
  if (page->m_pVodUI)
    d.vod(page->m_pVodUI);
  else
    d.line() << "vod null\n";
  return d.out.str();
}

std::string dumpTable(const HTTPChannelList* table) {
  if (!table) return "null\n";
  std::ostringstream out;
  out << "table count=" << table->count << "\n";
  // One index runs through all five arrays, which must hold at least `count` entries; a count of
  // zero leaves just the header.
  for (int32_t i = 0; i < table->count; ++i)
    out << "  row " << i << " type=" << table->types[i] << " address=" << cstr(table->addresses[i])
        << " host=" << cstr(table->hosts[i]) << " port=" << table->ports[i] << " path=" << cstr(table->paths[i])
        << "\n";
  return out.str();
}
