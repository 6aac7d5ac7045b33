// Head directives, style sheets and page scripts met by the tree builder.
#include "document/page/HTMLPage.h"
#include "document/parser/HTMLTreeBuilder.h"
#include "layout/css/StyleSheetReader.h"
#include "webbase/markup/TagNames.h"

void _HTMLTreeBuilder::parseHead() {
  if (m_tag.m_fClose || m_tag.m_nTagID != TAG_TITLE) return;
  String title;
  if (!m_pSource->getNextUntilSkipMask("/TITLE", 6, title)) {
    m_tag.m_strText = String();
    m_fDone = 1;
    return;
  }
  if (m_pDoc->m_strTitle.isEmpty()) m_pDoc->m_strTitle = title;
}

void _HTMLTreeBuilder::parseBase() {}
void _HTMLTreeBuilder::parseMeta() {}
void _HTMLTreeBuilder::parseLink() {}

void _HTMLTreeBuilder::parseCSS() { parseCSS(m_tag.m_strText); }

void _HTMLTreeBuilder::parseCSS(String& text) {
  const String& base = m_strSheetURL.isEmpty() ? m_pDoc->m_strBaseURL : m_strSheetURL;
  parseStyleSheet(text, m_pDoc->m_styleChain, base, m_pDoc);
}

void _HTMLTreeBuilder::addStyle(int) {}
void _HTMLTreeBuilder::parseScript() {}

void parseCSSDocument(_HTMLDocument*, long, long) {}
void getCSSFileCallBack(void*, _FilePackage*) {}
void getCSSHTTPCallBack(void*, _HTTPPackage*) {}
void getScriptHTTPCallBack(void*, _HTTPPackage*) {}
void getScriptFileCallBack(void*, _FilePackage*) {}

void trimLeftBlanks(String& text) {
  long i = 0;
  const long n = text.length();
  const char* d = text.data();
  while (i < n && (d[i] == ' ' || d[i] == '\t' || d[i] == '\r' || d[i] == '\n')) ++i;
  if (i > 0) text = text.subString(i, n);
}
