/*
 * Turns the text of a channel list into a tree of items, each holding at most one content: a live
 * stream, a playlist or a VOD menu. One forward pass feeds start and end tags to a small state
 * machine, whose state says which element is open and so which tags count. Objects are attached to
 * the list or their parent when made, and the reader's plain pointers only mark where to add next.
 * Live stream hosts go through the host cache, which is reloaded before each reading. The tag-name
 * look-up at the end serves both this reader and the VOD page reader.
 */
#include "signage/documents/YLMReader.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "signage/documents/ChannelAttributes.h"
#include "signage/documents/HostCache.h"
#include "signage/documents/ReaderSource.h"
#include "toolkit/winsys/WinSysApi.h"
#include "webbase/text/StdTool.h"

namespace {

// A name's place here is its tag id, so the order must match the YLM_TAG_ constants. Each name
// must start with a letter, as the index below counts by it.
const char* const kNames[] = {
    "buffering_logo", "channel", "ylm",     "frame",        "icon",     "img",   "imgframe",
    "iptv",           "item",    "livevideo", "logo",       "marquee",  "msg",   "msgfont",
    "msgposition",    "playlist", "video",  "videosetting", "vod",
};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The table's ids grouped by first letter, in table order.
struct NameIndex {
  // The ids of letter l are order[start[l]] up to, but not including, order[start[l + 1]]; the
  // 27th entry closes the range of Z. For "I", start is 3 and the next start is 8, so order[3] to
  // order[7] hold ids 4 to 8, from "icon" to "item".
  int start[27] = {0};
  int order[kNameCount] = {0};
  long length[kNameCount] = {0};
};

// Built on the first call and then shared; the language makes the initialisation of a local static
// happen once even with several threads.
const NameIndex& nameIndex() {
  static const NameIndex index = [] {
    NameIndex idx;
    int count[26] = {0};
    for (int id = 0; id < kNameCount; ++id) {
      ++count[upperAscii(kNames[id][0]) - 'A'];
      idx.length[id] = static_cast<long>(strlen(kNames[id]));
    }
    for (int l = 0; l < 26; ++l) idx.start[l + 1] = idx.start[l] + count[l];
    // A separate write position per letter, because start must keep the range beginnings.
    int fill[26];
    for (int l = 0; l < 26; ++l) fill[l] = idx.start[l];
    for (int id = 0; id < kNameCount; ++id) idx.order[fill[upperAscii(kNames[id][0]) - 'A']++] = id;
    return idx;
  }();
  return index;
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// Allocated with malloc because the item's name is released with free. The text needs no
// terminator of its own; null comes back when memory runs out.
char* heapCopy(const char* text, long n) {
  char* copy = static_cast<char*>(malloc(static_cast<size_t>(n) + 1));
  if (!copy) return nullptr;
  if (n > 0) memcpy(copy, text, static_cast<size_t>(n));
  copy[n] = '\0';
  return copy;
}

int textNumber(const char* text, long n) { return StdTool::atoi(text ? text : "", n); }

class YLMReader {
 public:
  YLMReader(const String& text, _URL* url) : src_(text, tagXMLName2ID_Main), url_(url), base_(documentBase(url)) {}

  _RSSChannelXML* read();

 private:
  void startTag(int id);
  void endTag(int id);
  void newItem();
  void channelText(const String& text);
  void liveVideo();
  void liveVideoURL(String text);
  void frame();
  void icon();
  void playlistEntry(int kind);
  void msgPosition(const String& text);
  void marquee();
  String attributes() { return tagAttributeText(src_); }

  _HTMLSource src_;
  _URL* url_;
  // The last choice when neither the menu, the row nor the playlist names a base of its own.
  String base_;
  std::unique_ptr<_RSSChannelXML> list_;
  // 0 is list level, 1 inside an item, 2 a VOD menu, 3 a live channel, 4 a playlist, 5 a menu row,
  // 6 the playlist's video frame, 7 one of its picture frames, 8 the video setting.
  int state_ = 0;
  // Borrowed: the list owns the item, so this pointer must not be deleted here.
  _RSSChannelItem* item_ = nullptr;
  // The current item's content by kind; null when it has another one.
  _RSSChannelIPTV* iptv_ = nullptr;
  _RSSChannelPLAYLIST* playlist_ = nullptr;
  _RSSChannelVODUI* vod_ = nullptr;
  _RSSChannelVODUI_ROW* row_ = nullptr;
  _RSSChannelPLAYLIST_IMGLIST* imgFrame_ = nullptr;
  int imgFrames_ = 0;
  int rows_ = 0;
  int icons_ = 0;
  int marquees_ = 0;
};

// Gives null when no ylm start or end tag turns up; otherwise a list, possibly without items, that
// passes to the caller.
_RSSChannelXML* YLMReader::read() {
  _TagInfor tag;
  do {
    if (!src_.getNextTag(&tag)) return nullptr;
  } while (tag.m_nTagID != YLM_TAG_YLM);

  list_ = std::make_unique<_RSSChannelXML>();
  const int width = zelWinSys_GetMetrics(2);
  const int height = zelWinSys_GetMetrics(3);
  // Defaults for the message area, set before any tag is read so that msgfont and msgposition can
  // replace them. On a 1920 by 1080 screen the box runs from 20 to 1900 across and from 954 to
  // 1000 down: the font's 40 plus 6.
  list_->m_nMsgFontSize = 40;
  list_->m_nMsgRight = width - 20;
  list_->m_nMsgLeft = 20;
  list_->m_nMsgBottom = height - 80;
  list_->m_nMsgTop = height - 80 - 40 - 6;

  while (src_.getNextTag(&tag)) {
    const int id = tag.m_nTagID;
    if (id < 0 || id >= kNameCount) continue;
    if (tag.m_fClose)
      endTag(id);
    else
      startTag(id);
  }
  // The menus are initialised in a pass of their own, after the last tag, so a menu cut short by
  // the end of the text gets its init too.
  for (_ListNode* node = list_->m_listItems.m_pFirst; node; node = node->m_pNext) {
    auto* item = static_cast<_RSSChannelItem*>(node->m_pObject);
    if (item->m_nType == XMLCHANNEL_TYPE_VODUI && item->m_pContent)
      static_cast<_RSSChannelVODUI*>(item->m_pContent)->init();
  }
  return list_.release();
}

// Most end tags set the state without asking what was open, so a stray one can leave a state with
// no matching object. This is why the start handlers test their pointer as well as the state.
void YLMReader::endTag(int id) {
  switch (id) {
    case YLM_TAG_ITEM:
    case YLM_TAG_VIDEOSETTING:
      state_ = 0;
      break;
    case YLM_TAG_IPTV:
    case YLM_TAG_PLAYLIST:
    case YLM_TAG_VOD:
      state_ = 1;
      break;
    case YLM_TAG_IMGFRAME:
      state_ = 4;
      break;
    case YLM_TAG_FRAME:
      // The same tag name closes a menu row or a playlist's video frame; the state tells which one
      // to go back to.
      if (state_ == 5) state_ = 2;
      else if (state_ == 6) state_ = 4;
      break;
    default:
      break;
  }
}

void YLMReader::startTag(int id) {
  // An item takes its first content only. With a vod after a finished iptv in the same item, the
  // state stays 1, so the vod's frames and icons add nothing either.
  const bool freeItem = state_ == 1 && item_ && !item_->m_pContent;
  switch (id) {
    case YLM_TAG_ITEM:
      newItem();
      break;
    case YLM_TAG_CHANNEL: {
      // The text is consumed before the state is tested, so an element in the wrong place is
      // passed over whole.
      const String text = elementText(src_, "/CHANNEL", 8);
      if (state_ == 1 && item_) channelText(text);
      break;
    }
    case YLM_TAG_IPTV:
      if (!freeItem) break;
      iptv_ = new _RSSChannelIPTV();
      item_->m_pContent = iptv_;
      item_->m_nType = XMLCHANNEL_TYPE_IPTV;
      state_ = 3;
      break;
    case YLM_TAG_LIVEVIDEO:
      liveVideo();
      break;
    case YLM_TAG_MSG:
      if (state_ == 3 && iptv_) {
        delete iptv_->m_pMsg;  // a second msg replaces the first
        iptv_->m_pMsg = new _RSSChannelIPTV_MSG();
        // Read before elementText, which moves the tag positions that the attribute text is cut
        // from.
        String attr = attributes();
        parseXMLAttribute_IPTV_MSG(iptv_->m_pMsg, attr, url_);
      }
      elementText(src_, "/MSG", 4);
      break;
    case YLM_TAG_PLAYLIST: {
      if (!freeItem) break;
      playlist_ = new _RSSChannelPLAYLIST();
      item_->m_pContent = playlist_;
      String attr = attributes();
      parseXMLAttribute_PLAYLIST(playlist_, attr, url_);
      item_->m_nType = XMLCHANNEL_TYPE_PLAYLIST;
      imgFrames_ = 0;
      state_ = 4;
      break;
    }
    case YLM_TAG_VOD: {
      if (!freeItem) break;
      vod_ = new _RSSChannelVODUI();
      item_->m_pContent = vod_;
      String attr = attributes();
      parseXMLAttribute_VOD(vod_, attr, url_);
      item_->m_nType = XMLCHANNEL_TYPE_VODUI;
      rows_ = icons_ = 0;
      state_ = 2;
      break;
    }
    case YLM_TAG_FRAME:
      frame();
      break;
    case YLM_TAG_ICON:
      icon();
      break;
    case YLM_TAG_IMG:
      playlistEntry(0);
      break;
    case YLM_TAG_VIDEO:
      playlistEntry(1);
      break;
    case YLM_TAG_IMGFRAME: {
      // The playlist has places for two picture frames. A third leaves the state at 4, where img
      // entries are consumed but not stored.
      if (state_ != 4 || !playlist_ || imgFrames_ >= 2) break;
      imgFrame_ = new _RSSChannelPLAYLIST_IMGLIST();
      playlist_->m_pImgList[imgFrames_++] = imgFrame_;
      String attr = attributes();
      parseXMLAttribute_PLAYLIST_IMGLIST(imgFrame_, attr);
      state_ = 7;
      break;
    }
    case YLM_TAG_MARQUEE:
      marquee();
      break;
    case YLM_TAG_MSGFONT: {
      const String text = elementText(src_, "/MSGFONT", 8);
      if (state_ == 0) list_->m_nMsgFontSize = textNumber(text.data(), text.length());
      break;
    }
    case YLM_TAG_MSGPOSITION: {
      const String text = elementText(src_, "/MSGPOSITION", 12);
      if (state_ == 0) msgPosition(text);
      break;
    }
    case YLM_TAG_LOGO: {
      String attr = attributes();
      // The first logo that has attributes wins; one without any leaves the place open for a later
      // one.
      if (!list_->m_pLogo && !attr.isEmpty()) {
        list_->m_pLogo = new _RSSChannelLOGO_IMG();
        parseXMLAttribute_LOGO(list_->m_pLogo, attr, url_);
      }
      elementText(src_, "/LOGO", 5);
      break;
    }
    case YLM_TAG_VIDEOSETTING:
      if (state_ == 0) {
        // Live channels take the aspect ratio from this record as they are read, so a video
        // setting placed after them does not reach them through that route.
        String attr = attributes();
        parseXMLAttribute_VIDEOSETTING(&list_->m_VideoSetting, attr);
        state_ = 8;
      }
      break;
    case YLM_TAG_BUFFERING_LOGO: {
      String attr = attributes();
      _RSSChannelVIDEOSETTING& setting = list_->m_VideoSetting;
      if (state_ == 8 && !setting.m_pBufferingOsd && !attr.isEmpty()) {
        setting.m_pBufferingOsd = new _RSSChanne_BUFFERING_OSD();
        parseXMLAttribute_BUFFERING_OSD(setting.m_pBufferingOsd, attr, url_);
      }
      elementText(src_, "/buffering_logo", 15);
      break;
    }
    default:
      break;
  }
}

// Starts an item from any state, even when the one before was never closed. Clearing the content
// pointers keeps later tags from adding to the previous item.
void YLMReader::newItem() {
  item_ = new _RSSChannelItem();
  list_->m_listItems.addTail(item_);
  iptv_ = nullptr;
  playlist_ = nullptr;
  vod_ = nullptr;
  row_ = nullptr;
  imgFrame_ = nullptr;
  state_ = 1;
}

// "12 - News": the number up to a blank, tab or "-", then the name.
void YLMReader::channelText(const String& text) {
  const char* s = text.data();
  const long n = text.length();
  long i = 0;
  while (i < n && (isBlankOrTab(s[i]) || s[i] == '\r' || s[i] == '\n')) ++i;
  if (i == n) return;  // only blanks and line breaks
  i = 0;
  while (i < n && isBlankOrTab(s[i])) ++i;
  const long start = i;
  while (i < n && !isBlankOrTab(s[i]) && s[i] != '-') ++i;
  // For "12 - News" the number text is the two characters "12"; the blanks and one "-" are then
  // skipped and "News" is left. With "12" alone the name becomes an empty text, not null.
  const int number = StdTool::atoi(s + start, i - start);
  while (i < n && isBlankOrTab(s[i])) ++i;
  if (i < n && s[i] == '-') ++i;
  while (i < n && isBlankOrTab(s[i])) ++i;
  char* name = heapCopy(s + i, n - i);
  // Leaving before anything is changed keeps the item's old number and name together.
  if (!name) return;
  item_->m_nChannelNo = number;
  free(item_->m_pszName);
  item_->m_pszName = name;
}

// Attributes and address are applied separately: an element without text still sets its
// attributes, and one without attributes still sets the stream.
void YLMReader::liveVideo() {
  String attr = attributes();
  if (state_ == 3 && iptv_ && !attr.isEmpty())
    parseXMLAttribute_IPTV_LIVEVIDEO(&iptv_->m_Video, attr, list_->m_VideoSetting.m_nAspectRatio);
  const String text = elementText(src_, "/LIVEVIDEO", 10);
  if (state_ == 3 && iptv_ && !text.isEmpty()) liveVideoURL(text);
}

void YLMReader::liveVideoURL(String text) {
  transXMLAttribute_URL(text, url_);
  _URL stream;
  stream = text;
  int type;
  switch (stream.getType()) {
    case URL_TYPE_HTTP: type = YLM_STREAM_HTTP; break;
    case URL_TYPE_UDP: type = YLM_STREAM_UDP; break;
    case URL_TYPE_RTP: type = YLM_STREAM_RTP; break;
    case URL_TYPE_RTSP: type = YLM_STREAM_RTSP; break;
    case URL_TYPE_RTP_TCPVOD: type = YLM_STREAM_RTP_TCPVOD; break;
    // An address of another type returns before the record is touched, so the stream of an earlier
    // livevideo stays.
    default: return;
  }
  const _HTTPSchemePart* part = stream.getHTTPPart();
  if (!part) return;
  _RSSChannelVIDEO& video = iptv_->m_Video;
  video.m_nStreamType = type;
  video.m_pszIP = zel_GetHostIP(part->host() ? part->host() : "", &video.m_pszHost);
  const char* port = part->port();
  video.m_nPort = port ? StdTool::atoi(port, static_cast<long>(strlen(port))) : 0;
  // A path belongs only to the stream kinds that request one; a later
  // livevideo of another kind leaves none behind.
  free(video.m_pszPath);
  video.m_pszPath = nullptr;
  if (type == YLM_STREAM_RTSP || type == YLM_STREAM_RTP_TCPVOD || type == YLM_STREAM_HTTP) {
    const char* path = part->path() ? part->path() : "";
    // One leading slash is dropped, so "/live/a" is stored as "live/a".
    if (*path == '/') ++path;
    video.m_pszPath = strdup(path);
  }
}

// Opens a menu row or a playlist's video frame, depending on the enclosing element. A playlist
// gets one video frame; a second leaves the state at 4, so its entries are not stored.
void YLMReader::frame() {
  if (!item_ || !item_->m_pContent) return;
  if (state_ == 2 && vod_) {
    row_ = new _RSSChannelVODUI_ROW();
    String attr = attributes();
    parseXMLAttribute_ROW(row_, attr, url_);
    vod_->m_listRows.addTail(row_);
    ++rows_;
    icons_ = 0;
    state_ = 5;
  } else if (state_ == 4 && playlist_ && !playlist_->m_pVideoList) {
    auto* frame = new _RSSChannelPLAYLIST_VIDEOLIST();
    playlist_->m_pVideoList = frame;
    // The parser fills long values, which are then narrowed to the record's 32-bit fields.
    long rect[4] = {0, 0, 0, 0};
    String attr = attributes();
    parseXMLAttribute_PLAYLIST_Coord(rect, attr);
    frame->m_nLeft = static_cast<int32_t>(rect[0]);
    frame->m_nTop = static_cast<int32_t>(rect[1]);
    frame->m_nRight = static_cast<int32_t>(rect[2]);
    frame->m_nBottom = static_cast<int32_t>(rect[3]);
    state_ = 6;
  }
}

// Adds one picture to the current menu row. Outside a row nothing is made, but the element's text
// is still consumed.
void YLMReader::icon() {
  _RSSChannelVODUI_IMG* made = nullptr;
  if (state_ == 5 && vod_ && row_) {
    made = new _RSSChannelVODUI_IMG();
    String attr = attributes();
    if (!attr.isEmpty()) {
      // The nearest base that is set wins, and for links the row comes before the menu and the
      // menu before the document.
      const String& srcBase = !vod_->m_strBaseUrl.isEmpty() ? vod_->m_strBaseUrl : base_;
      const String& hrefBase = !row_->m_strHrefBase.isEmpty()   ? row_->m_strHrefBase
                        : !vod_->m_strHrefBase.isEmpty() ? vod_->m_strHrefBase
                        : !vod_->m_strBaseUrl.isEmpty()  ? vod_->m_strBaseUrl
                                                         : base_;
      parseXMLAttribute_VODUI_IMG(made, attr, srcBase, hrefBase, url_);
    }
    // rows_ was raised when the row opened and icons_ restarts at 0 with each row, so the third
    // icon of the second row gets row 1, column 2.
    made->m_nRow = rows_ - 1;
    made->m_nColumn = icons_++;
    row_->m_listIcons.addTail(made);
  }
  const String text = elementText(src_, "/ICON", 5);
  if (made && !text.isEmpty()) made->m_strTitle = text;
}

// A picture (kind 0) or video (kind 1) of the playlist's frame; a picture
// may also belong to the current picture frame.
void YLMReader::playlistEntry(int kind) {
  _URL* target = nullptr;
  if (state_ == 6 && playlist_ && playlist_->m_pVideoList) {
    auto* entry = new _RSSChannelPLAYLIST_VIDEOIMG(kind);
    String attr = attributes();
    if (kind == 0)
      parseXMLAttribute_PLAYLIST_VIDEO_IMG(entry, attr);
    else
      parseXMLAttribute_PLAYLIST_VIDEO(entry, attr);
    // The attributes decide the list, so they must be parsed first: an entry whose m_nFrom is -1
    // joins the loop list, any other the timed list.
    _RSSChannelPLAYLIST_VIDEOLIST* frame = playlist_->m_pVideoList;
    (entry->m_nFrom == -1 ? frame->m_listLoop : frame->m_listTimed).addTail(entry);
    target = &entry->m_urlSrc;
  } else if (kind == 0 && state_ == 7 && playlist_ && imgFrame_) {
    auto* picture = new _RSSChannelPLAYLIST_SMALL_IMG();
    imgFrame_->m_listImages.addTail(picture);
    target = &picture->m_urlSrc;
  }
  // Consumed even without a target, so the scan continues behind the end tag. An entry with no
  // text stays in its list with its address unset.
  const String text = kind == 0 ? elementText(src_, "/IMG", 4) : elementText(src_, "/VIDEO", 6);
  if (!target || text.isEmpty()) return;
  // playlist_ is not null here, since a target is set only in branches that tested it.
  const String& own = kind == 0 ? playlist_->m_strImgUrl : playlist_->m_strVideoUrl;
  resolveDocumentURL(*target, own.isEmpty() ? base_ : own, text, url_);
}

// Four numbers of at most 5 characters each, the first three ended by ",",
// the fourth by a blank; a line feed or the end also ends one.
void YLMReader::msgPosition(const String& text) {
  const char* s = text.data();
  const long n = text.length();
  int32_t* fields[4] = {&list_->m_nMsgLeft, &list_->m_nMsgTop, &list_->m_nMsgRight, &list_->m_nMsgBottom};
  long i = 0;
  while (i < n && isBlankOrTab(s[i])) ++i;
  // All four fields are written, so a text with fewer numbers does not keep the defaults for the
  // rest.
  for (int f = 0; f < 4; ++f) {
    const char separator = f < 3 ? ',' : ' ';
    const long start = i;
    while (i < n && i - start < 5 && s[i] != separator && s[i] != '\n') ++i;
    *fields[f] = textNumber(s ? s + start : nullptr, i - start);
    // With "12345,20" the first number stops at its limit of five characters, and this step passes
    // the comma, so the next one starts at "2".
    if (i < n) ++i;  // the character that ended the number
  }
}

// Only the first two at list level are kept, made with the values 1 and 4 in that order; the
// content of any other is skipped.
void YLMReader::marquee() {
  if (state_ == 0 && marquees_ < 2) {
    auto* m = new _RSSChannelPLAYLIST_MARQUEE(marquees_ == 0 ? 1 : 4);
    list_->m_pMarquee[marquees_++] = m;
    String attr = attributes();
    parseXMLAttribute_MARQUEE(m, attr, url_);
  }
  elementText(src_, "/MARQUEE", 8);
}

}  // namespace

_RSSChannelXML* parse_Main_YLM(const char* text, int length, _URL* url) {
  if (!text || length <= 0) return nullptr;
  // This must come before the reading, so that hosts asked for now enter the new generation while
  // the list still in use keeps its texts in the older one.
  zel_HostCacheReload();
  YLMReader reader(String(text, 0, length), url);
  return reader.read();
}

// Ignores ASCII case and needs no terminator after the name. Gives -1 for a name not in the table,
// which both readers skip.
int tagXMLName2ID_Main(const char* name, long length) {
  if (!name || length <= 0) return -1;
  const char first = upperAscii(name[0]);
  if (first < 'A' || first > 'Z') return -1;
  const NameIndex& idx = nameIndex();
  const int letter = first - 'A';
  for (int k = idx.start[letter]; k < idx.start[letter + 1]; ++k) {
    const int id = idx.order[k];
    // Comparing lengths first keeps "img" from matching the start of "imgframe", and keeps the
    // loop below within the table's name.
    if (idx.length[id] != length) continue;
    long i = 0;
    while (i < length && upperAscii(name[i]) == upperAscii(kNames[id][i])) ++i;
    if (i == length) return id;
  }
  return -1;
}
