/*
 * Takes a test page through its life: markup becomes nodes, layout measures them, painting and
 * focus drawing use the result, and removal unlinks them again. layoutPage has to run before
 * viewContext, because it sets the pageWidth and pageHeight that the visible part is cut to. A
 * picture handed to deliverImage needs a resource registered earlier, and its size counts from the
 * next layoutPage. Removing a tree takes its elements off the shared lists one by one, while the
 * destructor empties those lists whole.
 */
#include "layout/tests/support/TestDocument.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "layout/elements/BodyElements.h"
#include "layout/elements/MarqueeTimer.h"
#include "layout/elements/TagA.h"
#include "layout/flow/LayoutStatus.h"
#include "layout/forms/TagFORM.h"
#include "layout/forms/TagFORMFIELD.h"
#include "layout/flow/PageLayout.h"
#include "layout/paint/PagePaint.h"
#include "layout/image/ImageLinks.h"
#include "layout/image/ImgLogo.h"
#include "layout/image/TagIMG.h"
#include "layout/table/TableElements.h"
#include "toolkit/draw/Bitmap.h"
#include "webbase/url/URL.h"
#include "toolkit/draw/PaintPort.h"
#include "layout/tree/BrowserConfig.h"
#include "webbase/markup/TagNames.h"

namespace {

// Builds trees for the markups the layout tests and the fuzz target use.
class TestParser : public _HTMLParser {
 public:
  explicit TestParser(_HTMLDocument* doc) : m_doc(doc) {}
  void initParse(const String& text, _Tag* insertAt) override {
    // data() may be null, and a std::string must not be built from a null pointer even with length
    // 0.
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
      // Other text is not parsed: it becomes a single node that holds the markup as it stands.
      auto* n = new _Tag;
      n->m_text = String(m_text.c_str());
      n->setBeh(new _TagBeh(n, m_doc));
      m_at->addChild(n);
    }
    // Ends the neutral element that "a<br>b" leaves open; the other markups have closed theirs by
    // now.
    b.finish();
  }
  // The test builder reads whole markups only.
  int append(const String&) override { return 0; }

 private:
  _HTMLDocument* m_doc;
  std::string m_text;
  _Tag* m_at = nullptr;
};

// A removed form leaves its fields without a form; a removed field leaves
// its form's list.
void unlinkForms(_TagBeh* b) {
  // Both directions are cut, since form and field point at each other and either may be deleted
  // first.
  if (auto* form = dynamic_cast<_TagFORM*>(b)) {
    void* pos = form->m_fieldList.m_pFirst;
    while (pos)
      if (auto* f = static_cast<_TagFORMFIELD*>(form->m_fieldList.getNext(pos))) f->m_pForm = nullptr;
  }
  if (auto* field = dynamic_cast<_TagFORMFIELD*>(b)) {
    if (field->m_pForm) field->m_pForm->m_fieldList.removeEveryObj(field);
    field->m_pForm = nullptr;
  }
}

}  // namespace

TestDocument::TestDocument() {
  m_pView = &view;
  m_strBaseURL = String("http://box/page.htm");
  root.m_nID = TAG_BODY;
  m_pBody = new _TagBODY(&root, this);
  root.setBeh(m_pBody);
}

TestDocument::~TestDocument() {
  // With dying set, removeTagTree skips the unlinking of single elements and only deletes. The
  // children are detached from root first, because root is a member that outlives this body and
  // must not point at deleted nodes.
  dying = true;
  _Tag* children = root.m_pChild;
  root.m_pChild = nullptr;
  removeTagTree(children);
  m_focusList.removeAll();
  m_formFieldList.removeAll();
  m_formList.removeAll();
  m_tagImgList.removeAll();
  m_tagMapList.removeAll();
  m_iframeList.removeAll();
  m_embedList.removeAll();
  m_objectList.removeAll();
  m_tagMarqueeList.removeAll();
  while (_Object* res = m_imgResSet.removeHead()) delete res;
  // The resources went first because their m_pImage points into these pictures without owning
  // them.
  for (auto& picture : pictures) picture->remove();
  if (m_hImageLogo) zelBitmap_Release(static_cast<Bitmap*>(m_hImageLogo));
}

void TestDocument::addToImgResSet(_TagBeh* element) {
  addImageToResSet(m_imgResSet, m_strBaseURL, element);
  const PictureLink link = pictureLinkOf(element);
  if (link.url) addPictureToResSet(m_imgResSet, m_strBaseURL, *link.url, element, *link.res);
}

void TestDocument::createImgLogo() {
  if (!m_hImageLogo) m_hImageLogo = createImgLogoBitmap();
}

// Compares absolute addresses, so url may be relative: "a.gif" finds the resource registered for
// a.gif beside the page. The first match wins, and null means that no element has registered the
// picture.
_ImageRes* TestDocument::imageResource(const char* url) const {
  const String absolute = _URL(m_strBaseURL, String(url)).getHref();
  for (_ListNode* n = m_imgResSet.m_pFirst; n; n = n->m_pNext) {
    auto* res = static_cast<_ImageRes*>(n->m_pObject);
    if (res->m_strURL.equals(absolute)) return res;
  }
  return nullptr;
}

// Nothing in the document changes unless the resource exists and the bytes decode. The resource
// gets a plain pointer while pictures keeps the ownership; moving the unique_ptr leaves the
// picture's address as it was. A second delivery for one URL replaces the pointer, and the earlier
// picture stays in pictures until the document ends.
bool TestDocument::deliverImage(const char* url, const std::string& bytes) {
  _ImageRes* res = imageResource(url);
  if (!res) return false;
  auto picture = std::make_unique<_Image>();
  if (!picture->create(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<long>(bytes.size()))) {
    picture->remove();
    return false;
  }
  res->m_pImage = picture.get();
  res->m_fWaitSize = 1;
  pictures.push_back(std::move(picture));
  m_fNeedLayout = 1;
  return true;
}

// The callback deletes the node it is given, so whatever needs the node or its element has to come
// before the delete. Lists keep plain pointers, and one left behind would dangle.
void TestDocument::removeTagTree(_Tag* first) {
  forEachTagFrom(first, [&](_Tag* n) {
    if (!dying) {
      // No tick, move or view creation reaches a removed element.
      for (_ObList* nodes : {&m_iframeList, &m_embedList, &m_objectList}) nodes->removeEveryObj(n);
      if (_TagBeh* b = n->getBeh()) {
        unlinkForms(b);
        m_focusList.removeEveryObj(b);
        m_formFieldList.removeEveryObj(b);
        m_formList.removeEveryObj(b);
        forgetImageElement(*this, b);
        forgetMarqueeNode(this, n);
        for (auto* res : {b->m_pStyle ? b->m_pStyle->m_info.m_pBackgroundImage : nullptr,
                          b->m_pStyle ? b->m_pStyle->m_info.m_pListStyleImage : nullptr})
          if (res) res->m_users.removeEveryObj(b);
        const PictureLink link = pictureLinkOf(b);
        if (link.res && *link.res) (*link.res)->m_users.removeEveryObj(b);
      }
    }
    // A table's caption goes with it, its elements off the lists too.
    if (auto* table = dynamic_cast<_TagTABLE*>(n->getBeh())) removeTagTree(table->takeCaption());
    delete n;
  });
}

// Level 0 is entered ahead of the first other level, so that ordinary content keeps its pass. The
// values stay in order of arrival, without duplicates: 5, 5, -1 gives 0, 5, -1.
void TestDocument::addToZindex(int z) {
  if (z == 0) return;
  if (zindex.empty()) zindex.push_back(0);
  for (long v : zindex)
    if (v == z) return;
  zindex.push_back(z);
}

// Only notes the request for tests to read. A rule with both pictures is noted with its list-style
// URL alone.
void TestDocument::addToImgCSSResSet(_Style* style, const String& base) {
  const String& url = !style->m_info.m_strListStyleImage.isEmpty() ? style->m_info.m_strListStyleImage
                                                                    : style->m_info.m_strBackgroundImage;
  images.push_back({style, std::string(url.data() ? url.data() : "", static_cast<size_t>(url.length())),
                    std::string(base.data() ? base.data() : "", static_cast<size_t>(base.length()))});
}

_HTMLParser* TestDocument::newParser() { return new TestParser(this); }

// Counts the steps up to the top, so a node without a chain parent has depth 0.
int TestDocument::depthOf(const _Tag* node) {
  int depth = 0;
  for (const _Tag* p = node->chainParent(); p; p = p->chainParent()) ++depth;
  return depth;
}

void TestDocument::layoutPage(long width) {
  // The page starts at the BODY's margins.
  const _TagBODY* body = m_pBody;
  _PageLayoutStart start;
  start.x = body ? body->m_nMarginWidth : 0;
  start.y = body ? body->m_nMarginHeight : 0;
  start.width = width;
  // The rectangle's edges are inclusive, hence the + 1: top 0 and bottom 599 give a height of 600.
  start.viewHeight = htmlViewRect(&view).bottom() - htmlViewRect(&view).top() + 1;
  // Has to come before the layout, which would otherwise miss the sizes of pictures delivered
  // since the last one.
  applyArrivedImageSizes(m_imgResSet);
  const _PageLayoutResult r = layoutPageRoot(this, &root, start);
  // A float may reach below the last line, so the lower of the two ends the page. With a margin of
  // 8, lineY 108 and floatBottom 140 the height is 132.
  pageHeight = (r.lineY > r.floatBottom ? r.lineY : r.floatBottom) - start.y;
  pageWidth = r.maxRight;
  leftFrameBottoms = r.frameBottoms;
}

namespace {

constexpr uint32_t kUnset = 0xFFFFFE;

}  // namespace

void TestDocument::drawPaintport(PaintPort* port, long width, long height) { paintPage(this, &root, port, width, height); }

bool TestDocument::viewContext(const zelRect& visible, zelHVIEWPORT vp, PaintPort* port, zelRect& clip,
                               _DrawInfor& info) {
  // Cuts the visible part to the page on all four sides. If nothing is left, clip and info stay
  // untouched.
  const long right = std::min<long>(visible.right(), pageWidth), bottom = std::min<long>(visible.bottom(), pageHeight);
  const long left = std::max<long>(visible.left(), 0), top = std::max<long>(visible.top(), 0);
  if (right < left || bottom < top) return false;
  clip = zelRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom));
  _TagBODY* body = m_pBody;
  info = _DrawInfor();
  // Turns page coordinates into view coordinates: with visible.top() at 500, page row 520 is drawn
  // at row 20.
  info.m_lOffsetX = -visible.left();
  info.m_lOffsetY = -visible.top();
  info.m_dwBkColor = body ? static_cast<uint32_t>(body->m_nBgColor) : kUnset;
  info.m_dwTextColor = body ? static_cast<uint32_t>(body->m_nTextColor) : kUnset;
  info.m_dwLinkColor = body ? static_cast<uint32_t>(body->m_nLinkColor) : kUnset;
  // info keeps a pointer to the caller's clip, so clip has to live as long as info is used.
  info.m_pClip = &clip;
  info.m_nTarget = 0;
  info.m_hViewPort = vp;
  info.m_hPaintPort = port;
  return true;
}

int TestDocument::drawFocus(_TagBeh* element, const zelRect& visible, zelHVIEWPORT vp, PaintPort* port, bool on) {
  zelRect clip;
  _DrawInfor info;
  if (!element || !viewContext(visible, vp, port, clip, info)) return 0;
  zelViewPort_SetValue(vp, 5, 0);
  zelViewPort_SetValue(vp, 2, static_cast<long>(zelTRANSPARENT));
  if (auto* a = dynamic_cast<_TagA*>(element)) {
    // A block anchor holds its content and outlines it by itself. The content of other anchors
    // follows as siblings, which the loop below walks; without a closing node it runs to the last
    // sibling.
    if (a->isBlockAnchor()) return a->drawFocusRegion(&info, on);
    // Every element from the anchor's node to its closing node.
    for (_Tag* n = a->m_pTag; n; n = n->m_pNext) {
      if (_TagBeh* b = n->getBeh()) b->drawFocusRegion(&info, on);
      if (n == a->m_pCloseTag) break;
    }
    return 1;
  }
  // An element outside a link draws nothing, yet the result is still 1.
  if (element->m_pLink && element->m_pLink->m_fHasHref) return element->drawFocusRegion(&info, on);
  return 1;
}

void TestDocument::highLightTarget(_TagBeh* element, const zelRect& visible, zelHVIEWPORT vp) {
  zelRect clip;
  _DrawInfor info;
  if (!element || !viewContext(visible, vp, nullptr, clip, info)) return;
  zelViewPort_SetValue(vp, 2, static_cast<long>(zelWHITE));
  zelViewPort_SetValue(vp, 0, static_cast<long>(zelWHITE));
  if (element->m_pLink && element->m_pLink->m_fHasHref) element->highLight(&info);
}
