// The in-page plug-in views: the embedded media player of OBJECT, EMBED and
// VIDEO elements, and the feed view of an RSS EMBED.
#pragma once

#include <string>

#include "layout/embed/PlugView.h"

class _HTMLDocument;

// What both views keep of their element and page.
class _BrowserPlugView : public _PlugView {
 public:
  ~_BrowserPlugView() override;

 protected:
  // Makes and shows the window; false when none was made.
  bool makeWindow(void* parent, _HtmlView* owner, long left, long top, long right, long bottom, void* port);
  // Takes xct as the view's transaction the first time; later loads only
  // while that transaction is still the browser's.
  bool takeTransaction(long xct);
  bool trustedPage() const;
  // The Referer of the view's fetches: the page's http address, else none.
  String pageReferer() const;

  _HtmlView* m_pOwner = nullptr;
  _HTMLDocument* m_pDoc = nullptr;
  long m_lCreatedWidth = 0;
  long m_lCreatedHeight = 0;
  long m_lXct = 0;
};

class _WMPPlugView : public _BrowserPlugView {
 public:
  _WMPPlugView();
  ~_WMPPlugView() override;

  int msgProc(tagMessage* msg) override;
  int createWindow(void* parent, _HtmlView* owner, long left, long top, long right, long bottom,
                   void* port) override;
  using _PlugView::load;
  void load(long xct) override;
  void setAttribute(_TagBeh* element) override;

  void* m_pRecord = nullptr;

 private:
  // sendLogin: see playMediaLink.
  void post(const std::string& text, long code, bool sendLogin);
  void play(char* text, long code, bool sendLogin);
  void paint();
  void releaseTimer(int& timer);
  // A media address that came while pages still load waits for them.
  char* m_pWaitingText = nullptr;
  long m_lWaitingCode = 0;
  bool m_fWaitingLogin = false;
  int m_nWaitTicks = 0;
  int m_nWaitTimer = -1;
  int m_nStartTimer = -1;
};

class _RSSPlugView : public _BrowserPlugView {
 public:
  _RSSPlugView() = default;
  ~_RSSPlugView() override;

  void move(long x, long y) override;
  int msgProc(tagMessage* msg) override;
  int createWindow(void* parent, _HtmlView* owner, long left, long top, long right, long bottom,
                   void* port) override;
  using _PlugView::load;
  void load(long xct, String& url) override;
  void setAttribute(_TagBeh* element) override;

  long m_lTicker = 0;
  _HtmlView* m_pInnerView = nullptr;
};
