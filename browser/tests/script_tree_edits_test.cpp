// Page scripts that replace the content of elements the tree builder is
// still filling: a SCRIPT read inside them while the page is parsed, or
// inside markup a script assigns to innerHTML. The parse goes on; what it
// reads into the removed part goes with that part, and no element of it
// stays on the page's lists.
#include <gtest/gtest.h>

#include <string>

#include "browser/tests/support/ScriptPageKit.h"
#include "layout/forms/TagFORM.h"
#include "layout/forms/TagFORMFIELD.h"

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

// Every field names the form whose field list holds it, and only listed
// forms and fields are linked.
void expectFormsAgree(const _HTMLPage& page) {
  for (const _ListNode* n = page.m_formFieldList.m_pFirst; n; n = n->m_pNext) {
    auto* field = static_cast<const _TagFORMFIELD*>(n->m_pObject);
    if (!field->m_pForm) continue;
    EXPECT_NE(page.m_formList.getObjPosition(field->m_pForm), nullptr);
    EXPECT_NE(field->m_pForm->m_fieldList.getObjPosition(const_cast<_TagFORMFIELD*>(field)), nullptr);
  }
  for (const _ListNode* n = page.m_formList.m_pFirst; n; n = n->m_pNext) {
    auto* form = static_cast<const _TagFORM*>(n->m_pObject);
    for (const _ListNode* f = form->m_fieldList.m_pFirst; f; f = f->m_pNext) {
      auto* field = static_cast<_TagFORMFIELD*>(f->m_pObject);
      EXPECT_EQ(field->m_pForm, form);
      EXPECT_NE(page.m_formFieldList.getObjPosition(field), nullptr);
    }
  }
}

// A form removed by a script while its table is still read: the form and
// its fields stay until the parse ends, and a caption of that table (with
// a field of the form in it) leaves the page with them, whichever of the
// form and its fields goes first.
TEST_F(ScriptTreeEdits, FormsWhoseTableCaptionHoldsAField) {
  const std::string emptyO = byId("o") + kEmpty;
  struct Case {
    const char* name;
    std::string body;
    bool later;          // built by a later innerHTML instead of the page's parse
    const char* form;    // the form left on the page, or none
    int fields;          // fields left on the page
  };
  const Case cases[] = {
      {"a hidden field in the caption",
       "<div id=o><form action=f.cgi><table><caption><input type=hidden name=h></caption><tr><td>" + emptyO +
           "c</td></tr></table></form></div>",
       false, nullptr, 0},
      {"the same from a later innerHTML",
       "<div id=o><form action=f.cgi><table><caption><input type=hidden name=h></caption><tr><td>" + emptyO +
           "c</td></tr></table></form></div>",
       true, nullptr, 0},
      {"text fields in the caption and in the cell",
       "<div id=o><form action=f.cgi><input name=a><table><caption><input name=h><select name=s><option>o"
       "</select></caption><tr><td><input name=b>" + emptyO + "<input name=c></td></tr></table><input name=d>"
       "</form></div>",
       false, nullptr, 0},
      {"the script in the caption",
       "<div id=o><form action=f.cgi><table><caption><input type=hidden name=h>" + emptyO +
           "<input name=i></caption><tr><td>c</td></tr></table></form></div>",
       false, nullptr, 0},
      {"the form around the emptied part",
       "<form name=f action=f.cgi><div id=o><table><caption><input name=h></caption><tr><td>" + emptyO +
           "<input name=i></td></tr></table></div><input name=k></form>",
       false, "f", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string after = "<p id=after>after</p>";
    if (c.later) {
      load("<html><body><div id=host>x</div>" + after + "</body></html>");
      ASSERT_EQ(run("document.getElementById('host').innerHTML = \"" + c.body + "\";"), 1);
    } else {
      load("<html><body>" + c.body + after + "</body></html>");
    }
    _HTMLPage* p = page();
    ASSERT_NE(p->m_pRootTag, nullptr);
    EXPECT_NE(p->getTagObjById("after"), nullptr);
    _TagFORM* form = p->getFormsByName("f");
    EXPECT_EQ(form != nullptr, c.form != nullptr);
    EXPECT_EQ(listed(p->m_formList), c.form ? 1 : 0);
    EXPECT_EQ(listed(p->m_formFieldList), c.fields);
    if (form) {
      EXPECT_EQ(listed(form->m_fieldList), c.fields);
      EXPECT_NE(p->getFormFieldByName(form, "k"), nullptr);
    }
    expectFormsAgree(*p);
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
