// The document view's form handlers with the script engine running: which
// control messages become a submission (the address the view starts to
// load), which scripts run and which stop it, and elements that are gone.
#include <gtest/gtest.h>

#include <string>

#include "browser/tests/support/ScriptPageKit.h"
#include "layout/forms/TagFORM.h"
#include "layout/forms/TagINPUT.h"
#include "layout/forms/TagSELECT.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

// Each test loads a page, looks up a control's widget id, and hands the view a control message
// carrying that id, as if the widget had sent it. The view's handler then runs the element's
// scripts and may start a load. The tests read the outcome in two places: the address left in the
// view's m_strLoading, and the locations the scripts posted. What loading itself posted has to be
// drained before the message is delivered, or it would be counted as the work of the handlers.
std::string text(const String& s) { return s.data() ? std::string(s.data(), static_cast<size_t>(s.length())) : ""; }

// The fixture adds lookups and delivery on top of the page kit. The lookups report a failure and
// go on with null or 0, so a wrong name in one row does not crash the rows after it.
class FormEvents : public ScriptPageKit {
 protected:
  // Walks the page's list of form fields and returns the first one with this name. Where several
  // fields share a name, as in a radio group, the later ones can't be reached this way.
  _TagFORMFIELD* fieldNamed(const char* name) {
    for (_ListNode* n = page()->m_formFieldList.m_pFirst; n; n = n->m_pNext) {
      auto* f = static_cast<_TagFORMFIELD*>(n->m_pObject);
      if (text(f->getName()) == name) return f;
    }
    ADD_FAILURE() << "no field " << name;
    return nullptr;
  }
  // The page's field of that name, as its control names it (widget id).
  long field(const char* name) { return controlId(fieldNamed(name)); }
  // Accepts null, so a failed fieldNamed() can be passed straight in; the result is then 0, an id
  // that the view ignores.
  long controlId(_TagFORMFIELD* f) {
    if (!f || !f->m_pCtrl) {
      ADD_FAILURE() << "no control";
      return 0;
    }
    return static_cast<long>(zelView_GetValue(f->m_pCtrl->handle(), 1));
  }
  // Delivers a control's message to the view; the address of the load it
  // started ("" when none) and the locations its scripts posted.
  std::string deliver(int id, long element) {
    // Cleared first, so that an address found afterwards was set by this message and not by an
    // earlier one.
    view->m_strLoading = String();
    tagMessage msg{view->m_hView, id, element, 0, 0, 0, 0};
    view->msgProc(&msg);
    return text(view->m_strLoading);
  }
  // Empties the queue of posted scripts and joins the locations with spaces in the order they were
  // posted. "/1 /2" therefore also proves that onclick ran before onsubmit, and a second call
  // returns only what came later.
  std::string posted() {
    std::string out;
    for (const std::string& l : locations(drainPosted())) out += (out.empty() ? "" : " ") + l;
    return out;
  }
};

TEST_F(FormEvents, ControlMessagesAndTheirScripts) {
  // The space in the value shows the encoding: a='x y' has to appear as a=x+y in the address.
  const std::string fields = "<input type=hidden name=a value='x y'>";
  struct Case {
    const char* name;
    std::string markup;  // inside BODY
    int message;
    const char* control;
    std::string load;     // the address loaded ("" none), its scheme as the box writes it
    std::string located;  // locations the scripts posted
  };
  // In the first row the hidden field gives a=x+y and the button, which has no value attribute,
  // gives go=submit, so /s becomes /s?a=x+y&go=submit. A post keeps its fields out of the address.
  // An onsubmit that fails to compile stops the submission, while one that evaluates to false does
  // not. A script that replaces its own form leaves nothing to submit. Enter in a text field runs
  // onsubmit but not the field's onclick; a pen tap does the reverse and submits nothing.
  const Case cases[] = {
      {"submit", "<form action=/s>" + fields + "<input type=submit name=go></form>", zelMSG_CLICKED, "go",
       "HTTP://127.0.0.1/s?a=x+y&go=submit", ""},
      {"the action's own query", "<form action='/s?x=1'>" + fields + "<input type=submit name=go></form>",
       zelMSG_CLICKED, "go", "HTTP://127.0.0.1/s?x=1&a=x+y&go=submit", ""},
      {"post", "<form action=/p method=post>" + fields + "<input type=submit name=go></form>", zelMSG_CLICKED,
       "go", "HTTP://127.0.0.1/p", ""},
      {"onclick and onsubmit run first",
       "<form action=/s onsubmit=\"location.href='/2'\">" + fields +
           "<input type=submit name=go onclick=\"location.href='/1'\"></form>",
       zelMSG_CLICKED, "go", "HTTP://127.0.0.1/s?a=x+y&go=submit", "/1 /2"},
      {"onsubmit that does not compile", "<form action=/s onsubmit='('>" + fields +
           "<input type=submit name=go></form>", zelMSG_CLICKED, "go", "", ""},
      {"onsubmit answering false", "<form action=/s onsubmit='false'>" + fields +
           "<input type=submit name=go></form>", zelMSG_CLICKED, "go", "HTTP://127.0.0.1/s?a=x+y&go=submit", ""},
      {"onclick replacing its form", "<div id=d><form action=/s>" + fields +
           "<input type=submit name=go onclick=\"document.getElementById('d').innerHTML='<b>x</b>'\"></form></div>",
       zelMSG_CLICKED, "go", "", ""},
      {"onsubmit replacing its form", "<div id=d><form action=/s onsubmit=\"document.getElementById('d')"
           ".innerHTML='<b>x</b>'\">" + fields + "<input type=submit name=go></form></div>",
       zelMSG_CLICKED, "go", "", ""},
      {"enter in a text field", "<form action=/s onsubmit=\"location.href='/2'\"><input name=t value=v "
           "onclick=\"location.href='/1'\"></form>", zelMSG_TEXTENTER, "t", "HTTP://127.0.0.1/s?t=v", "/2"},
      {"pen in a text field", "<form action=/s><input name=t onclick=\"location.href='/1'\"></form>",
       zelMSG_TEXTPENUP, "t", "", "/1"},
      {"reset", "<form action=/s onreset=\"location.href='/r'\"><input type=reset name=r></form>", zelMSG_CLICKED,
       "r", "", "/r"},
      {"checkbox", "<form action=/s><input type=checkbox name=c onclick=\"location.href='/c'\"></form>",
       zelMSG_CLICKED, "c", "", "/c"},
      {"button", "<form action=/s><input type=button name=b onclick=\"location.href='/b'\"></form>",
       zelMSG_CLICKED, "b", "", "/b"},
      {"list", "<form action=/s><select name=l size=3 onclick=\"location.href='/l'\"><option>1<option>2"
           "</select></form>", zelMSG_LISTTOGGLE, "l", "", "/l"},
      {"empty action", "<form>" + fields + "<input type=submit name=go></form>", zelMSG_CLICKED, "go", "", ""},
      {"file action of an http page", "<form action='file:///setup/x.htm'><input type=submit name=go></form>",
       zelMSG_CLICKED, "go", "", ""},
      {"setting action of an http page", "<form action='flash_env:1'><input type=submit name=go></form>",
       zelMSG_CLICKED, "go", "", ""},
      {"submit outside a form", "<input type=submit name=go onclick=\"location.href='/1'\">", zelMSG_CLICKED, "go",
       "", "/1"},
      {"character references in the scripts",
       "<form action=/s onsubmit=\"var q=&quot;/2&quot;; location.href=q\">" + fields +
           "<input type=submit name=go onclick=\"var q=&quot;/1&quot;; // &lt;\nlocation.href=q\"></form>",
       zelMSG_CLICKED, "go", "HTTP://127.0.0.1/s?a=x+y&go=submit", "/1 /2"},
      {"character references in a list's script", "<form action=/s><select name=l size=3 "
           "onclick=\"location.href=&#39;/l&#39;\"><option>1<option>2</select></form>",
       zelMSG_LISTTOGGLE, "l", "", "/l"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load("<html><body>" + c.markup + "</body></html>");
    // Drops whatever loading the page posted, so that posted() below sees only the scripts of this
    // message.
    drainPosted();
    // Has to come before posted(), since delivering the message is what runs the scripts.
    EXPECT_EQ(deliver(c.message, field(c.control)), c.load);
    EXPECT_EQ(posted(), c.located);
  }
}

// The id is taken from the first page and used after a second one has replaced it. Neither that id
// nor 0 may start a load, whichever control message carries it.
TEST_F(FormEvents, AnElementNotOnThePageIsIgnored) {
  load("<html><body><form action=/s><input type=submit name=go></form></body></html>");
  const long go = field("go");
  load("<html><body><form action=/t><input type=submit name=other></form></body></html>");
  for (int message : {zelMSG_CLICKED, zelMSG_TEXTENTER, zelMSG_TEXTPENUP, zelMSG_LISTTOGGLE, zelMSG_COMBOPENUP,
                      zelMSG_COMBOSELCHANGE}) {
    SCOPED_TRACE(message);
    EXPECT_EQ(deliver(message, go), "");
    EXPECT_EQ(deliver(message, 0), "");
  }
}

// A control's message waits in the queue while the page changes, and a
// new page's element may then live where the old one did: what the message
// carries names no element of another page, even one at the old address.
TEST_F(FormEvents, AMessageNamesNoElementOfALaterPage) {
  load("<html><body><form action=/s><input type=submit name=go></form></body></html>");
  const long go = field("go");
  load("<html><body><form action=/t><input type=submit name=other></form></body></html>");
  const long other = field("other");
  EXPECT_NE(go, other);
  // What the old button's message carried, had the new button taken its place.
  const long sameAddress = reinterpret_cast<long>(static_cast<_TagBeh*>(fieldNamed("other")));
  // An element's address is not a valid id, even when it points to a live button of the current
  // page.
  for (int message : {zelMSG_CLICKED, zelMSG_TEXTENTER, zelMSG_COMBOSELCHANGE}) {
    SCOPED_TRACE(message);
    EXPECT_EQ(deliver(message, sameAddress), "");
  }
  // The button's real id still submits, so the empty results above come from the ids and not from
  // a page that can't submit.
  EXPECT_EQ(deliver(zelMSG_CLICKED, other), "HTTP://127.0.0.1/t?other=submit");
}

TEST_F(FormEvents, ChangesThePageMadeRunNoOnchange) {
  load("<html><body><form action=/s><select name=s onchange=\"location.href='/c'\"><option>1<option>2"
       "</select></form></body></html>");
  drainPosted();
  const long s = field("s");
  auto* select = dynamic_cast<_TagSELECT*>(fieldNamed("s"));
  ASSERT_NE(select, nullptr);
  // Copied before the loop because delivering a change message may alter the counter. If it held
  // 1, the first message would be swallowed and the second would post "/c".
  const int pending = select->m_nChangeSkip;
  for (int i = 0; i < pending; ++i) deliver(zelMSG_COMBOSELCHANGE, s);
  EXPECT_EQ(posted(), "");
  deliver(zelMSG_COMBOSELCHANGE, s);
  EXPECT_EQ(posted(), "/c");
}

TEST_F(FormEvents, RadioButtonsOfAGroup) {
  load("<html><body><form action=/s><input type=radio name=r value=1 checked>"
       "<input type=radio name=r value=2 onclick=\"location.href='/2'\"></form></body></html>");
  drainPosted();
  _TagINPUT* first = nullptr;
  _TagINPUT* second = nullptr;
  // The first field found goes to first and any later one to second. The casts are unchecked, so
  // the markup above must hold nothing but input fields.
  for (_ListNode* n = page()->m_formFieldList.m_pFirst; n; n = n->m_pNext) {
    auto* input = static_cast<_TagINPUT*>(static_cast<_TagFORMFIELD*>(n->m_pObject));
    (first ? second : first) = input;
  }
  ASSERT_TRUE(first && second);
  deliver(zelMSG_CLICKED, controlId(second));
  EXPECT_EQ(posted(), "/2");
  // Builds the submission text without a click on a submit button. The result is r=2 alone,
  // although the markup checked the first button, so the click on the second one also unchecked
  // the first.
  second->m_pForm->submit(nullptr);
  EXPECT_EQ(text(second->m_pForm->m_strSubmit), "r=2");
}

TEST_F(FormEvents, ActionsOfABoxPage) {
  struct Case {
    const char* name;
    const char* form;
    std::string load;
  };
  const Case cases[] = {
      {"page file", "<form action=other.htm><input type=submit name=go></form>", "file:///setup/other.htm"},
      {"file without extension", "<form action=folder/><input type=submit name=go></form>", ""},
      {"setup form", "<form action='setup://'><input type=submit name=go></form>", ""},
      {"http", "<form action='http://127.0.0.1/s'><input type=submit name=go></form>",
       "HTTP://127.0.0.1/s?go=submit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _HTMLPage* shown = load(std::string("<html><body>") + c.form + "</body></html>", "file:///setup/page.htm");
    // Checked first, because the expected addresses are those for a page with this standing.
    ASSERT_TRUE(shown->isTrusted());
    EXPECT_EQ(deliver(zelMSG_CLICKED, field("go")), c.load);
  }
}

}  // namespace
