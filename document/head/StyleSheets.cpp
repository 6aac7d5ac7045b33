// Style-sheet text into the page's rules: a STYLE element's text, a linked
// sheet once fetched, and one rule in progress stored.
#include <cstring>

#include "document/page/HTMLPage.h"
#include "document/parser/HTMLTreeBuilder.h"
#include "layout/css/Style.h"
#include "layout/css/StyleSheetReader.h"
#include "layout/elements/HeadElements.h"
#include "layout/tree/BrowserServices.h"
#include "webbase/net/FileJob.h"
#include "webbase/net/HTTPPackage.h"

void _HTMLTreeBuilder::parseCSS() {
  if (m_tag.m_strText.isEmpty()) return;
  _TagStyle style;
  style.parseAttribute(m_tag.m_strAttr);
  if (mediaOnScreen(style.m_strMedia, mediaView())) parseCSS(m_tag.m_strText);
}

void _HTMLTreeBuilder::parseCSS(String& text) {
  if (text.isEmpty()) return;
  // Pictures resolve against the sheet's own URL, the page's base without one.
  parseStyleSheet(text, m_pDoc->m_styleChain, m_strSheetURL, m_pDoc, mediaView());
}

MediaView _HTMLTreeBuilder::mediaView() const {
  // The page's view, whose width and height its layout takes.
  const zelRect view = htmlViewRect(m_pDoc->m_pView);
  return MediaView{view.right() - view.left() + 1, view.bottom() - view.top() + 1};
}

void _HTMLTreeBuilder::addStyle(int kind) {
  m_styleInfo.m_nPriority = static_cast<int8_t>(kind);
  auto* rule = new _Style;
  rule->m_info = m_styleInfo;
  if (!rule->m_info.m_strBackgroundImage.isEmpty() || !rule->m_info.m_strListStyleImage.isEmpty())
    m_pDoc->addToImgCSSResSet(rule, m_strSheetURL);
  if (_Style* equal = m_pDoc->m_styleChain.append(rule)) equal->SelectwriteStyle(rule, kMergeSheet);
  m_styleInfo.m_nSubSelectors = 0;
}

void parseCSSDocument(_HTMLDocument* doc, long package, long kind) {
  auto* page = dynamic_cast<_HTMLPage*>(doc);
  if (!page || !package) return;
  String text;
  String url;
  if (kind == 1) {
    auto* answer = reinterpret_cast<_HTTPPackage*>(package);
    const _Buffer* body = answer->wholeBody();
    if (body && body->m_lSize > 0) text = String(body->m_pData, 0, body->m_lSize);
    url = answer->m_URL;
  } else if (kind == 3) {
    auto* file = reinterpret_cast<_FilePackage*>(package);
    if (file->m_pData) text = String(file->m_pData, 0, static_cast<long>(strnlen(file->m_pData, static_cast<size_t>(file->m_lSize))));
    // A sheet from another folder names its pictures from there too.
    url = file->m_URL;
  }
  _HTMLTreeBuilder parser(page);
  parser.m_strSheetURL = url;
  parser.parseCSS(text);
}
