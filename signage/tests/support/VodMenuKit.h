// For the VOD menu tests: menu pages written as page text with rows of a
// given number of icons, solid-colour icon canvases, and solid PNG files
// made with ImageMagick.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "signage/documents/VODPageReader.h"
#include "signage/vod/VodMenuControl.h"
#include "toolkit/draw/PaintPort.h"

namespace vodtest {

// A page text: one frame per entry of `rows` with that many icons; icon
// (r, c) has the title "t<r>_<c>", the picture <srcBase>/i<r>_<c>.png and
// the link <hrefBase>/v<r>_<c>.ts.
inline std::string pageText(const std::vector<int>& rows, const std::string& srcBase = "http://127.0.0.1/p",
                            const std::string& hrefBase = "http://127.0.0.1/v", const std::string& extra = "") {
  std::string text = "<ylm>" + extra + "<vod>";
  for (size_t r = 0; r < rows.size(); ++r) {
    text += "<frame title=\"row" + std::to_string(r) + "\">";
    for (int c = 0; c < rows[r]; ++c) {
      const std::string id = std::to_string(r) + "_" + std::to_string(c);
      text += "<icon src=\"" + srcBase + "/i" + id + ".png\" href=\"" + hrefBase + "/v" + id + ".ts\">t" + id +
              "</icon>";
    }
    text += "</frame>";
  }
  return text + "</vod></ylm>";
}

inline std::unique_ptr<_RSSChannelVOD_YLM> page(const std::string& text, const char* url = "http://127.0.0.1/") {
  _URL base{String(url)};
  return std::unique_ptr<_RSSChannelVOD_YLM>(parse_XML_VODUI(text.data(), static_cast<int>(text.size()), &base));
}

// The colour every icon (r, c) is drawn with.
inline uint32_t iconColour(int r, int c) { return 0x00100000u * static_cast<uint32_t>(r + 1) + 0x10u * (c + 1) + 7; }

// Gives every icon of the page a solid canvas of its colour.
inline void paintIcons(_RSSChannelVOD_YLM* p, int colWidth, int rowHeight) {
  for (_ListNode* rn = p->m_pVodUI->m_listRows.m_pFirst; rn; rn = rn->m_pNext) {
    auto* row = static_cast<_RSSChannelVODUI_ROW*>(rn->m_pObject);
    for (_ListNode* in = row->m_listIcons.m_pFirst; in; in = in->m_pNext) {
      auto* icon = static_cast<_RSSChannelVODUI_IMG*>(in->m_pObject);
      icon->m_pImagePort = zelPaintPort_Create(colWidth, rowHeight);
      zelPaintPort_FillBackground(icon->m_pImagePort, static_cast<int>(iconColour(icon->m_nRow, icon->m_nColumn)));
    }
  }
}

inline _RSSChannelVODUI_ROW* row(_RSSChannelVOD_YLM* p, int index) {
  _ObList& rows = p->m_pVodUI->m_listRows;
  return static_cast<_RSSChannelVODUI_ROW*>(rows.getAt(rows.getIDPosition(index)));
}

inline _RSSChannelVODUI_IMG* icon(_RSSChannelVOD_YLM* p, int r, int c) {
  _ObList& icons = row(p, r)->m_listIcons;
  return static_cast<_RSSChannelVODUI_IMG*>(icons.getAt(icons.getIDPosition(c)));
}

// A solid PNG of w x h in the colour given as "#rrggbb".
inline std::string solidPng(int w, int h, const std::string& colour) {
  std::string out;
  const std::string cmd = "/usr/bin/convert-im6.q16 -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:'" +
                          colour + "' png:-";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace vodtest
