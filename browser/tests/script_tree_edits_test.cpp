// Page scripts that replace the content of elements the tree builder is
// still filling: a SCRIPT read inside them while the page is parsed, or
// inside markup a script assigns to innerHTML. The parse goes on; what it
// reads into the removed part goes with that part, and no element of it
// stays on the page's lists.
#include <gtest/gtest.h>

#include <string>

#include "browser/tests/support/ScriptPageKit.h"

namespace {

using ScriptTreeEdits = ScriptPageKit;

constexpr const char* kEmpty = ".innerHTML='';</script>";

std::string byId(const char* id) { return std::string("<script>document.getElementById('") + id + "')"; }

int listed(const _ObList& list) {
  int n = 0;
  for (const _ListNode* p = list.m_pFirst; p; p = p->m_pNext) ++n;
  return n;
}

TEST_F(ScriptTreeEdits, ScriptsEmptyingOpenElementsDuringTheParse) {
  struct Case {
    const char* name;
    std::string body;
    const char* kept;     // an element read before the script, still there
    const char* dropped;  // an element read into the removed part
  };
  const Case cases[] = {
      {"its parent", "<div id=a>x" + byId("a") + kEmpty + "z<p id=w>w</p></div>", "a", "w"},
      {"its parent, inside another DIV", "<div id=o><div id=a>x" + byId("a") + kEmpty + "z<p id=w>w</p></div>y</div>",
       "a", "w"},
      {"an ancestor", "<div id=o><div id=a>x" + byId("o") + kEmpty + "z<p id=w>w</p></div>y</div>", "o", "w"},
      {"its table, from a cell", "<table id=t><tr><td>x" + byId("t") + kEmpty +
           "y<b id=w>w</b></td><td>z</td></tr><tr><td>2</td></tr></table>", "t", "w"},
      {"its table, between rows", "<table id=t><tr><td id=w>1</td></tr>" + byId("t") + kEmpty +
           "<tr><td>2</td></tr></table>", "t", "w"},
      {"its list", "<ul id=l><li>1" + byId("l") + kEmpty + "<li id=w>2</ul>", "l", "w"},
      {"the open form", "<div id=d><form name=f action=/s><input name=a>" + byId("d") + kEmpty +
           "<input id=w name=b></form></div>", "d", "w"},
      {"the open link", "<div id=d><a href=/x>x" + byId("d") + kEmpty + "<b id=w>w</b></a></div>", "d", "w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _HTMLPage* p = load("<html><body>" + c.body + "<p id=after>after</p></body></html>");
    ASSERT_NE(p->m_pRootTag, nullptr);
    EXPECT_NE(p->getTagObjById(c.kept), nullptr);
    EXPECT_EQ(p->getTagObjById(c.dropped), nullptr);
    EXPECT_NE(p->getTagObjById("after"), nullptr);
    EXPECT_EQ(listed(p->m_formFieldList), 0);
    EXPECT_EQ(listed(p->m_formList), 0);
    EXPECT_EQ(listed(p->m_focusList), 0);
    p->m_fNeedLayout = 1;
    p->layout();
    EXPECT_EQ(value("document.getElementById('after') !== null"), "true");
  }
}

TEST_F(ScriptTreeEdits, InnerHTMLWhoseScriptReplacesItAgain) {
  struct Case {
    const char* name;
    const char* script;
    const char* there;  // ids on the page afterwards
    const char* gone;
  };
  const Case cases[] = {
      {"the same element", "document.inner.innerHTML = \"<b id=one>1</b><script>document.inner.innerHTML="
                           "'<i id=two>2</i>';</script><u id=three>3</u>\"",
       "two", "three"},
      {"the element around it", "document.inner.innerHTML = \"<b id=one>1</b><script>document.outer.innerHTML="
                                "'<i id=two>2</i>';</script><u id=three>3</u>\"",
       "two", "inner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load("<html><body><div id=outer><div id=inner>in</div>tail</div><p id=after>after</p></body></html>");
    ASSERT_EQ(run(c.script), 1);
    EXPECT_NE(page()->getTagObjById(c.there), nullptr);
    EXPECT_EQ(page()->getTagObjById(c.gone), nullptr);
    EXPECT_EQ(page()->getTagObjById("three"), nullptr);
    EXPECT_NE(page()->getTagObjById("after"), nullptr);
    page()->m_fNeedLayout = 1;
    page()->layout();
  }
}

}  // namespace
