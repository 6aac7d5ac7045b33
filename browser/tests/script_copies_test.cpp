// What the box copies of a script's strings: each copy is bounded where it
// is made (a longer text is an error the script catches, and nothing is cut
// or kept), and what an element or a timer keeps counts with the page's
// memory, refused with an error when the page's bound is reached.
#include <gtest/gtest.h>

#include <string>

#include "browser/script/CopyBounds.h"
#include "browser/tests/support/ScriptPageKit.h"
#include "layout/forms/TagINPUT.h"
#include "layout/image/TagIMG.h"

namespace {

class ScriptCopies : public ScriptPageKit {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ScriptPageKit::SetUp());
    load("<html><body><div id=d style='color:#0000ff'>d</div><form name=f><input type=text id=i name=q value=v>"
         "<input type=hidden id=h name=h value=hv></form><img id=pic src='a.png' width=4 height=4></body></html>");
  }

  // The error message of the statement, "none" when it ran through.
  std::string error(const std::string& statement) {
    return value("(function () { try { " + statement + "; return 'none'; } catch (e) { return e.message; } })()");
  }
  std::string field() {
    const String v = static_cast<_TagINPUT*>(page()->getTagObjById("i"))->getValue();
    return std::string(v.data() ? v.data() : "", static_cast<size_t>(v.length()));
  }
  std::string src() {
    const String v = static_cast<_TagIMG*>(page()->getTagObjById("pic"))->imageSource();
    return std::string(v.data() ? v.data() : "", static_cast<size_t>(v.length()));
  }
  size_t used() { return page()->memory()->used(); }
  // Fills the page's memory bound but for `room` bytes; the filling goes
  // back at the fixture's end.
  void leaveRoom(size_t room) {
    filled = page()->memory()->limit() - room - used();
    page()->memory()->add(filled);
  }
  void TearDown() override {
    if (page()) page()->memory()->giveBack(filled);
    ScriptPageKit::TearDown();
  }

  size_t filled = 0;
};

std::string repeated(size_t n) { return "'x'.repeat(" + std::to_string(n) + ")"; }

TEST_F(ScriptCopies, TextsPastTheirBoundAreRefusedWithAnErrorAndNothingChanges) {
  const std::string address = "'http://127.0.0.1/' + 'x'.repeat(" + std::to_string(kAddressLimit) + ")";
  struct Row {
    std::string statement;
    std::string message;
  } rows[] = {
      {"document.i.value = " + repeated(kFieldValueLimit + 1), "field value longer than 524288 characters"},
      {"document.f.q.value = " + repeated(kFieldValueLimit + 1), "field value longer than 524288 characters"},
      {"document.pic.src = " + address, "address longer than 1048576 characters"},
      {"location.href = " + address, "address longer than 1048576 characters"},
      {"setTimeout(" + repeated(kTimerTextLimit + 1) + ", 10)", "timer text longer than 2097152 characters"},
      {"document.d.style.color = " + repeated(kShortTextLimit + 1), "colour longer than 65536 characters"},
      {"alert(" + repeated(kShortTextLimit + 1) + ")", "message longer than 65536 characters"},
      {"confirm(" + repeated(kShortTextLimit + 1) + ")", "message longer than 65536 characters"},
      {"prompt('name', " + repeated(kFieldValueLimit + 1) + ")", "field value longer than 524288 characters"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.statement.substr(0, 40));
    const size_t before = used();
    EXPECT_EQ(error(r.statement), r.message);
    // Nothing cut and kept, nothing posted or waiting, nothing counted.
    EXPECT_TRUE(field() == "v") << field().size();
    EXPECT_TRUE(src() == "a.png") << src().size();
    EXPECT_TRUE(advance(100).empty());
    EXPECT_EQ(used(), before);
  }
}

TEST_F(ScriptCopies, TextsAtTheirBoundAreTakenWhole) {
  EXPECT_EQ(error("document.i.value = " + repeated(kFieldValueLimit)), "none");
  EXPECT_TRUE(field() == std::string(kFieldValueLimit, 'x')) << field().size();
  const std::string url = "http://127.0.0.1/" + std::string(kAddressLimit - 17, 'y');
  EXPECT_EQ(error("document.pic.src = 'http://127.0.0.1/' + 'y'.repeat(" + std::to_string(kAddressLimit - 17) + ")"),
            "none");
  EXPECT_TRUE(src() == url) << src().size();
  drainPosted();
  ASSERT_EQ(run("location.href = 'http://127.0.0.1/' + 'y'.repeat(" + std::to_string(kAddressLimit - 17) + ")"), 1);
  EXPECT_TRUE(locations(drainPosted()) == std::vector<std::string>{url});
  // A timer text of the whole bound runs (a comment and the statement).
  ASSERT_EQ(run("setTimeout('//' + 'x'.repeat(" + std::to_string(kTimerTextLimit - 40) +
                ") + '\\nlocation.href = \"fired\"', 10)"),
            1);
  EXPECT_EQ(locations(advance(100)), std::vector<std::string>{"fired"});
}

TEST_F(ScriptCopies, LookupsOfNamesLongerThanAnyFindNothing) {
  EXPECT_EQ(value("document.getElementById(" + repeated(kShortTextLimit + 1) + ")"), "null");
  EXPECT_EQ(value("document[" + repeated(kShortTextLimit + 1) + "]"), "undefined");
  EXPECT_EQ(value("document.f[" + repeated(kShortTextLimit + 1) + "]"), "undefined");
  EXPECT_EQ(value("document.getElementById('I').id === undefined"), "true");
}

// What a field, a picture and a timer keep of a script's text counts with
// the page, goes back when it is replaced or the timer ends, and is
// refused once the page's bound is reached.
TEST_F(ScriptCopies, WhatIsKeptCountsWithThePageAndItsBoundRefusesMore) {
  const size_t start = used();
  ASSERT_EQ(run("document.i.value = " + repeated(400000)), 1);
  ASSERT_EQ(run("document.pic.src = 'http://127.0.0.1/' + " + repeated(300000)), 1);
  // The picture's address counts twice: the element's and its resource's.
  EXPECT_GE(used(), start + 1000000);
  ASSERT_EQ(run("document.i.value = 'short'; document.pic.src = 'b.png'"), 1);
  EXPECT_LT(used(), start + 1000);
  // A hidden field keeps nothing a script gives it.
  ASSERT_EQ(run("document.h.value = " + repeated(400000)), 1);
  EXPECT_LT(used(), start + 1000);

  ASSERT_EQ(run("var t = setTimeout(" + repeated(1000000) + ", 10)"), 1);
  EXPECT_GE(used(), start + 1000000);
  ASSERT_EQ(run("clearTimeout(t)"), 1);
  EXPECT_LT(used(), start + 1000);
  ASSERT_EQ(run("setTimeout('location.href = \"ran\"; //' + " + repeated(1000000) + ", 10)"), 1);
  EXPECT_EQ(locations(advance(100)), std::vector<std::string>{"ran"});
  EXPECT_LT(used(), start + 1000);

  leaveRoom(50000);
  EXPECT_EQ(error("document.i.value = " + repeated(100000)), kPageMemoryRefused);
  EXPECT_EQ(error("document.pic.src = 'http://127.0.0.1/' + " + repeated(100000)), kPageMemoryRefused);
  EXPECT_EQ(error("setTimeout(" + repeated(100000) + ", 10)"), kPageMemoryRefused);
  EXPECT_TRUE(field() == "short") << field().size();
  EXPECT_TRUE(src() == "b.png") << src().size();
  EXPECT_TRUE(advance(100).empty());
  // What fits the room left is still taken.
  EXPECT_EQ(error("document.i.value = " + repeated(1000)), "none");
  EXPECT_TRUE(field() == std::string(1000, 'x')) << field().size();
}

}  // namespace
