// One node of a frame tree. A frameset page's tree has a root for the
// outermost FRAMESET and one node per cell of every FRAMESET (a cell holding
// a nested FRAMESET has that FRAMESET's cells as its children). A node of a
// live tree owns the document view of its frame; the history keeps copies
// without views. A frame whose own page is a frameset page keeps that page's
// frames in the page, not in this tree: walks continue there.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/core/Message.h"
#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

class _HtmlView;
class _HTMLDocument;

// The focus of a page: focus list index, tag id, image-map area (-1 none).
struct TYPE_FocusInfor {
  int32_t lIndex = -1;
  int32_t lTagID = 255;
  int32_t lArea = -1;
};

using FrameText = std::optional<std::string>;

struct _FrameInfo : public _Object {
  // A node of a live tree of owner's page (with a view made in a view slot
  // of owner's top page unless withView is false: a root), or, with null, a
  // history node without view.
  explicit _FrameInfo(_HTMLDocument* owner = nullptr, bool withView = true);
  ~_FrameInfo() override;
  _FrameInfo(const _FrameInfo&) = delete;
  _FrameInfo& operator=(const _FrameInfo&) = delete;

  zelHVIEW getHandle() const;
  zelHVIEW handle() const { return getHandle(); }
  _HtmlView* getView() const { return m_pView; }

  int create(long xct, void* parentWindow, const String& baseURL, _HtmlView* parentView);
  zelHVIEW getTargetHandle(const String& name) const;
  int linkTarget(long xct, void* window, const String& target, const String& url);
  void stop();
  void loadImage(long xct);
  void m_fxnSetFrameRePosSize();
  void m_fxnSetFrameReLayout();

  // History copies.
  int copyFrmTree(const _FrameInfo* src);
  int copyFrmHistoryNode(const _FrameInfo* src);
  int updateFrmTreeByView(_HtmlView* view, _FrameInfo* hist);
  _FrameInfo* searchFrmHistoryNodeByView(_HtmlView* view, _FrameInfo* hist);
  int cmpFrmHistoryTreeToLink(long xct, const _FrameInfo* hist);
  _FrameInfo* searchFrmNodeByID(long id);
  long searchFrmIDByView(_HtmlView* view);
  int updateFrmNodeSRCByView(_HtmlView* view, const char* src);
  int updateFrmNodeSRCByFrmID(long id, const String& src);
  int updateFrmHistorySRCByFrmID(long id, const char* src);

  // The frame tree of the page the node's view shows (null: none).
  _FrameInfo* viewTree() const;
  bool hasSource() const { return m_szSrc && !m_szSrc->empty(); }
  // Deletes the view (a live node gives its slot back).
  void dropView();
  void deleteChild();
  void deleteNext();

  int32_t m_lLevel = -1;
  int32_t m_lCellIndex = -1;
  int32_t m_lLeft = 0, m_lTop = 0, m_lRight = 0, m_lBottom = 0;
  _HtmlView* m_pView = nullptr;
  _FrameInfo* m_pNext = nullptr;
  _FrameInfo* m_pChild = nullptr;
  int32_t m_lBorder = 0;
  int32_t m_lFrameSpacing = 0;
  uint32_t m_dwBorderColor = 0;
  int32_t m_lMarginWidth = 0, m_lMarginHeight = 0;
  FrameText m_szSrc;
  FrameText m_szName;
  uint8_t m_fChildInView = 0;
  uint8_t m_fBorder = 0;
  uint8_t m_fScrolling = 0;
  uint8_t m_fNoResize = 0;
  FrameText m_szTarget;
  int32_t m_lFrameNodeID;
  TYPE_FocusInfor m_FocusInfor;
  // The page whose tree holds this live node (null in history copies).
  _HTMLDocument* m_pOwner;

  // Node ids; back to 1 whenever history is recorded or walked.
  static std::atomic<long> ms_lSeqFrameNodeID;

 private:
  void copyValues(const _FrameInfo& src);
  _FrameInfo* newSibling() const { return new _FrameInfo(m_pOwner); }
};
