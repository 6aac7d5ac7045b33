// Lookups in a laid-out page: anchors of URL fragments, elements by id,
// forms and fields by name, link URLs, forms and fields leaving the page,
// and IMGs linked to the MAP their usemap names.
#include <gtest/gtest.h>

#include <string>

#include "document/images/ImageResPara.h"
#include "document/lookup/ElementLookup.h"
#include "document/tests/support/MarkupPage.h"
#include "document/tests/support/PageTestKit.h"
#include "layout/elements/TagA.h"
#include "layout/forms/TagFORM.h"
#include "layout/forms/TagINPUT.h"
#include "layout/image/ImageMap.h"
#include "layout/image/TagIMG.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

std::string text(const String& s) { return s.data() ? std::string(s.data(), s.length()) : std::string(); }

class Lookup : public testing::Test, public PageTest {
 protected:
  void layOut() { doc.layoutPage(640); }
};

struct AnchorCase {
  const char* url;
  const char* expect;  // "p" the paragraph's corner, "top" the top DIV's, "none" (-1, -1)
};

TEST_F(Lookup, AnchorsOfFragments) {
  build.open(TAG_P, "", "before");
  build.close(TAG_P);
  _TagBeh* top = build.openContainer(TAG_DIV, "id=top", "top text");
  build.close(TAG_DIV);
  build.open(TAG_A, "name=TOP2");
  build.close(TAG_A);
  build.open(TAG_A, "name=empty");
  build.close(TAG_A);
  _TagBeh* para = build.open(TAG_P, "", "the paragraph");
  build.close(TAG_P);
  build.openContainer(TAG_DIV, "", "inner");
  build.open(TAG_A, "name=last");
  build.close(TAG_A);
  build.close(TAG_DIV);
  build.finish();
  layOut();
  const Point none(-1, -1);
  ASSERT_NE(top->getLeftTop(), para->getLeftTop());
  const AnchorCase cases[] = {
      {"http://h/p.htm", "none"},        // no '#'
      {"http://h/p.htm#", "none"},       // '#' the last character
      {"http://h/p.htm#Top", "top"},     // id, any case
      {"http://h/p.htm#top2", "p"},      // an A's name any case; empty, so what follows
      {"http://h/p.htm#empty", "p"},     // empty anchor before a paragraph
      {"http://h/p.htm#last", "none"},   // empty anchor ending its parent
      {"http://h/p.htm#nothing", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const Point at = anchorPos(&doc.root, String(c.url));
    const std::string want = c.expect;
    if (want == "none") {
      EXPECT_EQ(at, none) << c.url;
    } else if (want == "top") {
      EXPECT_EQ(at, top->getLeftTop()) << c.url;
    } else if (want == "p") {
      EXPECT_EQ(at, para->getLeftTop()) << c.url;
    }
  }
}

TEST_F(Lookup, ElementsById) {
  _TagBeh* a = build.openContainer(TAG_DIV, "id=Alpha", "a");
  build.close(TAG_DIV);
  _TagBeh* b = build.open(TAG_P, "id=beta", "b");
  build.close(TAG_P);
  build.finish();
  struct {
    const char* id;
    _TagBeh* want;
  } rows[] = {{"alpha", a}, {"missing", nullptr}, {"BETA", b}, {"", nullptr}, {nullptr, nullptr}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id ? r.id : "(null)");
    EXPECT_EQ(tagById(&doc.root, r.id), r.want);
  }
}

TEST_F(Lookup, FormsAndFieldsByName) {
  auto* byName = dynamic_cast<_TagFORM*>(build.open(TAG_FORM, "name=f"));
  auto* field = dynamic_cast<_TagINPUT*>(build.single(TAG_INPUT, "name=q"));
  auto* byId = dynamic_cast<_TagINPUT*>(build.single(TAG_INPUT, "id=r"));
  build.close(TAG_FORM);
  auto* second = dynamic_cast<_TagFORM*>(build.open(TAG_FORM, "id=g"));
  build.close(TAG_FORM);
  build.finish();
  ASSERT_TRUE(byName && field && byId && second);
  struct {
    const char* name;
    _TagFORM* want;
  } forms[] = {{"f", byName}, {"F", nullptr}, {"g", second}, {"G", nullptr}, {nullptr, nullptr}};
  for (const auto& r : forms) EXPECT_EQ(formByName(doc.m_formList, r.name), r.want) << (r.name ? r.name : "(null)");
  EXPECT_EQ(formFieldByName(doc.m_formList, byName, "q"), field);
  EXPECT_EQ(formFieldByName(doc.m_formList, byName, "r"), byId);
  EXPECT_EQ(formFieldByName(doc.m_formList, byName, "Q"), nullptr);
  EXPECT_EQ(formFieldByName(doc.m_formList, nullptr, "q"), nullptr);
  EXPECT_EQ(formFieldByName(doc.m_formList, byName, nullptr), nullptr);

  // The form leaves the page: its fields work on outside any form.
  forgetForm(doc.m_formList, byName);
  EXPECT_EQ(field->m_pForm, nullptr);
  EXPECT_EQ(byId->m_pForm, nullptr);
  EXPECT_EQ(formByName(doc.m_formList, "f"), nullptr);
  EXPECT_EQ(formFieldByName(doc.m_formList, byName, "q"), nullptr);
  EXPECT_NE(doc.m_formFieldList.getObjPosition(field), nullptr);
  forgetFormField(doc.m_formFieldList, field);
  EXPECT_EQ(doc.m_formFieldList.getObjPosition(field), nullptr);
}

TEST_F(Lookup, FieldLeavingItsForm) {
  auto* form = dynamic_cast<_TagFORM*>(build.open(TAG_FORM, "name=f"));
  auto* field = dynamic_cast<_TagINPUT*>(build.single(TAG_INPUT, "name=q"));
  build.close(TAG_FORM);
  build.finish();
  ASSERT_TRUE(form && field);
  ASSERT_EQ(field->m_pForm, form);
  forgetFormField(doc.m_formFieldList, field);
  EXPECT_EQ(field->m_pForm, nullptr);
  EXPECT_EQ(form->m_fieldList.getObjPosition(field), nullptr);
  EXPECT_EQ(doc.m_formFieldList.getObjPosition(field), nullptr);
  EXPECT_EQ(formFieldByName(doc.m_formList, form, "q"), nullptr);
}

// A form and its fields leaving the page in either order: no field is
// left on a form's list without naming it, so freeing a field first leaves
// nothing behind for the form's removal to reach.
TEST_F(Lookup, FormAndFieldsLeaveInEitherOrder) {
  struct Row {
    bool formFirst;
    _TagFORM* form = nullptr;
    _TagINPUT* gone = nullptr;  // leaves with the form
    _TagINPUT* kept = nullptr;  // stays on the page
  } rows[] = {{true}, {false}};
  for (Row& r : rows) {
    r.form = dynamic_cast<_TagFORM*>(build.open(TAG_FORM, "name=f"));
    r.gone = dynamic_cast<_TagINPUT*>(build.single(TAG_INPUT, "name=a"));
    r.kept = dynamic_cast<_TagINPUT*>(build.single(TAG_INPUT, "name=b"));
    build.close(TAG_FORM);
  }
  build.finish();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.formFirst ? "form first" : "field first");
    ASSERT_TRUE(r.form && r.gone && r.kept);
    ASSERT_EQ(r.gone->m_pForm, r.form);
    if (r.formFirst) forgetForm(doc.m_formList, r.form);
    forgetFormField(doc.m_formFieldList, r.gone);
    if (!r.formFirst) forgetForm(doc.m_formList, r.form);
    for (_TagINPUT* field : {r.gone, r.kept}) {
      EXPECT_EQ(field->m_pForm, nullptr);
      EXPECT_EQ(r.form->m_fieldList.getObjPosition(field), nullptr);
    }
    EXPECT_EQ(doc.m_formFieldList.getObjPosition(r.gone), nullptr);
    EXPECT_NE(doc.m_formFieldList.getObjPosition(r.kept), nullptr);
  }
}

TEST_F(Lookup, LinkUrls) {
  // A links take their href resolved against the page when they are made.
  doc.m_strBaseURL = String("http://h/dir/page.htm");
  struct {
    const char* attr;
    const char* want;
  } rows[] = {
      {"href=next.htm", "HTTP://h/dir/next.htm"},
      {"href=\"#part\"", "HTTP://h/dir/page.htm#part"},
      {"href=/abs.htm", "HTTP://h/abs.htm"},
      {"name=plain", ""},
  };
  for (const auto& r : rows) {
    _TagBeh* a = build.open(TAG_A, r.attr, "link");
    build.close(TAG_A);
    EXPECT_EQ(text(hyperLinkOf(a, Point(0, 0), doc.m_strBaseURL)), r.want) << r.attr;
  }
  EXPECT_EQ(text(hyperLinkOf(nullptr, Point(0, 0), doc.m_strBaseURL)), "");
}

TEST_F(Lookup, EveryImgNamingAMapIsLinked) {
  struct {
    const char* usemap;
    bool linked;
  } before[] = {{"usemap=#m", true}, {"usemap=x.htm#m", true}, {"usemap=#M", false}, {"usemap=m", false}};
  std::vector<_TagIMG*> imgs;
  for (const auto& r : before) imgs.push_back(dynamic_cast<_TagIMG*>(build.single(TAG_IMG, r.usemap)));
  auto* map = dynamic_cast<_TagMAP*>(build.open(TAG_MAP, "name=m"));
  build.close(TAG_MAP);
  auto* after = dynamic_cast<_TagIMG*>(build.single(TAG_IMG, "usemap=#m"));
  build.finish();
  ASSERT_NE(map, nullptr);
  for (size_t i = 0; i < imgs.size(); ++i) {
    ASSERT_NE(imgs[i], nullptr);
    EXPECT_EQ(imgs[i]->m_pMap, before[i].linked ? map : nullptr) << before[i].usemap;
  }
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->m_pMap, map);
}

// The same questions asked of the page object built from markup, with its
// own checks: body pages only, the search state it keeps, maps linked to
// the IMGs before and after them, and a picture resource leaving with its
// last IMG (taken out of the page's state) unless its load still runs.
_TagBeh* behaviourOf(_Tag* first, int id, int nth = 0) {
  _TagBeh* found = nullptr;
  forEachTagFrom(first, [&](_Tag* n) {
    if (!found && n->m_nID == id && n->getBeh() && nth-- == 0) found = n->getBeh();
  });
  return found;
}

TEST(PageLookup, PageAnswersAndKeepsItsSearchState) {
  MarkupPage p("<DIV ID=alpha>a</DIV><A NAME=TOP></A><P>text</P>");
  _TagBeh* alpha = behaviourOf(p.first(), TAG_DIV);
  _TagBeh* para = behaviourOf(p.first(), TAG_P);
  ASSERT_TRUE(alpha && para);
  p.page.setWidth(640);
  EXPECT_EQ(p.page.getTagObjById("ALPHA"), alpha);
  EXPECT_EQ(p.page.getTagObjById("gone"), nullptr);  // right after a hit
  EXPECT_EQ(p.page.getPos(String("http://box/page.htm#top")), para->getLeftTop());
  EXPECT_EQ(text(p.page.m_strSearchKey), "top");
  EXPECT_EQ(p.page.getPos(String("http://box/page.htm#")), Point(-1, -1));
  p.page.m_nContentKind = _HTMLPage::kKindFrameset;
  EXPECT_EQ(p.page.getTagObjById("alpha"), nullptr);
  EXPECT_EQ(p.page.getPos(String("http://box/page.htm#top")), Point(-1, -1));
  p.page.m_nContentKind = _HTMLPage::kKindBody;
}

TEST(PageLookup, ImgsBeforeAndAfterTheirMapAreLinked) {
  MarkupPage p("<IMG SRC=a.png USEMAP=#m><IMG SRC=b.png USEMAP=#m><IMG SRC=c.png USEMAP=#n>"
               "<MAP NAME=m><AREA HREF=x COORDS=0,0,5,5></MAP><IMG SRC=d.png USEMAP=#m>");
  auto* map = dynamic_cast<_TagMAP*>(behaviourOf(p.first(), TAG_MAP));
  ASSERT_NE(map, nullptr);
  const _TagMAP* want[] = {map, map, nullptr, map};
  for (int i = 0; i < 4; ++i) {
    auto* img = dynamic_cast<_TagIMG*>(behaviourOf(p.first(), TAG_IMG, i));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->m_pMap, want[i]) << i;
  }
}

TEST(PageLookup, ALastImgTakesItsResourceUnlessItsLoadRuns) {
  MarkupPage p("<IMG SRC=a.png><IMG SRC=http://box/a.png><IMG SRC=b.png>");
  auto* one = dynamic_cast<_TagIMG*>(behaviourOf(p.first(), TAG_IMG, 0));
  auto* two = dynamic_cast<_TagIMG*>(behaviourOf(p.first(), TAG_IMG, 1));
  auto* other = dynamic_cast<_TagIMG*>(behaviourOf(p.first(), TAG_IMG, 2));
  ASSERT_TRUE(one && two && other);
  _ImageRes* shared = one->m_pImageRes;
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(two->m_pImageRes, shared);
  p.page.delTagImgFromTree(one);
  EXPECT_NE(p.page.m_imgResSet.getObjPosition(shared), nullptr);  // one user left
  p.page.delTagImgFromTree(two);
  EXPECT_EQ(p.page.m_imgResSet.getObjPosition(shared), nullptr);

  // A load of b.png runs (its record holds the resource): the resource
  // leaves the set with its last user but lives until the load ends.
  _ImageRes* loading = other->m_pImageRes;
  auto* record = new _ImageResPara(&p.page, loading);
  p.page.delTagImgFromTree(other);
  EXPECT_EQ(p.page.m_imgResSet.getObjPosition(loading), nullptr);
  EXPECT_EQ(text(loading->m_strURL), "HTTP://box/b.png");
  EXPECT_EQ(loading->m_users.m_pFirst, nullptr);
  delete record;  // the load's end; ASan sees the resource go
}

}  // namespace
