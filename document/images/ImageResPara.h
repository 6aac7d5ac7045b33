// The request record of one image load job: the page, the resource, the
// view window to tell and the picture the HTTP road decodes on the loader
// thread before handing it to the page. The load's callback owns and
// deletes it, or the message that takes it to the page. While it lives it
// holds a reference to the resource, so the resource outlives a page that
// lost it until the load ends, and the resource's load counts as started:
// no second load of the picture goes out while this one's may still be
// taken by the page.
#pragma once

#include <memory>

#include "document/page/PageMemory.h"
#include "layout/tree/BrowserConfig.h"
#include "webbase/image/Image.h"

class _HTMLDocument;
class _Job;

class _ImageResPara : public _Object {
 public:
  _ImageResPara(_HTMLDocument* document, _ImageRes* res);
  ~_ImageResPara() override;
  _ImageResPara(const _ImageResPara&) = delete;
  _ImageResPara& operator=(const _ImageResPara&) = delete;

  _HTMLDocument* m_pDocument;
  _ImageRes* m_pRes;
  // The resource's notify target when the load started: the loader threads
  // read this copy, the browser thread alone the resource's own.
  const intptr_t m_hNotify;
  std::unique_ptr<_Image> m_pImage;
  // The HTTP job now carrying the record (its size cap stops it) and the
  // redirects followed to get there.
  _Job* m_pJob = nullptr;
  int m_nHops = 0;
  // The load's end was told (a size stop posts it before the job ends).
  bool m_fSettled = false;
  // The load ended for the page then shown without a picture: the resource
  // is marked failed when the record goes.
  bool m_fNoPicture = false;
  // The memory bound of the page's top page, and what the picture took of
  // it; given back with the record unless the page kept the picture.
  std::shared_ptr<PageMemory> m_pMemory;
  size_t m_nCharged = 0;
};
