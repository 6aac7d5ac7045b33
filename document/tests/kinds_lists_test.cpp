// What the tree builder decides and fills: the page's content kind, the
// page's element lists in document order, the bound on style copies.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "document/parser/HTMLTreeBuilder.h"
#include "document/tests/support/MarkupPage.h"
#include "layout/tree/Tag.h"
#include "layout/tree/TagBeh.h"

namespace {

// Builds pages from short markup and checks what the parser left in the page object: its content
// kind, its root and its element lists. A list is flattened into one string, so a single
// comparison covers both membership and order. The last test instead counts style copies through a
// static hook that writes to file-level globals, so the hook and the map pointer must be set
// before the page is built.
struct KindCase {
  const char* markup;
  int kind;
  // Not read for rows of kind 80, which check the root tag instead.
  bool hasTree;
};

TEST(PageKinds, TheBuilderDecidesBodyOrFrameset) {
  // Plain text does not settle the kind: x before a FRAMESET still ends as 80, but x and a BR
  // before it stay 2. A lone B element has a tree yet stays 255, so kind and tree are checked
  // separately.
  const KindCase cases[] = {
      {"", 255, false},
      {" \r\n\t ", 255, false},
      {" \n<TITLE>t</TITLE>\n <FRAMESET ROWS=*><FRAME SRC=a.htm></FRAMESET>", 80, false},
      {"<TITLE>t</TITLE>", 255, false},
      {"x<FRAMESET ROWS=*>", 80, false},
      {"x<BR><FRAMESET ROWS=*>", 2, true},
      {"<B><FRAMESET ROWS=*>", 80, false},
      {"<B>", 255, true},
      {"<P>", 2, true},
      {"<IMG SRC=a.gif>", 2, true},
      {"<EMBED SRC=a.mpg>", 2, true},
      {"<BODY>", 2, true},
      {"x", 2, false},
      {"<BODY><FRAMESET ROWS=*>", 2, true},
  };
  for (const auto& c : cases) {
    MarkupPage p(c.markup);
    EXPECT_EQ(p.page.m_nContentKind, c.kind) << c.markup;
    if (c.kind == 80) {
      // The body tree is gone; the root is the FRAMESET.
      ASSERT_NE(p.page.m_pRootTag, nullptr) << c.markup;
      EXPECT_EQ(p.page.m_pRootTag->m_nID, TAG_FRAMESET) << c.markup;
    } else {
      EXPECT_EQ(p.first() != nullptr, c.hasTree) << c.markup;
    }
  }
}

TEST(PageKinds, AFramesetTakesTheListsOfTheTreeItReplaces) {
  // This markup offers an entry for each list checked below, so an empty list shows that its
  // entries went with the discarded tree.
  MarkupPage p("<A HREF=x><FORM><INPUT><MAP NAME=m><AREA HREF=y><FRAMESET ROWS=*>");
  EXPECT_EQ(p.page.m_nContentKind, 80);
  EXPECT_EQ(p.page.m_focusList.m_pFirst, nullptr);
  EXPECT_EQ(p.page.m_formList.m_pFirst, nullptr);
  EXPECT_EQ(p.page.m_formFieldList.m_pFirst, nullptr);
  EXPECT_EQ(p.page.m_tagMapList.m_pFirst, nullptr);
  EXPECT_EQ(p.page.m_pBody, nullptr);
}

// Tag names and NAME or SRC attributes of a list's entries.
template <typename Entry>
std::string listed(const _ObList& list, Entry entry) {
  std::string out;
  for (_ListNode* n = list.m_pFirst; n; n = n->m_pNext) {
    // The cast inside entry is unchecked, so it must match the list: some hold _TagBeh objects,
    // others _Tag nodes.
    const _Tag* node = entry(n->m_pObject);
    if (!out.empty()) out += " ";
    out += tagID2Name(node->m_nID);
    const std::string attr(node->m_strAttr.data() ? node->m_strAttr.data() : "",
                           static_cast<size_t>(node->m_strAttr.length()));
    // The last equals sign counts, so TYPE=hidden NAME=h yields h, and the telling attribute must
    // be written last; a MARQUEE without attributes yields its bare name.
    const size_t eq = attr.rfind('=');
    if (eq != std::string::npos) out += ":" + attr.substr(eq + 1);
  }
  return out;
}

std::string behaviours(const _ObList& list) {
  return listed(list, [](_Object* o) { return static_cast<const _TagBeh*>(o)->m_pTag; });
}

std::string nodes(const _ObList& list) {
  return listed(list, [](_Object* o) { return static_cast<const _Tag*>(o); });
}

TEST(PageLists, ElementsJoinThePagesListsInDocumentOrder) {
  MarkupPage p(
      "<A HREF=a1>x</A><IMG SRC=i1.gif><FORM NAME=f1><INPUT TYPE=hidden NAME=h><INPUT NAME=t>"
      "<SELECT NAME=s><OPTION>o</SELECT></FORM><MARQUEE><A HREF=in>m</A></MARQUEE>"
      "<MAP NAME=m><AREA HREF=z></MAP><IFRAME SRC=f.htm></IFRAME><EMBED SRC=v.mpg><OBJECT ID=o></OBJECT>"
      "<VIDEO SRC=v.mp4><BGSOUND SRC=s.mid><FORM NAME=f2><TEXTAREA NAME=ta>t</TEXTAREA></FORM>"
      "<IMG SRC=i2.gif><INPUT TYPE=image SRC=b.gif><MARQUEE>n</MARQUEE>");
  // The hidden input h, the link inside the MARQUEE and the AREA are absent here, while h still
  // appears among the form fields.
  EXPECT_EQ(behaviours(p.page.m_focusList),
            "A:a1 IMG:i1.gif INPUT:t SELECT:s IFRAME:f.htm TEXTAREA:ta IMG:i2.gif INPUT:b.gif");
  EXPECT_EQ(behaviours(p.page.m_formFieldList), "INPUT:h INPUT:t SELECT:s TEXTAREA:ta INPUT:b.gif");
  EXPECT_EQ(behaviours(p.page.m_formList), "FORM:f1 FORM:f2");
  EXPECT_EQ(behaviours(p.page.m_tagImgList), "IMG:i1.gif IMG:i2.gif");
  EXPECT_EQ(behaviours(p.page.m_tagMapList), "MAP:m");
  EXPECT_EQ(nodes(p.page.m_iframeList), "IFRAME:f.htm");
  EXPECT_EQ(nodes(p.page.m_embedList), "EMBED:v.mpg VIDEO:v.mp4 BGSOUND:s.mid");
  EXPECT_EQ(nodes(p.page.m_objectList), "OBJECT:o");
  EXPECT_EQ(nodes(p.page.m_tagMarqueeList), "MARQUEE MARQUEE");
}

// Style copies each behaviour received (one setStyle copies to one
// behaviour in a row, so the map is looked up once per row).
std::unordered_map<const _TagBeh*, int>* g_copies = nullptr;
const _TagBeh* g_lastTo = nullptr;
int* g_lastCount = nullptr;

void countCopy(const _TagBeh*, const _TagBeh* to) {
  if (to != g_lastTo) {
    g_lastTo = to;
    // Pointers to unordered_map values survive rehashing, so the cached one stays valid while
    // other behaviours are added.
    g_lastCount = &(*g_copies)[to];
  }
  ++*g_lastCount;
}

TEST(PageLists, UnclosedStyleElementsCostABoundedNumberOfCopies) {
  std::unordered_map<const _TagBeh*, int> copies;
  g_copies = &copies;
  _HTMLTreeBuilder::s_copyStyleHook = countCopy;
  std::string markup;
  for (int i = 0; i < 100000; ++i) markup += "<b>";
  markup += "word";
  {
    MarkupPage p(markup);
    int most = 0;
    for (const auto& [beh, n] : copies) most = std::max(most, n);
    EXPECT_LE(most, 257);
    // Without this lower bound the test would also pass if the hook never ran, as most would stay
    // 0.
    EXPECT_GE(most, 256);
  }
  // The map is local, so a later parse with the hook still set would count into a destroyed map.
  _HTMLTreeBuilder::s_copyStyleHook = nullptr;
  g_copies = nullptr;
}

}  // namespace
