#include "layout/image/ImageLinks.h"

#include <climits>
#include <memory>
#include <utility>

#include "layout/elements/BodyElements.h"
#include "layout/image/ImageMap.h"
#include "layout/image/TagIMG.h"
#include "layout/table/TableElements.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/HTMLDocument.h"
#include "webbase/image/Image.h"
#include "webbase/url/URL.h"

namespace {

template <typename T, typename F>
void forEach(const _ObList& list, F f) {
  for (_ListNode* n = list.m_pFirst; n;) {
    _ListNode* next = n->m_pNext;
    f(static_cast<T*>(n->m_pObject));
    n = next;
  }
}

// The order in which resources lose their last user (browser thread).
uint64_t g_lostUsers = 0;

bool unused(const _ImageRes* res) { return !res->m_users.m_pFirst; }

// What a kept picture holds, in pixels of its frames.
long long keptPixels(const _ImageRes* res) {
  const _Image* image = res->m_pImage;
  if (!image || !image->isValid()) return 0;
  return static_cast<long long>(image->m_lWidth) * image->m_lHeight * image->m_lFrames;
}

// The resource without users that lost its last one first; null when none.
_ImageRes* oldestUnused(const _ObList& imgResSet) {
  _ImageRes* oldest = nullptr;
  forEach<_ImageRes>(imgResSet, [&](_ImageRes* r) {
    if (unused(r) && (!oldest || r->m_nUnusedSince < oldest->m_nUnusedSince)) oldest = r;
  });
  return oldest;
}

void dropFromSet(_ObList& imgResSet, _ImageRes* res) {
  imgResSet.removeEveryObj(res);
  // A load still running no longer reaches the page through it.
  res->m_pDocument = nullptr;
  _ImageRes::release(res);
}

// The user leaves res. A resource left without users goes unless it is
// worth keeping: its picture came, its load failed (a failed address is
// asked for once), or its load still runs (it may yet fail). Kept ones are
// bounded by keepFewUnusedPictures.
void leaveResource(_ObList& imgResSet, _ImageRes* res, _TagBeh* user) {
  res->m_users.removeEveryObj(user);
  if (!unused(res) || !imgResSet.getObjPosition(res)) return;
  const _Image* image = res->m_pImage;
  if ((image && image->isValid()) || res->m_fLoadFailed.load() || res->m_fLoadStarted.load()) {
    res->m_nUnusedSince = ++g_lostUsers;
    return;
  }
  dropFromSet(imgResSet, res);
}

// Drops the resources without users that lost them first until at most
// count stay, their pictures within pixels.
void keepUnused(_ObList& imgResSet, long count, long long pixels) {
  for (;;) {
    long kept = 0;
    long long held = 0;
    forEach<_ImageRes>(imgResSet, [&](_ImageRes* r) {
      if (!unused(r)) return;
      ++kept;
      held += keptPixels(r);
    });
    if (kept <= count && held <= pixels) return;
    _ImageRes* oldest = oldestUnused(imgResSet);
    if (!oldest) return;
    dropFromSet(imgResSet, oldest);
  }
}

}  // namespace

void keepFewUnusedPictures(_ObList& imgResSet) { keepUnused(imgResSet, kKeptUnusedPictures, kKeptUnusedPixels); }

bool usemapKey(const String& usemap, String& key) {
  const long hash = usemap.indexOf('#');
  if (hash < 0) return false;
  key = usemap.subString(hash + 1, usemap.length());
  return true;
}

void tagImgLinkToMap(_TagIMG* img, const _ObList& maps) {
  String key;
  if (!img || !usemapKey(img->m_strUseMap, key)) return;
  for (_ListNode* n = maps.m_pFirst; n; n = n->m_pNext) {
    auto* map = static_cast<_TagMAP*>(n->m_pObject);
    if (!map->m_strName.isEmpty() && map->m_strName.equals(key)) {
      img->m_pMap = map;
      return;
    }
  }
}

void tagMapLinkByImg(_TagMAP* map, const _ObList& imgs) {
  if (!map) return;
  for (_ListNode* n = imgs.m_pFirst; n; n = n->m_pNext) {
    auto* img = static_cast<_TagIMG*>(n->m_pObject);
    String key;
    if (img->m_strUseMap.isEmpty() || img->m_pMap || !usemapKey(img->m_strUseMap, key)) continue;
    if (key.equals(map->m_strName)) img->m_pMap = map;
  }
}

void addImageToResSet(_ObList& imgResSet, const String& base, _TagBeh* element) {
  auto* user = dynamic_cast<_ImageSizeUser*>(element);
  if (!user || user->imageSource().isEmpty()) return;
  _ImageRes*& link = user->imageResource();
  const bool first = link == nullptr;
  _ImageRes* res = addPictureToResSet(imgResSet, base, user->imageSource(), element, link);
  if (res && first && user->waitsForImageSize()) res->m_fWaitSize = 1;
}

_ImageRes* addPictureToResSet(_ObList& imgResSet, const String& base, const String& text, _TagBeh* user,
                              _ImageRes*& link) {
  if (!user || text.isEmpty()) return nullptr;
  _URL resolved(base, text);
  const String url = resolved.getHref();
  _ImageRes* old = link;
  if (old && old->m_strURL.equals(url)) return old;
  _ImageRes* res = nullptr;
  forEach<_ImageRes>(imgResSet, [&](_ImageRes* r) {
    if (!res && r->m_strURL.equals(url)) res = r;
  });
  const bool made = !res;
  if (made) {
    // Held until the set has it: a failed allocation before leaves nothing.
    auto fresh = std::make_unique<_ImageRes>();
    fresh->m_strURL = url;
    if (resolved.getType() == URL_TYPE_HTTP) fresh->m_parsedURL.take(std::move(resolved));
    imgResSet.addTail(fresh.get());
    res = fresh.release();
  }
  res->m_users.addTail(user);
  link = res;
  if (old) leaveResource(imgResSet, old, user);
  // A script naming a new address at every turn of one run keeps no more
  // than the count; their pictures wait for the next layout (the markup
  // being written may still name them).
  if (made) keepUnused(imgResSet, kKeptUnusedPictures, LLONG_MAX);
  return res;
}

PictureLink pictureLinkOf(_TagBeh* b) {
  if (auto* body = dynamic_cast<_TagBODY*>(b)) return {&body->m_strBackground, &body->m_pBackImage};
  if (auto* t = dynamic_cast<_TagTABLE*>(b)) return {&t->m_strBackground, &t->m_pBackImage};
  if (auto* r = dynamic_cast<_TagTR*>(b)) return {&r->m_strBackground, &r->m_pBackImage};
  if (auto* c = dynamic_cast<_TagTD*>(b)) return {&c->m_strBackground, &c->m_pBackImage};
  return {};
}

void applyArrivedImageSizes(_ObList& imgResSet) {
  forEach<_ImageRes>(imgResSet, [](_ImageRes* res) {
    const _Image* image = res->m_pImage;
    if (!res->m_fWaitSize || !image || !image->isValid()) return;
    forEach<_TagBeh>(res->m_users, [&](_TagBeh* user) {
      if (auto* sized = dynamic_cast<_ImageSizeUser*>(user)) sized->setSizeFromImage(image->m_lWidth, image->m_lHeight);
    });
    res->m_fWaitSize = 0;
  });
}

void leavePicture(_ObList& imgResSet, _ImageRes*& link, _TagBeh* user) {
  _ImageRes* res = link;
  if (!res) return;
  link = nullptr;
  leaveResource(imgResSet, res, user);
}

void forgetImageElement(_HTMLDocument& doc, _TagBeh* element) {
  if (auto* img = dynamic_cast<_TagIMG*>(element)) doc.m_tagImgList.removeEveryObj(img);
  if (auto* user = dynamic_cast<_ImageSizeUser*>(element)) {
    leavePicture(doc.m_imgResSet, user->imageResource(), element);
  } else if (auto* map = dynamic_cast<_TagMAP*>(element)) {
    doc.m_tagMapList.removeEveryObj(map);
    forEach<_TagIMG>(doc.m_tagImgList, [&](_TagIMG* i) {
      if (i->m_pMap == map) i->m_pMap = nullptr;
    });
  } else if (auto* area = dynamic_cast<_TagAREA*>(element)) {
    forEach<_TagMAP>(doc.m_tagMapList, [&](_TagMAP* m) { m->removeArea(area); });
  }
}
