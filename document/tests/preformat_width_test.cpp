// Preformatted text as documentation pages write it, each token of
// highlighted code in an element of its own: every line ends at its line
// break, so the page is as wide as its longest line, not as all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/tests/support/MarkupPage.h"
#include "layout/flow/GetWidthStatus.h"
#include "layout/tree/TagBeh.h"
#include "layout/tree/TextObj.h"
#include "webbase/markup/HTMLCDATA.h"
#include "webbase/tests/PythonDocPages.h"

namespace {

constexpr long kCell = 8;  // the cell font's width at the page's level

struct LaidOut {
  long width, height;
  std::vector<std::string> lines;  // top to bottom, each piece's text left to right
};

std::string preformatted(const String& s) {
  std::unique_ptr<char[]> out(new char[static_cast<size_t>(s.length()) + 1]);
  return _HTMLCDATA::trans_preformat(s.data() ? s.data() : "", out.get(), static_cast<int>(s.length()), false, 0);
}

LaidOut layOut(long width, const std::string& body) {
  MarkupPage p("<html><body>" + body + "</body></html>");
  p.page.setWidth(width);
  p.page.layout();
  // Pieces by their bottom, then by their left edge.
  std::map<long, std::map<long, std::string>> rows;
  forEachTagFrom(p.first(), [&](_Tag* n) {
    const _TagBeh* b = n->getBeh();
    for (void* pos = b ? b->m_dataList.m_pFirst : nullptr; pos;) {
      auto* t = static_cast<const _TextObj*>(b->m_dataList.getNext(pos));
      rows[t->bottom()][t->left()] += preformatted(t->m_strText);
    }
  });
  LaidOut out{p.page.m_lLayoutWidth, p.page.m_lLayoutHeight, {}};
  for (const auto& [bottom, pieces] : rows) {
    out.lines.emplace_back();
    for (const auto& [left, text] : pieces) out.lines.back() += text;
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(PreformattedLines, ABreakAfterAnElementEndsTheLineItFilled) {
  const struct {
    const char* body;
    Lines lines;
  } rows[] = {
      // The shape of a highlighted example: a token per element, the line
      // break in the text after the line's last one.
      {"<pre><span></span><span class=gp>&gt;&gt;&gt; </span><span class=kn>import</span> <span class=nn>re</span>\n"
       "<span class=gp>&gt;&gt;&gt; </span><span class=n>m</span><span class=o>.</span><span class=n>group</span>\n"
       "<span class=go>&#39;def&#39;</span>\n</pre>",
       {">>> import re", ">>> m.group", "'def'"}},
      {"<pre><b>ab</b>\n<i>cd</i>\r\n<u>ef</u></pre>", {"ab", "cd", "ef"}},
      // A break inside an element's text was always the end of its line.
      {"<pre><b>ab\n</b><i>cd</i></pre>", {"ab", "cd"}},
      {"<pre>ab<b>cd</b>\nef</pre>", {"abcd", "ef"}},
  };
  for (const auto& r : rows) EXPECT_EQ(layOut(640, r.body).lines, r.lines) << r.body;
}

TEST(PreformattedLines, AnEmptyLineAfterAnElementStillTakesALine) {
  // One break ends the line of "ab", the next one is an empty line.
  const LaidOut two = layOut(640, "<pre><b>ab</b>\n<b>cd</b></pre>");
  const LaidOut three = layOut(640, "<pre><b>ab</b>\n\n<b>cd</b></pre>");
  EXPECT_EQ(two.lines, (Lines{"ab", "cd"}));
  EXPECT_EQ(three.lines, (Lines{"ab", "cd"}));
  EXPECT_EQ(three.height - two.height, 16);
}

TEST(PreformattedLines, ThePageIsAsWideAsTheLongestLine) {
  // Twenty lines of 25 bytes in a view of 400: nothing reaches past it.
  std::string body = "<div class=highlight><pre>";
  for (int i = 0; i < 20; ++i)
    body += "<span class=n>value</span> <span class=o>=</span> <span class=mi>1234567890</span>  "
            "<span class=c1># ten</span>\n";
  body += "</pre></div>";
  const LaidOut page = layOut(400, body);
  EXPECT_EQ(page.lines.size(), 20u);
  EXPECT_EQ(page.width, 400);
  // The same lines in a view narrower than one of them: the line's width.
  EXPECT_EQ(layOut(100, body).width, 25 * kCell);
}

// The widest thing in the page that cannot be broken, as the width pass
// measures it.
long widestUnbreakable(MarkupPage& p) {
  _GetWidthStatus w;
  p.page.m_pRootTag->getBeh()->computeWidthOfTree(&w);
  return w.m_lMinWidth;
}

TEST(PythonDocPages, LaidOutNoWiderThanTheViewOrTheirWidestLine) {
  const char* const names[] = {"stdtypes", "os", "functions", "re", "ctypes", "asyncio-eventloop", "pickle"};
  const std::string folder = std::string(pythondoc::kRoot) + "/library/";
  if (pythondoc::readPage(folder + "re.html").empty())
    GTEST_SKIP() << "python3.11-doc is not installed (" << folder << "): scripts/install-deps.sh --test installs it";
  for (const char* name : names) {
    MarkupPage p(pythondoc::readPage(folder + name + ".html"));
    ASSERT_TRUE(p.page.m_pRootTag) << name;
    for (long view : {1280L, 800L}) {
      p.page.setWidth(view);
      p.page.layout();
      const long widest = widestUnbreakable(p);
      // The body's margins stand beside the widest line.
      EXPECT_LE(p.page.m_lLayoutWidth, std::max(view, widest + 4 * kCell))
          << name << " at " << view << ": its widest unbreakable content is " << widest;
    }
  }
}

}  // namespace
