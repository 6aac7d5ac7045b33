// The host objects of page scripts: elements and their properties, style,
// location, the timers' arguments, the box's names on untrusted pages, and
// objects left over when their element goes.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "browser/script/PagePosts.h"
#include "browser/tests/support/ScriptPageKit.h"
#include "layout/forms/TagINPUT.h"
#include "platform/CommandRunner.h"
#include "platform/LogWriter.h"

namespace {

using ScriptObjects = ScriptPageKit;

const char kFormPage[] =
    "<html><body><div id=outer><div id=inner style='color:#0000ff'>in</div>"
    "<form name=f id=fid><input type=text id=i name=q value=v></form></div>"
    "<img id=pic src='a.png' width=4 height=4></body></html>";

std::string inputText(_HTMLPage* page) {
  auto* input = static_cast<_TagINPUT*>(page->getTagObjById("i"));
  const String v = input->getValue();
  return std::string(v.data() ? v.data() : "", static_cast<size_t>(v.length()));
}

TEST_F(ScriptObjects, ValuesScriptsSee) {
  load(kFormPage);
  struct Row {
    const char* expression;
    const char* sent;
  } rows[] = {
      {"document.i === document.f.q", "false"},
      {"document.i === document.getElementById('I')", "true"},
      {"document.f.q === document.f.q", "true"},
      {"document.pic.src", "a.png"},
      {"typeof document.inner.src", "undefined"},
      {"typeof document.inner.focus", "function"},
      {"document.inner.innerHTML", "undefined"},
      {"typeof document.inner.style", "object"},
      {"document.inner.style.backgroundImage", "undefined"},
      {"setTimeout()", "-1"},
      {"setTimeout('x')", "-1"},
      {"setTimeout('x', -5)", "-1"},
      {"typeof zelTOOL", "undefined"},
      {"typeof qjn_Get_Directory_Info", "undefined"},
      {"typeof window.qjn_Get_Directory_Info", "undefined"},
      {"typeof alert + typeof confirm + typeof prompt", "functionfunctionfunction"},
  };
  for (const Row& r : rows) EXPECT_EQ(value(r.expression), r.sent) << r.expression;
}

TEST_F(ScriptObjects, TwoObjectsOfOneFieldBothSetIt) {
  load(kFormPage);
  ASSERT_EQ(run("document.i.value = 'by id'"), 1);
  EXPECT_EQ(inputText(page()), "by id");
  EXPECT_EQ(value("document.f.q.value"), "by id");
  ASSERT_EQ(run("document.f.q.value = 'by form'"), 1);
  EXPECT_EQ(inputText(page()), "by form");
  EXPECT_EQ(value("document.i.value"), "by form");
}

TEST_F(ScriptObjects, MessagesToTheView) {
  _HTMLPage* p = load(kFormPage);
  drainPosted();
  struct Row {
    const char* script;
    long id;
    long p1;
    long p2;
  } rows[] = {
      {"document.inner.focus()", BROWSER_FOCUSTAG_NOTIFY, p->getTagObjById("inner")->m_nNumber, 0},
      {"location.reload()", BROWSER_RELOAD_NOTIFY, 0, 0},
      {"document.inner.style.color = '#ff0000'", BROWSER_RESTYLE_NOTIFY, 0, 0},
      // An element without a style of its own: the view lays out all the same.
      {"document.outer.style.color = '#ff0000'", BROWSER_RESTYLE_NOTIFY, 0, 0},
  };
  for (const Row& r : rows) {
    ASSERT_EQ(run(r.script), 1) << r.script;
    const std::vector<scriptkit::Posted> posted = drainPosted();
    ASSERT_EQ(posted.size(), 1u) << r.script;
    EXPECT_EQ(posted[0].id, r.id) << r.script;
    EXPECT_EQ(posted[0].p1, r.p1) << r.script;
    EXPECT_EQ(posted[0].p2, r.p2) << r.script;
  }
  // The same colour again changes nothing: no new layout.
  ASSERT_EQ(run("document.inner.style.color = '#ff0000'"), 1);
  EXPECT_TRUE(drainPosted().empty());
}

// A script that posts on every turn of a loop: each kind waits once (a
// few navigations), the latest values win, no URL copy is lost, and the
// remote's keys and the exit message still reach the view's port.
TEST_F(ScriptObjects, PostsOfALoopAreMergedAndKeysStillArrive) {
  _HTMLPage* p = load(kFormPage);
  const long inner = p->getTagObjById("inner")->m_nNumber;
  struct Case {
    const char* loop;  // body of a loop over i < 3000
    long id;
    size_t waiting;
    long p1;           // of the last one waiting
    const char* url;   // of the last location waiting
  } cases[] = {
      {"(i % 2 ? document.inner : document.outer).focus();", BROWSER_FOCUSTAG_NOTIFY, 1, inner, ""},
      {"location.reload();", BROWSER_RELOAD_NOTIFY, 1, 0, ""},
      {"document.inner.style.color = i % 2 ? '#ff0000' : '#00ff00';", BROWSER_RESTYLE_NOTIFY, 1, 0, ""},
      {"location.href = 'http://127.0.0.1/' + i + '/' + new Array(1000).join('x');", BROWSER_LOCATION_NOTIFY,
       static_cast<size_t>(pageposts::kLocationsWaiting), 0, "http://127.0.0.1/2999/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    drainPosted();
    ASSERT_EQ(run(std::string("for (var i = 0; i < 3000; ++i) ") + c.loop), 1);
    for (int id : {zelMSG_KEY, zelMSG_EXIT}) {
      const tagMessage msg{view->m_hView, id, 13, 13, 0, 0, 0};
      zelMsgPort_Send(&msg);
    }
    std::vector<scriptkit::Posted> same;
    std::vector<long> others;
    for (const scriptkit::Posted& posted : drainPosted()) {
      if (posted.id == c.id) {
        same.push_back(posted);
      } else {
        others.push_back(posted.id);
      }
    }
    // The exit message goes ahead of the page's posts, not of the key
    // pressed before it.
    EXPECT_EQ(others, (std::vector<long>{zelMSG_KEY, zelMSG_EXIT}));
    ASSERT_EQ(same.size(), c.waiting);
    if (c.id != BROWSER_LOCATION_NOTIFY) EXPECT_EQ(same.back().p1, c.p1);
    EXPECT_EQ(same.back().text.rfind(c.url, 0), 0u) << same.back().text.substr(0, 40);
  }
}

// Each markup set posts to the view (a layout, the page's new pictures):
// after hundreds in one run, what the page asks next still reaches it, and
// the sets' own posts wait once each.
TEST_F(ScriptObjects, WhatAPageAsksAfterManyMarkupSetsReachesTheView) {
  struct Case {
    const char* ask;
    long id;
    const char* url;
  } cases[] = {
      {"location.href = 'http://127.0.0.1/next.htm';", BROWSER_LOCATION_NOTIFY, "http://127.0.0.1/next.htm"},
      {"location.reload();", BROWSER_RELOAD_NOTIFY, ""},
      {"document.i.focus();", BROWSER_FOCUSTAG_NOTIFY, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ask);
    _HTMLPage* p = load(kFormPage);
    drainPosted();
    ASSERT_EQ(run(std::string("for (var i = 0; i < 1000; ++i) document.inner.innerHTML = '<b>' + i + '</b>';") +
                  c.ask),
              1);
    std::vector<long> ids;
    for (const scriptkit::Posted& posted : drainPosted()) {
      ids.push_back(posted.id);
      if (posted.id == BROWSER_FOCUSTAG_NOTIFY) EXPECT_EQ(posted.p1, p->getTagObjById("i")->m_nNumber);
      if (posted.id == c.id) EXPECT_EQ(posted.text, c.url);
    }
    EXPECT_EQ(ids, (std::vector<long>{BROWSER_RELAYOUT_NOTIFY, BROWSER_LOADIMAGE_NOTIFY, c.id}));
  }
}

TEST_F(ScriptObjects, InnerHTMLReplacesTheContent) {
  load(kFormPage);
  ASSERT_EQ(run("document.inner.innerHTML = '<b id=made>new</b>'"), 1);
  EXPECT_EQ(value("document.inner.innerHTML"), "<b id=made>new</b>");
  EXPECT_NE(page()->getTagObjById("made"), nullptr);
  EXPECT_EQ(value("document.getElementById('made') !== null"), "true");
}

TEST_F(ScriptObjects, ObjectsOfRemovedElementsDoNothing) {
  load(kFormPage);
  // Their properties are looked up before and after the element goes.
  ASSERT_EQ(run("var e = document.inner, s = e.style, f = document.f.q, i = document.i;"
                "f.value; i.value; s.color; e.innerHTML;"
                "document.outer.innerHTML = 'gone';"),
            1);
  ASSERT_EQ(page()->getTagObjById("inner"), nullptr);
  drainPosted();
  const char* uses[] = {
      "e.focus()", "s.color = 'red'", "f.focus()", "i.focus()", "f.value = 'x'", "i.value",
      "e.innerHTML = '<i>x</i>'", "e.style", "e.newName", "f.value",
  };
  for (const char* use : uses) EXPECT_EQ(run(use), 1) << use;
  EXPECT_TRUE(drainPosted().empty());
  EXPECT_EQ(value("typeof f.value"), "undefined");
}

// A setter's argument runs the page's own toString (or valueOf) while it is
// converted; the element it sets may be gone afterwards.
TEST_F(ScriptObjects, SettersWhoseConversionRemovesTheirElement) {
  const char kPage[] =
      "<html><body><div id=outer><div id=inner>in</div><form name=f><input id=i name=q></form>"
      "<img id=pic src='a.png' width=4 height=4></div></body></html>";
  const char kRemoving[] =
      "{ toString: function () { document.outer.innerHTML = 'gone'; return '<b id=made>x</b>'; } }";
  struct Row {
    const char* target;  // the setter's object, taken before the assignment
    const char* property;
  } rows[] = {
      {"document.inner", "innerHTML"},
      {"document.i", "value"},
      {"document.f.q", "value"},
      {"document.pic", "src"},
      {"document.inner.style", "color"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.target) + "." + r.property);
    load(kPage);
    ASSERT_EQ(run(std::string("var t = ") + r.target + "; t." + r.property), 1);
    EXPECT_EQ(run(std::string("t.") + r.property + " = " + kRemoving), 1);
    EXPECT_NE(page()->getTagObjById("outer"), nullptr);
    EXPECT_EQ(page()->getTagObjById("inner"), nullptr);
    EXPECT_EQ(page()->getTagObjById("made"), nullptr);
  }
}

TEST_F(ScriptObjects, InnerHTMLConvertsItsValueOnce) {
  load(kFormPage);
  ASSERT_EQ(run("var n = 0; document.inner.innerHTML = { toString: function () { ++n; return '<b id=made>x</b>'; } };"
                "true"),
            1);
  EXPECT_EQ(value("n"), "1");
  EXPECT_NE(page()->getTagObjById("made"), nullptr);
}

TEST_F(ScriptObjects, NativesCalledOnOtherObjectsDoNothing) {
  load(kFormPage);
  ASSERT_EQ(run("var d = document.inner; d.innerHTML; d.style.color; d.focus;"
                "function accessor(o, n) { return Object.getOwnPropertyDescriptor(o, n); }"),
            1);
  drainPosted();
  const char* calls[] = {
      "accessor(d, 'innerHTML').get.call({})",
      "accessor(d, 'innerHTML').set.call(this, 'x')",
      "accessor(d, 'innerHTML').set.call(document, 'x')",
      "accessor(d.style, 'color').set.call(window, 'red')",
      "d.focus.call(this)",
      "d.focus.call(location)",
      "accessor(document.i, 'value').get.call(d.style)",
  };
  for (const char* call : calls) EXPECT_EQ(run(call), 1) << call;
  EXPECT_TRUE(drainPosted().empty());
}

TEST_F(ScriptObjects, ClearTimeoutOfTextDoesNothing) {
  load(kFormPage);
  testing::internal::CaptureStdout();
  EXPECT_EQ(run("clearTimeout('a'); clearTimeout(7); clearTimeout()"), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ClearTimeout -1\n"), std::string::npos);
  EXPECT_NE(out.find("ClearTimeout 7\n"), std::string::npos);
}

TEST_F(ScriptObjects, UntrustedPagesRefuseTheBoxNamesOnce) {
  load(kFormPage);
  testing::internal::CaptureStdout();
  EXPECT_EQ(run("zelTOOL.exec('touch made')"), 0);
  EXPECT_EQ(run("typeof zelTOOL"), 1);
  EXPECT_EQ(run("qjn_Get_Directory_Info('/')"), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "refused on an untrusted page: zelTOOL\nrefused on an untrusted page: qjn_Get_Directory_Info\n");
  EXPECT_FALSE(std::ifstream("made").good());
}

// A trusted page's command goes to the box's command runner (logged, not
// run); its answer is read as system()'s status word.
TEST_F(ScriptObjects, TrustedPagesRunCommands) {
  load(kFormPage, "file:///setup/tool.htm");
  ASSERT_TRUE(page()->isTrusted());
  platform::setCommandResult("exit 3", 3 << 8);
  platform::setCommandResult("kill -9 $$", SIGKILL);
  struct Row {
    const char* expression;
    const char* sent;
  } rows[] = {
      {"zelTOOL.exec('exit 3')", "3"},
      {"zelTOOL.exec('kill -9 $$')", "-1"},
      {"typeof zelTOOL.exec()", "undefined"},
      {"qjn_Get_Directory_Info('/setup/../') .length", "0"},
      {"typeof zelTOOL.alert", "function"},
  };
  for (const Row& r : rows) EXPECT_EQ(value(r.expression), r.sent) << r.expression;
  platform::clearCommandResults();
  EXPECT_EQ(platform::readLogLines(platform::kCommandLog), (std::vector<std::string>{"exit 3", "kill -9 $$"}));
}

}  // namespace
