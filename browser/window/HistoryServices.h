// The browser's history as the window uses it: owned by the toolbar
// manager, defined by the history's own code (the program links a stand-in
// until it exists, the tests a recorder).
#pragma once

#include "webbase/text/String.h"

class _HtmlView;

class _HISTORY {
 public:
  _HISTORY();
  ~_HISTORY();
  _HISTORY(const _HISTORY&) = delete;
  _HISTORY& operator=(const _HISTORY&) = delete;

  // Loads, with transaction id xct, what differs between the history's
  // current entry and the pages the main view shows; its result.
  int cmpFrmHistoryTreeToLink(long xct, _HtmlView* mainView);
  // The current entry's top-level URL; empty when there is none.
  String getParentURL();
  int removeCurHstryNode();
  int updateFrameHistoryNodwByView(_HtmlView* view, _HtmlView* mainView);
  void* searchFrmHistoryNodeByView(_HtmlView* view, _HtmlView* mainView);
  // Steps (toolbar thread): the new current entry's top-level URL, owned by
  // the history; null at either end, nothing moved.
  const char* back();
  const char* forward();
  // Records an arrived load; 0 when either text is null.
  int addHistoryNode(const char* link, const char* top);

  void* m_pImpl = nullptr;
};
