// The record tree of a channel list (the YLM document) and of a VOD menu
// page. Readers build it; the channel manager, the content players and the
// VOD menu read it and fill a few fields later (images, paint ports, widths,
// the page text, the message lines). Every record owns what it lists and
// what it points at, except where a field says borrowed.
//
// Records are plain data: copying one would free its children twice, so
// copies are refused.
#pragma once

#include <cstdint>

#include "webbase/text/ObList.h"
#include "webbase/text/String.h"
#include "webbase/url/URL.h"

class _Image;
class PaintPort;

// Item types of a channel.
enum {
  XMLCHANNEL_TYPE_VODUI = 0,
  XMLCHANNEL_TYPE_IPTV = 1,
  XMLCHANNEL_TYPE_PLAYLIST = 2,
};

// Stream types of a live channel (and of a channel-table row).
enum {
  YLM_STREAM_NONE = 0,
  YLM_STREAM_RTP_TCPVOD = 7,
  YLM_STREAM_HTTP = 8,
  YLM_STREAM_RTP = 9,
  YLM_STREAM_UDP = 10,
  YLM_STREAM_RTSP = 11,
};

// Deletes every object of the list through its virtual destructor, then
// empties the list; a null list does nothing.
void deleteListObjects(_ObList* list);

class _RSSRecord : public _Object {
 public:
  _RSSRecord() = default;
  _RSSRecord(const _RSSRecord&) = delete;
  _RSSRecord& operator=(const _RSSRecord&) = delete;
};

// A stream address of a live channel. The address and host texts belong to
// the host-name cache and outlive the list.
class _RSSChannelVIDEO : public _RSSRecord {
 public:
  ~_RSSChannelVIDEO() override;
  int32_t m_nStreamType = YLM_STREAM_NONE;
  const char* m_pszIP = nullptr;    // borrowed
  const char* m_pszHost = nullptr;  // borrowed
  char* m_pszPath = nullptr;        // malloc'd; HTTP, RTSP and RTP over TCP only
  int32_t m_nPort = 80;
  int32_t m_nAspectRatio = 0;  // 0 unset, 1 16:9, 2 4:3
};

// One message line. 8-bit text: NUL-terminated, length -1. 16-bit text
// (from UTF-8): little-endian characters without terminator, length in bytes.
class _RSSChannelTitle : public _RSSRecord {
 public:
  // Takes a malloc'd text.
  _RSSChannelTitle(char* text, int32_t length) : m_pszText(text), m_nLength(length) {}
  ~_RSSChannelTitle() override;
  char* m_pszText;
  int32_t m_nLength;
};

// The message ticker of a live channel (element msg).
class _RSSChannelIPTV_MSG : public _RSSRecord {
 public:
  ~_RSSChannelIPTV_MSG() override;
  _URL m_urlSrc;
  int32_t m_nInterval = 0;  // seconds between fetches; 0 or less: once
  uint8_t m_bUTF8 = 0;
  // Position in m_pLines of the line last shown; null with a fresh list.
  void* m_nTickerValue = nullptr;
  // The current lines (of _RSSChannelTitle), owned with the list itself.
  _ObList* m_pLines = nullptr;
};

// Content of a live channel.
class _RSSChannelIPTV : public _RSSRecord {
 public:
  ~_RSSChannelIPTV() override;
  _RSSChannelVIDEO m_Video;
  _RSSChannelIPTV_MSG* m_pMsg = nullptr;
};

// One entry of a playlist's video frame (element video or img).
class _RSSChannelPLAYLIST_VIDEOIMG : public _RSSRecord {
 public:
  explicit _RSSChannelPLAYLIST_VIDEOIMG(int32_t kind) : m_nKind(kind) {}
  int32_t m_nKind;  // 0 picture, 1 video
  _URL m_urlSrc;
  int32_t m_nFrom = -1;  // start of the time range, seconds of the day
  int32_t m_nTo = -1;    // end of the range; for an untimed picture its delay
};

// The playlist's video frame (element frame).
class _RSSChannelPLAYLIST_VIDEOLIST : public _RSSRecord {
 public:
  _RSSChannelPLAYLIST_VIDEOLIST() = default;
  ~_RSSChannelPLAYLIST_VIDEOLIST() override;
  _ObList m_listTimed;
  _ObList m_listLoop;
  int32_t m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
};

// One picture of a picture frame.
class _RSSChannelPLAYLIST_SMALL_IMG : public _RSSRecord {
 public:
  _URL m_urlSrc;
};

// One picture frame (element imgframe).
class _RSSChannelPLAYLIST_IMGLIST : public _RSSRecord {
 public:
  _RSSChannelPLAYLIST_IMGLIST() = default;
  ~_RSSChannelPLAYLIST_IMGLIST() override;
  _ObList m_listImages;
  int32_t m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
  int32_t m_nTime = -1;
};

// Content of a playlist channel.
class _RSSChannelPLAYLIST : public _RSSRecord {
 public:
  _RSSChannelPLAYLIST() = default;
  ~_RSSChannelPLAYLIST() override;
  _RSSChannelPLAYLIST_VIDEOLIST* m_pVideoList = nullptr;
  _RSSChannelPLAYLIST_IMGLIST* m_pImgList[2] = {nullptr, nullptr};
  String m_strImgUrl;
  String m_strVideoUrl;
};

// One running text of the list (element marquee).
class _RSSChannelPLAYLIST_MARQUEE : public _RSSRecord {
 public:
  explicit _RSSChannelPLAYLIST_MARQUEE(int direction);
  _URL m_urlSrc;
  int32_t m_nFontSize = 40;
  uint32_t m_nColor;
  int32_t m_nDirection;  // 1 left, 2 right, 3 down, 4 up
  int32_t m_nScrollDelay = 30;
  int32_t m_nScrollAmount = 2;
  int32_t m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
  int32_t m_nInterval = 0;
};

// The logo (element logo).
class _RSSChannelLOGO_IMG : public _RSSRecord {
 public:
  ~_RSSChannelLOGO_IMG() override;
  _URL m_urlSrc;
  _Image* m_pImage = nullptr;  // decoded by the VOD menu
  int32_t m_nX = 0, m_nY = 0;
};

// The notice shown while a stream buffers (element buffering_logo).
class _RSSChanne_BUFFERING_OSD : public _RSSRecord {
 public:
  ~_RSSChanne_BUFFERING_OSD() override;
  _URL* m_pUrlSrc = nullptr;
  String m_strAlt;
  int32_t m_nFontSize = 80;
  int32_t m_nX = -1, m_nY = -1;
};

// The video setting (element videosetting).
class _RSSChannelVIDEOSETTING : public _RSSRecord {
 public:
  ~_RSSChannelVIDEOSETTING() override;
  _RSSChanne_BUFFERING_OSD* m_pBufferingOsd = nullptr;
  int32_t m_nAspectRatio = 0;  // 0 unset, 1 16:9, 2 4:3
  int32_t m_nDiskBuffering = 0;
  int32_t m_nBitrate = 0;
};

// One icon of a VOD menu row (element icon).
class _RSSChannelVODUI_IMG : public _RSSRecord {
 public:
  ~_RSSChannelVODUI_IMG() override;
  _URL m_urlSrc;
  _URL m_urlHref;
  _Image* m_pImage = nullptr;
  PaintPort* m_pImagePort = nullptr;
  PaintPort* m_pTitlePort = nullptr;
  String m_strTitle;
  int32_t m_nRow = 0;
  int32_t m_nColumn = 0;
};

// One row of a VOD menu (element frame inside vod).
class _RSSChannelVODUI_ROW : public _RSSRecord {
 public:
  ~_RSSChannelVODUI_ROW() override;
  _ObList m_listIcons;
  void* m_posCurIcon = nullptr;
  PaintPort* m_pTitlePort = nullptr;
  String m_strTitle;
  String m_strHrefBase;
  int32_t m_nTitleWidth = 0;
  int32_t m_nCurIcon = 0;
  int32_t m_nVisibleIcons = 0;
};

// A VOD menu: content of a VOD channel or the menu of a VOD page.
class _RSSChannelVODUI : public _RSSRecord {
 public:
  ~_RSSChannelVODUI() override;
  // Selects the middle of at most 3 rows and of at most 7 icons per row.
  void init();
  _ObList m_listRows;
  void* m_posCurRow = nullptr;
  int32_t m_nCurRow = 0;
  int32_t m_nVisibleRows = 0;
  int32_t m_nMaxTitleWidth = 0;
  char* m_pszText = nullptr;  // malloc'd URL text of the page
  String m_strBaseUrl;
  String m_strHrefBase;
};

// One VOD menu page as the VOD menu holds it. A flag of 1 marks a borrowed
// pointer, which the page never deletes.
class _RSSChannelVOD_YLM : public _RSSRecord {
 public:
  ~_RSSChannelVOD_YLM() override;
  _RSSChannelLOGO_IMG* m_pLogo = nullptr;
  _RSSChannelVIDEOSETTING* m_pVideoSetting = nullptr;
  _RSSChannelVODUI* m_pVodUI = nullptr;
  int32_t m_bLogoBorrowed = 0;
  int32_t m_bVideoSettingBorrowed = 0;
  int32_t m_bVodUIBorrowed = 0;
};

// One channel (element item).
class _RSSChannelItem : public _RSSRecord {
 public:
  ~_RSSChannelItem() override;
  int32_t m_nType = XMLCHANNEL_TYPE_VODUI;
  int32_t m_nChannelNo = 0;
  _Object* m_pContent = nullptr;  // by type: VODUI, IPTV or PLAYLIST record
  char* m_pszName = nullptr;      // malloc'd
};

// The channel list.
class _RSSChannelXML : public _RSSRecord {
 public:
  _RSSChannelXML() = default;
  ~_RSSChannelXML() override;
  _ObList m_listItems;
  int32_t m_nMsgFontSize = 40;
  int32_t m_nMsgLeft = 0, m_nMsgTop = 0, m_nMsgRight = 0, m_nMsgBottom = 0;
  _RSSChannelLOGO_IMG* m_pLogo = nullptr;
  _RSSChannelVIDEOSETTING m_VideoSetting;
  _RSSChannelPLAYLIST_MARQUEE* m_pMarquee[2] = {nullptr, nullptr};
};

// A node of the host-name cache; its texts are lent to the channel records.
class _ChannelName2IP {
 public:
  _ChannelName2IP(char* name, char* address) : m_pszHostName(name), m_pszAddress(address) {}
  virtual ~_ChannelName2IP();
  _ChannelName2IP(const _ChannelName2IP&) = delete;
  _ChannelName2IP& operator=(const _ChannelName2IP&) = delete;
  char* m_pszHostName;
  char* m_pszAddress;
};
