// Short pages whose floats once held the line layout in a loop for good
// (the browser frozen, and the signage with it): floating marquees nested in
// a marquee after text, floating pictures beside a line of empty slices, and
// floating DIVs nested deep in a floating table misplaced in tables.
// Each is laid out at every width from 100 to 1280 in a child process that an
// alarm ends, so a page that never finishes fails instead of hanging the run;
// then the finished layout is checked for what it placed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/tests/support/MarkupPage.h"
#include "layout/flow/TagBlockBeh.h"
#include "layout/tree/TagBeh.h"
#include "layout/tree/TextObj.h"

namespace {

// Far beyond what a page of a few lines needs at every width, even under
// the sanitizers on a busy machine.
constexpr unsigned kSecondsPerPage = 30;

std::vector<long> widths() {
  std::vector<long> out;
  for (long w = 100; w <= 1280; w += 10) out.push_back(w);
  return out;
}

void layoutAt(MarkupPage& p, long width) {
  p.page.setWidth(width);
  p.page.m_fNeedLayout = 1;
  p.page.layout();
}

std::string marqueesAfterText(const char* side) {
  const std::string inner = std::string("<marquee align=") + side + ">";
  return "<marquee>a" + inner + "b</marquee>c" + inner + "d</marquee></marquee>";
}

std::string picturesBesideFloats(int divWidth) {
  return "<div style=\"width:" + std::to_string(divWidth) +
         "px\"><img align=right>t<img border=200% align=right>t<img style=\"float:left;width:30px\">t"
         "<img style=\"float:left;width:30px\">t</div>";
}

// Floating DIVs nested deep inside a floating table that is itself
// misplaced in tables, after a floating DIV in a table and a picture button.
std::string floatsInFloatingTable(int depth) {
  std::string divs;
  for (int i = 0; i < depth; ++i) divs += "<div style='float:left;width:9px'>";
  return "<table><div style='float:left;width:9px'></table><table><table align=left background=t.gif>"
         "<input type=image src=i.gif>" +
         divs + "````</caption>U<table><table>";
}

std::string page(const std::string& body) { return "<html><body>" + body + "</body></html>"; }

struct Case {
  const char* name;
  std::string markup;
};

std::vector<Case> cases() {
  std::vector<Case> out = {
      {"marquees floated right", page(marqueesAfterText("right"))},
      {"marquees floated left", page(marqueesAfterText("left"))},
      {"marquees in a narrow table", page("<table width=120><tr><td>" + marqueesAfterText("right") + "</table>")},
      {"pictures without the DIV",
       page("<img align=right>t<img border=200% align=right>t<img style=\"float:left;width:30px\">t"
            "<img style=\"float:left;width:30px\">t")},
  };
  for (int w : {100, 200, 300, 400}) out.push_back({"pictures in a DIV", page(picturesBesideFloats(w))});
  for (int depth : {26, 60})
    out.push_back({"floating DIVs nested in a floating table", page(floatsInFloatingTable(depth))});
  return out;
}

// Every IMG and MARQUEE of the page.
std::vector<_TagBlockBeh*> boxesOf(MarkupPage& p) {
  std::vector<_TagBlockBeh*> out;
  forEachTagFrom(p.first(), [&](_Tag* n) {
    if (n->m_nID != TAG_IMG && n->m_nID != TAG_MARQUEE) return;
    if (auto* box = dynamic_cast<_TagBlockBeh*>(n->getBeh())) out.push_back(box);
  });
  return out;
}

// At every width the layout ends, and nothing of the page is left out:
// every picture and every marquee gets its place. Run in a child: 0 when
// all is well, 3 (with the width and the box on stderr) when a box is left.
void layoutAtEveryWidth(const std::string& markup) {
  MarkupPage p(markup);
  for (long w : widths()) {
    layoutAt(p, w);
    for (_TagBlockBeh* box : boxesOf(p)) {
      if (box->m_fPlaced) continue;
      fprintf(stderr, "at width %ld a box of tag %d was not placed\n", w, box->m_pTag->m_nID);
      _exit(3);
    }
  }
}

TEST(FloatLoops, EveryPageFinishesAtEveryWidthWithEveryBoxPlaced) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name + std::string(": ") + c.markup);
    EXPECT_EXIT(
        {
          alarm(kSecondsPerPage);
          layoutAtEveryWidth(c.markup);
          _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
