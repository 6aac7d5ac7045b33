// Picture resources of the page set that lose their last user: markup a
// script writes again and sources it sets. What stays for the markup to
// find again (a picture that came, a failed address, a load on its way),
// and how much of it a page that names a new address at every step keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/page/PageMemory.h"
#include "document/tests/support/MarkupPage.h"
#include "layout/image/ImageLinks.h"
#include "layout/image/TagIMG.h"
#include "layout/tests/support/BmpPicture.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/Tag.h"
#include "webbase/image/Image.h"
#include "webbase/markup/TagNames.h"

namespace {

_TagBeh* nth(_Tag* first, int id, int n = 0) {
  _TagBeh* found = nullptr;
  forEachTagFrom(first, [&](_Tag* t) {
    if (!found && t->m_nID == id && t->getBeh() && n-- == 0) found = t->getBeh();
  });
  return found;
}

_TagIMG* imgOf(MarkupPage& p, int n = 0) { return dynamic_cast<_TagIMG*>(nth(p.first(), TAG_IMG, n)); }

// A picture of w x h decoded into res, charged to the page as a load's is.
void arrive(MarkupPage& p, _ImageRes* res, int w, int h) {
  static const std::vector<unsigned char> large = bmp(640, 480, 0x336699);
  const std::vector<unsigned char> bytes = w == 640 && h == 480 ? large : bmp(w, h, 0x336699);
  auto image = std::make_unique<_Image>();
  ASSERT_TRUE(image->create(bytes.data(), static_cast<long>(bytes.size())));
  const size_t charged = static_cast<size_t>(w) * h * 4;
  if (!p.page.memory()->take(charged)) {
    image->remove();
    FAIL() << "the page's memory bound is reached";
  }
  res->m_fLoadStarted = 0;
  res->adoptImage(std::move(image), std::make_unique<PageCharge>(p.page.memory(), charged));
  // As the view does for a picture whose elements went while it came.
  if (!res->m_users.m_pFirst) keepFewUnusedPictures(p.page.m_imgResSet);
}

// The layout that follows a script's change.
void relayout(MarkupPage& p) {
  p.page.m_fNeedLayout = 1;
  p.page.layout();
}

bool inSet(MarkupPage& p, _ImageRes* res) { return p.page.m_imgResSet.getObjPosition(res) != nullptr; }

struct LeftCase {
  const char* what;
  std::function<void(MarkupPage&, _ImageRes*)> before;  // what became of the picture before its IMG went
  bool stays;
};

TEST(UnusedPictures, WhatStaysWhenMarkupWrittenAgainDropsItsLastImg) {
  const LeftCase cases[] = {
      {"never asked for", [](MarkupPage&, _ImageRes*) {}, false},
      {"its picture came", [](MarkupPage& p, _ImageRes* r) { arrive(p, r, 16, 16); }, true},
      {"its load failed", [](MarkupPage&, _ImageRes* r) { r->m_fLoadFailed = 1; }, true},
      {"its load runs", [](MarkupPage&, _ImageRes* r) { r->m_fLoadStarted = 1; }, true},
  };
  for (const LeftCase& c : cases) {
    SCOPED_TRACE(c.what);
    MarkupPage p("<span><img src=icon.png></span>");
    _TagBeh* span = nth(p.first(), TAG_SPAN);
    ASSERT_TRUE(span && imgOf(p));
    _ImageRes* res = imgOf(p)->m_pImageRes;
    ASSERT_NE(res, nullptr);
    c.before(p, res);
    span->setInnerHTML("");
    EXPECT_EQ(inSet(p, res), c.stays);
    EXPECT_EQ(p.page.m_imgResSet.m_nCount, c.stays ? 1 : 0);
    span->setInnerHTML("<img src=icon.png>");
    ASSERT_NE(imgOf(p), nullptr);
    // Written again, the markup finds what stayed: a picture that came is
    // shown and asked for no more, a failed or running one not again.
    if (c.stays) {
      EXPECT_EQ(imgOf(p)->m_pImageRes, res);
      EXPECT_EQ(p.page.addVTagBehImage(imgOf(p)), nullptr);
    }
    EXPECT_EQ(p.page.m_imgResSet.m_nCount, 1);
    relayout(p);
    EXPECT_EQ(p.page.m_imgResSet.m_nCount, 1);
    if (c.stays && inSet(p, res)) res->m_fLoadStarted = 0;
  }
}

// Two IMGs share a picture: one going leaves it to the other, and a source
// set back to the picture's address finds it there.
TEST(UnusedPictures, APictureSharedByTwoImgsStaysWithTheOneLeft) {
  MarkupPage p("<img src=a.png><span><img src=a.png></span>");
  _TagIMG* first = imgOf(p);
  ASSERT_TRUE(first && imgOf(p, 1));
  _ImageRes* res = first->m_pImageRes;
  ASSERT_EQ(imgOf(p, 1)->m_pImageRes, res);
  arrive(p, res, 32, 32);
  nth(p.first(), TAG_SPAN)->setInnerHTML("");
  ASSERT_TRUE(inSet(p, res));
  EXPECT_EQ(res->m_users.m_nCount, 1);
  EXPECT_EQ(res->m_users.m_pFirst->m_pObject, static_cast<_TagBeh*>(first));
  first->m_strSrc = String("b.png");
  ASSERT_NE(p.page.addVTagBehImage(first), nullptr);
  EXPECT_TRUE(inSet(p, res));  // its picture came: kept for a while
  first->m_strSrc = String("a.png");
  EXPECT_EQ(p.page.addVTagBehImage(first), nullptr);
  EXPECT_EQ(first->m_pImageRes, res);
}

// A new address at every step, the old one's IMG gone (markup written
// again) or given the new source (a script sets src); the picture comes
// before the step, after it, or the load fails. The page set and the
// page's counted memory stay within a few pictures; the last address is
// still known.
struct StepCase {
  const char* what;
  bool markup;  // else a script sets the source
  enum { kBefore, kAfter, kFails } end;
};

TEST(UnusedPictures, ANewAddressAtEveryStepKeepsAFew) {
  const StepCase cases[] = {
      {"markup, picture before the next step", true, StepCase::kBefore},
      {"markup, picture after the next step", true, StepCase::kAfter},
      {"markup, failed loads", true, StepCase::kFails},
      {"source, picture before the next step", false, StepCase::kBefore},
      {"source, picture after the next step", false, StepCase::kAfter},
      {"source, failed loads", false, StepCase::kFails},
  };
  constexpr size_t kPicture = 640 * 480 * 4;
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.what);
    MarkupPage p("<span><img src=pic/0.png></span>");
    _TagBeh* span = nth(p.first(), TAG_SPAN);
    _ImageRes* last = nullptr;
    size_t most = 0;
    long largest = 0;
    // Past the count kept for failed addresses; for pictures, fifty past
    // what is kept of them.
    const int steps = c.end == StepCase::kFails ? 2 * kKeptUnusedPictures : 60;
    for (int i = 1; i <= steps; ++i) {
      _ImageRes* before = imgOf(p)->m_pImageRes;
      before->m_fLoadStarted = 1;
      if (c.end == StepCase::kBefore) arrive(p, before, 640, 480);
      if (c.end == StepCase::kFails) {
        before->m_fLoadStarted = 0;
        before->m_fLoadFailed = 1;
      }
      const std::string src = "pic/" + std::to_string(i) + ".png";
      if (c.markup) {
        span->setInnerHTML(("<img src=" + src + ">").c_str());
      } else {
        imgOf(p)->m_strSrc = String(src.c_str());
        ASSERT_NE(p.page.addVTagBehImage(imgOf(p)), nullptr);
      }
      relayout(p);
      if (c.end == StepCase::kAfter && inSet(p, before)) arrive(p, before, 640, 480);
      last = before;
      most = std::max(most, p.page.memory()->used());
      largest = std::max(largest, static_cast<long>(p.page.m_imgResSet.m_nCount));
    }
    if (c.end == StepCase::kFails) {
      EXPECT_LE(largest, kKeptUnusedPictures + 1);
      EXPECT_TRUE(inSet(p, last));
    } else {
      EXPECT_LE(most, 5 * kPicture);
      EXPECT_LE(largest, 6);
    }
  }
}

}  // namespace
