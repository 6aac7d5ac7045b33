// The page's two image sets: registration, the loads with the page's
// request lines and client tag, and the upkeep when an element goes.
#include <string>

#include "document/images/ImageSets.h"
#include "document/page/HTMLPage.h"
#include "layout/css/Style.h"
#include "layout/image/ImageLinks.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/TagBeh.h"

ImageLoadOrigin _HTMLPage::imageOrigin() const { return ImageLoadOrigin{m_strURL, isTrusted(), m_lClientTag}; }

void _HTMLPage::addToImgResSet(_TagBeh* element) { registerPageImage(*this, element); }

void _HTMLPage::addToImgCSSResSet(_Style* rule, const String& base) {
  registerRuleImages(*this, m_imgCSSResSet, rule, base);
}

_ImageRes* _HTMLPage::addVTagBehImage(_TagBeh* element) { return registerChangedImage(*this, element); }

int _HTMLPage::loadVTagBehImage(_ImageRes* res, void* notifyTarget) {
  return loadChangedImage(*this, res, m_lXctID, reinterpret_cast<intptr_t>(notifyTarget), imageOrigin());
}

int _HTMLPage::loadViewImage(long xctID, void* notifyTarget) {
  return loadPageImages(*this, m_imgCSSResSet, xctID, reinterpret_cast<intptr_t>(notifyTarget), imageOrigin());
}

int _HTMLPage::loadRawImage(long xctID, _ImageRes* res) { return loadImageResource(this, xctID, res, imageOrigin()); }

void _HTMLPage::forgetPictureUser(_TagBeh* element) {
  // A background of the page set leaves it as a picture does; style
  // pictures stay with their rules.
  const PictureLink link = pictureLinkOf(element);
  if (link.res) leavePicture(m_imgResSet, *link.res, element);
  if (!element->m_pStyle) return;
  const _StyleInfo& info = element->m_pStyle->m_info;
  for (_ImageRes* res : {info.m_pBackgroundImage, info.m_pListStyleImage})
    if (res) res->m_users.removeEveryObj(element);
}
