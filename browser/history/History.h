// The browser's back-and-forward list: one entry per page or frame load the
// user asked for, with the top page's URL, a copy of its frame tree (frame
// sources and the focus of each frame's page) and the focus of the top page.
// Entries of one top page share a page index, so a step can tell another
// page (load the top page) from another frame state (load the frames that
// differ). The toolbar thread steps the list while the browser thread
// records and reads it: one mutex guards every operation, and texts leave
// it only as copies.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "document/frames/FrameInfo.h"
#include "webbase/text/String.h"

class _HtmlView;

class _HistoryObj {
 public:
  _HistoryObj() = default;
  ~_HistoryObj();
  _HistoryObj(const _HistoryObj&) = delete;
  _HistoryObj& operator=(const _HistoryObj&) = delete;

  const char* getParentURL() const { return m_szParentURL ? m_szParentURL->c_str() : nullptr; }
  const char* getLinkURL() const { return m_szLinkURL ? m_szLinkURL->c_str() : nullptr; }
  _FrameInfo* getFrameInfo() const { return m_pFrameInfo; }
  void setFrameInfo(_FrameInfo* tree);

  int32_t m_lIndex = 0;
  std::optional<std::string> m_szParentURL;
  std::optional<std::string> m_szLinkURL;
  TYPE_FocusInfor m_FocusInfor;
  _FrameInfo* m_pFrameInfo = nullptr;  // owned
  _HistoryObj* m_pNext = nullptr;
  _HistoryObj* m_pPrev = nullptr;
};

// A text copy the caller owns (null: none).
using HistoryText = std::unique_ptr<char[]>;

class _HISTORY {
 public:
  // Entries kept; the oldest goes first.
  static constexpr int kMaxEntries = 100;

  _HISTORY();
  ~_HISTORY();
  _HISTORY(const _HISTORY&) = delete;
  _HISTORY& operator=(const _HISTORY&) = delete;

  int addHistoryNode(const char* link, const char* top);
  // The new current entry's top page URL; null when nothing moved.
  HistoryText back();
  HistoryText forward();
  // The current entry's top page URL; empty for none.
  String getParentURL();
  int removeCurHstryNode();

  int m_fxnSaveRefFocusRegByView(_HtmlView* top, _HtmlView* view, const TYPE_FocusInfor* record, long position);
  void m_fxnGetRefFocusRegByView(_HtmlView* top, _HtmlView* view, TYPE_FocusInfor* record, long position);
  // The history frame node standing where view stands (the entry's tree
  // for the top view); only while the caller's step has not moved on.
  _FrameInfo* searchFrmHistoryNodeByView(_HtmlView* top, _HtmlView* view);
  // A copy of that node with its subtree (not its siblings), made under the
  // lock: the toolbar thread may remove the entry meanwhile.
  std::unique_ptr<_FrameInfo> copyFrmHistoryNodeByView(_HtmlView* top, _HtmlView* view);
  int updateFrmTreeByView(_HtmlView* top, _HtmlView* view);
  int cmpFrmHistoryTreeToLink(long xct, _HtmlView* top);
  int updateFrmHistorySRCByFrmID(long id, const char* src, const char* topURL);
  void updateFrmTreeByID(_FrameInfo* liveRoot, long id);
  _FrameInfo* searchFrmHistoryNodeByID(long id);
  void status();

  // For tests and diagnostics: entries after the head, current index.
  int size();
  long currentIndex();
  long previousIndex();

 private:
  _HistoryObj* entryAt(long position);
  _FrameInfo* frameNodeOf(_HistoryObj* entry, _HtmlView* top, _HtmlView* view);
  void removeEntry(_HistoryObj* e);
  void dropOldest();

  std::mutex m_mutex;
  _HistoryObj m_HeadNode;
  _HistoryObj* m_pCurrent = &m_HeadNode;
  long m_lCurIndex = 0;
  long m_lPrevIndex = 0;
  int m_nCount = 0;
};
