// Markup from arbitrary bytes built by the page's own tree builder into a
// live page: tables with captions and misplaced content, DIVs, lists, forms,
// maps, marquees, style elements and framesets, with raw bytes between the
// pieces. Scripts inside the parse replace the content of elements the
// builder may still be filling (the open ones around the newest node, or
// any), some with markup whose own script replaces it again. The page is
// laid out at widths 1 and 640 and painted; an element gets new inner HTML
// (a second parse into the same page), one is emptied, the page is laid
// out again and deleted. Nothing may leak, overflow, be used after it went
// or stay listed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/tests/support/MarkupPage.h"
#include "layout/tree/Tag.h"
#include "layout/tree/TagBeh.h"
#include "toolkit/draw/PaintPort.h"

namespace {

// The page whose parse runs the scripts, for a run.
_HTMLPage* g_page = nullptr;
struct ScriptPage {
  explicit ScriptPage(_HTMLPage* page) { g_page = page; }
  ~ScriptPage() { g_page = nullptr; }
  ScriptPage(const ScriptPage&) = delete;
  ScriptPage& operator=(const ScriptPage&) = delete;
};

std::vector<_TagBeh*> elements(_Tag* root);

// The open elements around the newest node: the last node of the tree and
// the nodes holding its chain, innermost first.
std::vector<_TagBeh*> openElements(_Tag* root) {
  _Tag* n = root;
  while (n) {
    while (n->m_pNext) n = n->m_pNext;
    if (!n->m_pChild) break;
    n = n->m_pChild;
  }
  std::vector<_TagBeh*> out;
  for (; n && n != root; n = n->chainParent())
    if (n->getBeh() && n->m_nID != kNeutralTag) out.push_back(n->getBeh());
  return out;
}

// A script of the pieces: "<what> <k>" replaces the content of the k-th
// open element ("empty", "fill", "nest") or of the k-th element from the
// end ("any").
void runScript(const std::string& script) {
  if (!g_page || !g_page->m_pRootTag) return;
  const size_t blank = script.find(' ');
  if (blank == std::string::npos) return;
  const std::string what = script.substr(0, blank);
  const size_t k = std::strtoul(script.c_str() + blank + 1, nullptr, 10);
  std::vector<_TagBeh*> targets = what == "any" ? elements(g_page->m_pRootTag->m_pChild) : openElements(g_page->m_pRootTag);
  if (targets.empty()) return;
  _TagBeh* target = what == "any" ? targets[targets.size() - 1 - k % targets.size()] : targets[k % targets.size()];
  if (what == "fill") {
    target->setInnerHTML("<B>f</B><P>p<TABLE><TR><TD>c</TABLE>");
  } else if (what == "nest") {
    target->setInnerHTML("<B>1</B><SCRIPT>empty 0</SCRIPT><U>3</U><SCRIPT>empty 2</SCRIPT><I>4</I>");
  } else {
    target->setInnerHTML("");
  }
}

const char* const kPieces[] = {
    "<TABLE>", "</TABLE>", "<TR>", "</TR>", "<TD>", "</TD>", "<TH>", "<CAPTION>", "</CAPTION>",
    "<TABLE ALIGN=left BACKGROUND=t.gif>", "<DIV>", "</DIV>", "<DIV STYLE='float:left;width:9px'>",
    "<UL>", "</UL>", "<OL>", "</OL>", "<LI>", "<DL><DT>t<DD>d", "</DL>", "<FORM ACTION=f.cgi>", "</FORM>",
    "<INPUT NAME=a>", "<INPUT TYPE=image SRC=i.gif>", "<INPUT TYPE=hidden>", "<SELECT><OPTION>o</SELECT>",
    "<TEXTAREA>t</TEXTAREA>", "<MAP NAME=m>", "<AREA COORDS=0,0,9,9 HREF=c>", "</MAP>",
    "<IMG SRC=p.gif USEMAP=#m>", "<A HREF=x>", "</A>", "<A HREF=y STYLE='display:block'>", "<B>", "</B>",
    "<I>", "<FONT COLOR=red>", "</FONT>", "<P>", "<PRE>", "<H1>", "</H1>", "<CENTER>", "<BR>", "<HR>",
    "<STYLE>B{color:red} .c{font-weight:bold}</STYLE>", "<SPAN CLASS=c>", "</SPAN>", "<MARQUEE>",
    "</MARQUEE>", "<FRAMESET ROWS=*>", "<BODY BGCOLOR=red>", "<EMBED SRC=v.mpg>", "<OBJECT></OBJECT>",
    "<IFRAME SRC=f.htm></IFRAME>", "<BGSOUND SRC=s.mid>", "<NOSCRIPT>n</NOSCRIPT>", "<TITLE>t</TITLE>",
    "text ", "<!-- c -->", "<SCRIPT>x=1</SCRIPT>", "<SCRIPT>empty 0</SCRIPT>", "<SCRIPT>empty 1</SCRIPT>",
    "<SCRIPT>empty 2</SCRIPT>", "<SCRIPT>fill 0</SCRIPT>", "<SCRIPT>fill 2</SCRIPT>", "<SCRIPT>nest 0</SCRIPT>",
    "<SCRIPT>nest 1</SCRIPT>", "<SCRIPT>any 1</SCRIPT>", "<SCRIPT>any 5</SCRIPT>",
};
constexpr size_t kPieceCount = sizeof(kPieces) / sizeof(*kPieces);

// Each byte below 0xC0 picks a piece; others stand for themselves.
std::string markupOf(const uint8_t* data, size_t size) {
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] < 0xC0) {
      out += kPieces[data[i] % kPieceCount];
    } else {
      out += static_cast<char>(data[i] & 0x7F);
    }
  }
  return out;
}

void layout(_HTMLPage& page, long width) {
  page.setWidth(width);
  page.m_fNeedLayout = 1;
  page.layout();
}

void paint(_HTMLPage& page, long width) {
  layout(page, width);
  PaintPort* port = zelPaintPort_Create(96, 64);
  page.drawPaintport(port, 96, 64);
  zelPaintPort_Destroy(port);
}

std::vector<_TagBeh*> elements(_Tag* root) {
  std::vector<_TagBeh*> out;
  forEachTagFrom(root, [&](_Tag* n) {
    if (n->getBeh() && n->m_nID != kNeutralTag) out.push_back(n->getBeh());
  });
  return out;
}

}  // namespace

// Each piece of markup reaches new code, so the entropic scheduler's
// feature bookkeeping would cost more than the runs themselves: the plain
// scheduler is used unless the command line chooses.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args;
  bool chosen = false;
  for (int i = 0; i < *argc; ++i) {
    args.push_back((*argv)[i]);
    if (std::string((*argv)[i]).rfind("-entropic=", 0) == 0) chosen = true;
  }
  static char plain[] = "-entropic=0";
  if (!chosen) args.push_back(plain);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  browserDouble().onScript = runScript;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t half = size / 2;
  browserDouble().scripts.clear();
  browserDouble().posted.clear();
  MarkupPage p(markupOf(data, half), "http://box/page.htm", false);
  const ScriptPage scripts(&p.page);
  p.page.parse();
  if (!p.page.m_pRootTag) return 0;
  layout(p.page, 1);
  paint(p.page, 640);
  // New inner HTML for one element, built from the rest of the bytes.
  std::vector<_TagBeh*> all = elements(p.page.m_pRootTag->m_pChild);
  if (!all.empty() && size > half) {
    all[data[half] % all.size()]->setInnerHTML(markupOf(data + half + 1, size - half - 1).c_str());
    layout(p.page, 1 + data[half]);
  }
  all = elements(p.page.m_pRootTag->m_pChild);
  if (!all.empty() && size > 0) {
    // An element emptied the way a script empties it.
    all[data[0] % all.size()]->setInnerHTML(nullptr);
    layout(p.page, 640);
  }
  return 0;
}
