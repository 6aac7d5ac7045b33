/*
 * Reads a VOD menu page in one forward pass over its tags. Tags before the ylm element are
 * skipped; after it, each start tag adds to the page according to the current state, and each end
 * tag may move the state back. The page owns every row and icon as soon as it is attached, while
 * the reader keeps only plain pointers to the place it is filling. The read ends at the vod end
 * tag or when the text is used up.
 */
#include "signage/documents/VODPageReader.h"

#include <memory>

#include "signage/documents/ChannelAttributes.h"
#include "signage/documents/ReaderSource.h"
#include "signage/documents/YLMReader.h"

namespace {

class VODPageReader {
 public:
  VODPageReader(const String& text, _URL* url) : src_(text, tagXMLName2ID_Main), url_(url), base_(documentBase(url)) {}

  _RSSChannelVOD_YLM* read();

 private:
  // False when the page ends here (a vod end tag).
  bool tag(int id, bool close);
  void icon();

  _HTMLSource src_;
  _URL* url_;
  String base_;
  std::unique_ptr<_RSSChannelVOD_YLM> page_;
  // 0 is page level, 1 inside vod, 2 inside a frame of it, 3 inside the video setting. A tag that
  // does not fit the state creates nothing.
  int state_ = 0;
  int frames_ = 0;
  int icons_ = 0;
  _RSSChannelVODUI_ROW* row_ = nullptr;
};

_RSSChannelVOD_YLM* VODPageReader::read() {
  _TagInfor t;
  do {
    if (!src_.getNextTag(&t)) return nullptr;
  } while (t.m_nTagID != YLM_TAG_YLM);
  page_ = std::make_unique<_RSSChannelVOD_YLM>();
  while (!src_.isEmpty()) {
    // A failed call alone does not end the page; the loop runs until the source reports itself
    // empty.
    if (!src_.getNextTag(&t)) continue;
    if (t.m_nTagID < 0 || t.m_nTagID > YLM_TAG_VOD) continue;
    if (!tag(t.m_nTagID, t.m_fClose != 0)) break;
  }
  // This waits until all rows and icons are attached.
  if (page_->m_pVodUI) page_->m_pVodUI->init();
  return page_.release();
}

bool VODPageReader::tag(int id, bool close) {
  if (close) {
    // Nothing behind the menu is read, so a logo or video setting counts only when it comes before
    // this end tag.
    if (id == YLM_TAG_VOD) return false;
    if (id == YLM_TAG_FRAME && state_ == 2) state_ = 1;
    if (id == YLM_TAG_VIDEOSETTING) state_ = 0;
    return true;
  }
  switch (id) {
    case YLM_TAG_VOD:
      if (state_ != 0) break;
      delete page_->m_pVodUI;  // a vod after the video setting's end starts anew
      page_->m_pVodUI = new _RSSChannelVODUI();
      {
        String attr = tagAttributeText(src_);
        parseXMLAttribute_VOD(page_->m_pVodUI, attr, url_);
      }
      // The old row belonged to the menu just replaced, so it must not be used again.
      row_ = nullptr;
      state_ = 1;
      frames_ = icons_ = 0;
      break;
    case YLM_TAG_FRAME:
      if (state_ != 1 || !page_->m_pVodUI) break;
      row_ = new _RSSChannelVODUI_ROW();
      {
        String attr = tagAttributeText(src_);
        parseXMLAttribute_ROW(row_, attr, url_);
      }
      page_->m_pVodUI->m_listRows.addTail(row_);
      state_ = 2;
      ++frames_;
      icons_ = 0;
      break;
    case YLM_TAG_ICON:
      icon();
      break;
    case YLM_TAG_LOGO:
      if (!page_->m_pLogo) {
        page_->m_pLogo = new _RSSChannelLOGO_IMG();
        String attr = tagAttributeText(src_);
        parseXMLAttribute_LOGO(page_->m_pLogo, attr, url_);
      }
      // The element's content is consumed even when a second logo is ignored, so tags inside it
      // are not taken for page elements.
      elementText(src_, "/LOGO", 5);
      break;
    case YLM_TAG_VIDEOSETTING:
      if (state_ != 0) break;
      if (!page_->m_pVideoSetting) {
        page_->m_pVideoSetting = new _RSSChannelVIDEOSETTING();
        String attr = tagAttributeText(src_);
        parseXMLAttribute_VIDEOSETTING(page_->m_pVideoSetting, attr);
      }
      state_ = 3;
      break;
    case YLM_TAG_BUFFERING_LOGO: {
      String attr = tagAttributeText(src_);
      _RSSChannelVIDEOSETTING* setting = page_->m_pVideoSetting;
      if (state_ == 3 && !attr.isEmpty() && setting && !setting->m_pBufferingOsd) {
        setting->m_pBufferingOsd = new _RSSChanne_BUFFERING_OSD();
        parseXMLAttribute_BUFFERING_OSD(setting->m_pBufferingOsd, attr, url_);
      }
      elementText(src_, "/buffering_logo", 15);
      break;
    }
    default:
      break;
  }
  return true;
}

void VODPageReader::icon() {
  _RSSChannelVODUI_IMG* made = nullptr;
  _RSSChannelVODUI* vod = page_->m_pVodUI;
  if (state_ == 2 && vod && row_) {
    made = new _RSSChannelVODUI_IMG();
    // The attributes must be taken before elementText runs, because that call moves the tag
    // positions on to the end tag.
    String attr = tagAttributeText(src_);
    if (!attr.isEmpty()) {
      // A picture address resolves against the menu's base, else the page's own. A link prefers
      // the row's link base, then the menu's link base, then the same two.
      const String& srcBase = !vod->m_strBaseUrl.isEmpty() ? vod->m_strBaseUrl : base_;
      const String& hrefBase = !row_->m_strHrefBase.isEmpty()  ? row_->m_strHrefBase
                        : !vod->m_strHrefBase.isEmpty() ? vod->m_strHrefBase
                        : !vod->m_strBaseUrl.isEmpty()  ? vod->m_strBaseUrl
                                                        : base_;
      parseXMLAttribute_VODUI_IMG(made, attr, srcBase, hrefBase, url_);
    }
    // frames_ already counts the current row, hence the minus one: the second icon of the first
    // frame gets row 0, column 1.
    made->m_nRow = frames_ - 1;
    made->m_nColumn = icons_++;
    row_->m_listIcons.addTail(made);
  }
  const String text = elementText(src_, "/ICON", 5);
  if (made && !text.isEmpty()) made->m_strTitle = text;
}

}  // namespace

_RSSChannelVOD_YLM* parse_XML_VODUI(const char* text, int length, _URL* url) {
  if (!text || length <= 0) return nullptr;
  VODPageReader reader(String(text, 0, length), url);
  return reader.read();
}
