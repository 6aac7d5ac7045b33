#include "layout/tests/support/TestDocument.h"

#include <cstring>
#include <vector>

#include "layout/flow/LayoutStatus.h"
#include "layout/tree/BrowserConfig.h"
#include "webbase/markup/TagNames.h"

namespace {

// Builds trees for the markups the layout tests and the fuzz target use.
class TestParser : public _HTMLParser {
 public:
  explicit TestParser(_HTMLDocument* doc) : m_doc(doc) {}
  void initParse(const String& text, _Tag* insertAt) override {
    m_text = std::string(text.data() ? text.data() : "", static_cast<size_t>(text.length()));
    m_at = insertAt;
  }
  void parse() override {
    if (!m_at) return;
    TreeBuilder b(m_doc, m_at, TestDocument::depthOf(m_at) + 1);
    if (m_text == "<b>bold</b>") {
      b.open(TAG_B, "", "bold");
      b.close(TAG_B);
    } else if (m_text == "<span>x</span>y") {
      b.open(TAG_SPAN, "", "x");
      b.close(TAG_SPAN, "y");
    } else if (m_text == "a<br>b") {
      b.text("");
      b.open(kNeutralTag, "", "a");
      b.single(TAG_BR, "", "b");
    } else if (m_text == "<div>d</div>") {
      b.openContainer(TAG_DIV, "", "d");
      b.close(TAG_DIV);
    } else if (!m_text.empty()) {
      auto* n = new _Tag;
      n->m_text = String(m_text.c_str());
      n->setBeh(new _TagBeh(n, m_doc));
      m_at->addChild(n);
    }
    b.finish();
  }

 private:
  _HTMLDocument* m_doc;
  std::string m_text;
  _Tag* m_at = nullptr;
};

void removeFromList(_ObList& list, _Object* o) {
  while (void* pos = list.getObjPosition(o)) list.removeAt(pos);
}

}  // namespace

TestDocument::TestDocument() {
  m_pView = &view;
  m_strBaseURL = String("http://box/page.htm");
  root.m_nID = TAG_BODY;
  root.setBeh(new _TagBeh(&root, this));
}

TestDocument::~TestDocument() {
  dying = true;
  _Tag* children = root.m_pChild;
  root.m_pChild = nullptr;
  removeTagTree(children);
  m_focusList.removeAll();
  m_formFieldList.removeAll();
  m_formList.removeAll();
}

void TestDocument::removeTagTree(_Tag* first) {
  // Iterative, so the deepest trees do not exhaust the stack here.
  std::vector<_Tag*> pending;
  if (first) pending.push_back(first);
  while (!pending.empty()) {
    _Tag* n = pending.back();
    pending.pop_back();
    if (n->m_pNext) pending.push_back(n->m_pNext);
    if (n->m_pChild) pending.push_back(n->m_pChild);
    if (!dying) {
      if (_TagBeh* b = n->getBeh()) {
        removeFromList(m_focusList, b);
        removeFromList(m_formFieldList, b);
        removeFromList(m_formList, b);
        for (auto* res : {b->m_pStyle ? b->m_pStyle->m_info.m_pBackgroundImage : nullptr,
                          b->m_pStyle ? b->m_pStyle->m_info.m_pListStyleImage : nullptr})
          if (res) removeFromList(res->m_users, b);
      }
    }
    delete n;
  }
}

void TestDocument::addToZindex(int z) {
  if (z == 0) return;
  if (zindex.empty()) zindex.push_back(0);
  for (long v : zindex)
    if (v == z) return;
  zindex.push_back(z);
}

void TestDocument::addToImgCSSResSet(_Style* style, const String& base) {
  const String& url = !style->m_info.m_strListStyleImage.isEmpty() ? style->m_info.m_strListStyleImage
                                                                    : style->m_info.m_strBackgroundImage;
  images.push_back({style, std::string(url.data() ? url.data() : "", static_cast<size_t>(url.length())),
                    std::string(base.data() ? base.data() : "", static_cast<size_t>(base.length()))});
}

_HTMLParser* TestDocument::newParser() { return new TestParser(this); }

int TestDocument::depthOf(const _Tag* node) {
  int depth = 0;
  for (const _Tag* p = node->chainParent(); p; p = p->chainParent()) ++depth;
  return depth;
}

void TestDocument::layoutPage(long width) {
  _LayoutStatus s;
  s.m_lWidth = width;
  s.m_lViewHeight = htmlViewRect(&view).bottom() - htmlViewRect(&view).top() + 1;
  s.m_nDefAlign = 1;
  s.m_nFontSize = 3;
  root.getBeh()->layoutBlock(&s);
  pageHeight = (s.m_lY > s.m_lFloatBottom ? s.m_lY : s.m_lFloatBottom);
  pageWidth = s.m_lMaxRight;
  leftFrameBottoms.clear();
  void* pos = s.m_floatStack.m_pFirst;
  while (pos) leftFrameBottoms.push_back(static_cast<_LayoutStatus*>(s.m_floatStack.getNext(pos))->m_lFloatBottom);
  s.deleteFloatFrames();
}
