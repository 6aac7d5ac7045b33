// Head directives and page scripts met by the tree builder: TITLE, BASE,
// META and LINK, and SCRIPT elements with their text or file.
#include <cstdio>
#include <string>

#include "document/head/HeadFetch.h"
#include "document/page/HTMLPage.h"
#include "document/parser/HTMLTreeBuilder.h"
#include "layout/css/StyleSheetReader.h"
#include "layout/elements/HeadElements.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/MetaInfor.h"
#include "webbase/markup/TagNames.h"
#include "webbase/net/FileJob.h"
#include "webbase/net/HTTPPackage.h"

namespace {

// A linked sheet: parsed into the page's rules by a parser of its own.
class SheetFetch : public _HeadFetch {
 public:
  explicit SheetFetch(_HTMLPage* page) : _HeadFetch(page, kSheet) {}

 private:
  void applyHTTP(_HTTPPackage* package) override {
    std::printf("call getCSSPage\n");
    parseCSSDocument(page(), reinterpret_cast<long>(package), 1);
    std::printf("call getCSSPage ok\n");
  }
  void applyFile(_FilePackage* package) override { parseCSSDocument(page(), reinterpret_cast<long>(package), 3); }
};

// A script file: run in the page's script context.
class ScriptFetch : public _HeadFetch {
 public:
  explicit ScriptFetch(_HTMLPage* page) : _HeadFetch(page, kScript) {}

 private:
  void applyHTTP(_HTTPPackage* package) override {
    const _Buffer* body = package->wholeBody();
    if (body && body->m_lSize > 0) zel_jsProcess(page()->m_pJSContext, body->m_pData, body->m_lSize);
  }
  void applyFile(_FilePackage* package) override {
    // The size counts the NUL the file job adds, which is no part of the script.
    zel_jsProcess(page()->m_pJSContext, package->m_pData, package->m_lSize - 1);
  }
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void _HTMLTreeBuilder::parseHead() {
  if (m_tag.m_fClose) return;
  switch (m_tag.m_nTagID) {
    case TAG_TITLE: {
      String title;
      if (!m_pSource->getNextUntilSkipMask("/TITLE", 6, title)) {
        m_tag.m_strText = String();
        m_fDone = 1;
        return;
      }
      if (m_pDoc->m_strTitle.isEmpty()) m_pDoc->m_strTitle = title;
      return;
    }
    case TAG_BASE:
      parseBase();
      return;
    case TAG_META:
      parseMeta();
      return;
    case TAG_LINK:
      parseLink();
      return;
    default:
      return;
  }
}

void _HTMLTreeBuilder::parseBase() {
  _TagBase base;
  base.parseAttribute(m_tag.m_strAttr);
  if (base.m_fHasHref) m_pDoc->m_strBaseURL = base.m_strHref;
  if (base.m_fHasTarget) m_pDoc->m_strBaseTarget = base.m_strTarget;
}

void _HTMLTreeBuilder::parseMeta() {
  if (m_tag.m_strAttr.isEmpty()) return;
  _TagMeta meta;
  meta.parseAttribute(m_tag.m_strAttr);
  _MetaInfor& info = m_pDoc->m_metaInfo;
  if (info.m_nCharset == 0) info.m_nCharset = meta.m_nCharset;
  if (meta.m_nKind != 2 || meta.m_strContent.isEmpty()) return;
  const String& name = meta.m_strHttpEquiv;
  if (name.equalsIgnoreCase(String("refresh"))) {
    if (!info.m_pRefresh) info.parseRefresh(meta.m_strContent);
  } else if (name.equalsIgnoreCase(String("Content-Type")) || name.equalsIgnoreCase(String("Content-Style-Type"))) {
    if (info.m_nCharset == 0) info.parseContentType(meta.m_strContent);
  }
}

void _HTMLTreeBuilder::parseLink() {
  if (m_tag.m_strAttr.isEmpty()) return;
  _TagLink link;
  link.parseAttribute(m_tag.m_strAttr, m_pDoc->m_strBaseURL);
  // A sheet for another medium (print, speech) is not fetched at all.
  if (!link.isStyleSheet() || !link.m_fHasHref || !mediaOnScreen(link.m_strMedia, mediaView())) return;
  SheetFetch(m_pDoc).fetch(link.m_strHref, link.m_url);
}

void _HTMLTreeBuilder::parseScript() {
  _TagScript script;
  script.parseAttribute(m_tag.m_strAttr);
  if (script.m_strSrc.isEmpty()) {
    const String& code = m_tag.m_strText;
    if (!code.isEmpty()) zel_jsProcess(m_pDoc->m_pJSContext, code.data(), code.length());
    return;
  }
  ScriptFetch(m_pDoc).fetch(script.m_strSrc, _URL(m_pDoc->m_strBaseURL, script.m_strSrc));
}

void trimLeftBlanks(String& text) {
  const long n = text.length();
  const char* d = text.data();
  long i = 0;
  while (i < n && isBlank(d[i])) ++i;
  if (i > 0) text = text.subString(i, n);
}
