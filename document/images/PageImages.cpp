// The page's two image sets: registration of an element's picture and the
// upkeep when an element goes; loading comes with the page's loader jobs.
#include "document/page/HTMLPage.h"
#include "layout/css/Style.h"
#include "layout/image/ImageLinks.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/TagBeh.h"

namespace {

void removeFrom(_ObList& list, _Object* o) {
  while (void* pos = list.getObjPosition(o)) list.removeAt(pos);
}

}  // namespace

void _HTMLPage::addToImgResSet(_TagBeh* element) { addImageToResSet(m_imgResSet, m_strBaseURL, element); }
void _HTMLPage::addToImgCSSResSet(_Style*, const String&) {}
_ImageRes* _HTMLPage::addVTagBehImage(_TagBeh*) { return nullptr; }
int _HTMLPage::loadVTagBehImage(_ImageRes*, void*) { return 0; }
int _HTMLPage::loadViewImage(long, void*) { return 0; }
int _HTMLPage::loadRawImage(long, _ImageRes*) { return 0; }

void _HTMLPage::forgetPictureUser(_TagBeh* element) {
  if (!element->m_pStyle) return;
  const _StyleInfo& info = element->m_pStyle->m_info;
  for (_ImageRes* res : {info.m_pBackgroundImage, info.m_pListStyleImage})
    if (res) removeFrom(res->m_users, element);
}
