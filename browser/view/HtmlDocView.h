// The document view: the window that shows one page. It owns the page and
// an off-screen image of the whole laid-out page, copies the visible part
// to the screen, turns keys and pen into focus moves, scrolling and links,
// runs the page's refresh and marquee timers, and takes the ready messages
// of its loads (pages and pictures).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browser/view/CanvasCharge.h"
#include "layout/tree/HtmlView.h"
#include "toolkit/core/Message.h"
#include "webbase/text/String.h"
#include "webbase/url/URL.h"

class _HTMLPage;
class _ImageRes;
class _TimerInfo;

// View kinds.
constexpr long kHtmlViewMain = 0;
constexpr long kHtmlViewFrame = 1;

// Scan codes of the page keys (the PC keyboard's), and the rows they page
// by.
enum : long { kScanHome = 71, kScanPageUp = 73, kScanEnd = 79, kScanPageDown = 81 };
constexpr long kPageStep = 300;

// Focus steps of mfx_FocusMove.
enum : long { kStepUp = 1, kStepDown = 2, kStepRight = 3, kStepLeft = 4, kStepNext = 5, kStepPrev = 6, kStepSet = 7 };

class _HtmlDocView : public _HtmlView {
 public:
  _HtmlDocView();
  ~_HtmlDocView() override;
  _HtmlDocView(const _HtmlDocView&) = delete;
  _HtmlDocView& operator=(const _HtmlDocView&) = delete;

  using _HtmlView::create;
  int create(void* window, _HtmlView* parent, String name, String target, long left, long top, long right,
             long bottom, void* port, long kind) override;
  // Handles one message; an allocation that fails on the way ends this
  // view's page only (endPageOutOfMemory), never the box.
  int msgProc(tagMessage* msg) override;
  // While one of its messages is being handled, the view only stops (it
  // hides, leaves its parent, its page stops being read and its timers and
  // loads end) and goes as the outermost handling returns.
  void release() override;
  // The view's page goes, an empty page takes its place, and a line and the
  // status line say so; the box and the other views go on.
  void endPageOutOfMemory();
  int m_fxnRePosSize(long left, long top, long right, long bottom) override;

  // --- painting, keys, pen, timers ---
  void OnDraw(tagMessage* msg);
  void OnKey(tagMessage* msg);
  void OnKeyCtrl(tagMessage* msg);
  void OnKeyShift(tagMessage* msg);
  int mfx_FocusMove(tagMessage* msg, long direction);
  void toFocusTag(tagMessage* msg);
  void OnViewTimer(long id);
  void reDraw();
  void refresh();
  void gotoScroller(long pageWidth, long pageHeight, const Point& pos);
  void stop();
  void stopGO();
  void drawActiveBorder() {}
  void getTitle(char* buf, long n) const;
  // The view's outline, `inset` pixels inside its edges, in `colour`.
  void drawOutline(long inset, uint32_t colour);
  // 1 when the laid-out page does not fit the view (taller or wider).
  int pageLargerThanView();
  // Whether the view shows a stop of its page (a link, a control), at
  // least in part: a frame without one takes no focus.
  bool showsFocusStop();
  // The element at a point of the view (scrolling counted); null where none.
  _TagBeh* hitTest(long x, long y) const;
  void loadImage(long xct);
  void jscript_onLoad();
  void jscript_onunLoad();

  // --- navigation ---
  void link(long xct, String url) override;
  void hyperLink(long xct, const String& url);
  void gotoHref(const String& url, const String& target);
  void pointInTag(long x, long y, _TagBeh* element, bool byKey);
  void pointIn(long x, long y);
  // A script's location (url; null to reload) set by the page of load
  // transaction page.
  void linklocation(const char* url, long page);
  void httpRefresh();
  void gotoIndex(const String& anchor);
  char* getCurFocusURL() const;

  // --- forms (element: the field's widget id, its number m_nNumber) ---
  void OnInputClickEven(long element);
  void OnTextfieldClickEven(long element);
  void OnListBoxClickEven(long element);
  void OnChangeEven(long element);
  void OnSubmit(long element);
  void OnSubmit(long form, String action);
  // The file chooser's answer for a file input: name (malloc, freed here).
  void OnFileSelected(long name, long element);

  // --- documents by kind ---
  void initDocument(long package, long road, long xct, long message);
  void initAsxDocument(long package, long road, long xct);
  void iniEmptyDocument(long xct);
  int handleMessage(tagMessage* msg);
  int destoryDocument();
  // Gives the heap's blocks that the page this view left freed back to the
  // kernel once they pass a few MB (giveBackFreedHeap): the heap keeps freed
  // blocks resident among whatever outlives them, so a big page left for a
  // small one went on holding tens of MB. Called once the next page is
  // built, which takes what it can of them first.
  void giveBackLeftPage();

  // --- pictures and paging ---
  int loadTagImage(_TagBeh* element) override;
  void loadImgNotify(void* request, long xct);
  // The picture of res arrived: its boxes wait to be painted, or the whole
  // page is owed a paint.
  void drawDocImage(_ImageRes* res);
  // Paints the boxes of the pictures that arrived since the last such paint
  // on the canvas anew, as few boxes, and shows them; a box only a paint of
  // the whole page can do is owed one.
  void paintOwedParts();
  // The whole page painted again when a picture left that owed, or the
  // page must be laid out again.
  void refreshIfOwed();
  int mfx_PageMoveUp(long step);
  int mfx_PageMoveDown(long step);
  int mfx_PageMoveTop();
  int mfx_PageMoveEnd();
  // Sideways by step pixels; 1 when it moved.
  int pageMoveRight(long step);
  int pageMoveLeft(long step);

  // --- page-script timers (fired once, then deleted) ---
  void addJsTimer(std::unique_ptr<_TimerInfo> timer);
  // Takes the timer of id out of the list; null when there is none.
  std::unique_ptr<_TimerInfo> takeJsTimer(long id);
  int removeJsTimer(long id);
  void clearJsTimers();

  _HTMLPage* document() const { return m_pDocument; }
  const std::string& url() const { return m_szURL; }
  zelHVIEW window() const { return m_hView; }

  long m_lLeft = 0, m_lRight = 0, m_lTop = 0, m_lBottom = 0;
  _HTMLPage* m_pDocument = nullptr;
  String m_strAnchor;
  String m_strTarget;
  String m_strName;
  _TagBeh* m_pPenTag = nullptr;
  Point m_ptPen{0, 0};
  long m_nViewKind = kHtmlViewMain;
  long m_nCaptureCount = 0;
  uint8_t m_fActive = 0;
  std::string m_szURL;
  _URL m_URL;
  _HtmlDocView* m_pParentView = nullptr;
  long m_nRefreshTimer = -1;
  long m_lCurLoadImg = 0;
  // A picture arrived that the canvas shows only after a whole paint.
  uint8_t m_fRepaintOwed = 0;
  // The boxes (page coordinates) of pictures that arrived and wait for
  // paintOwedParts, each with the picture shown in it.
  struct OwedPart {
    zelRect box;
    _ImageRes* res;
  };
  std::vector<OwedPart> m_owedParts;
  long m_nMarqueeTimer = -1;
  long m_nRSSMode = 0;
  uint8_t m_fBuilding = 0;
  // Messages of this view being handled (nested in boxes), and whether its
  // owner let it go meanwhile.
  int m_nHandling = 0;
  bool m_fReleased = false;
  // The main view's page went and its freed blocks are still resident.
  bool m_fLeftPageHeld = false;
  // The view's tag on its page loads (stopped with the view).
  long m_lClientTag = 0;
  // The page asked for by the last load started, and its transaction.
  String m_strLoading;
  long m_lLoadingXct = -1;
  // The referrer of the next page load when another view asked for it.
  String m_strNextReferer;
  // When the load of the current transaction started (trace clock).
  long long m_llLoadStart = 0;
  // Pending page-script timers, in the order they were set.
  std::vector<std::unique_ptr<_TimerInfo>> m_jsTimers;

 private:
  bool shown() const;
  bool bodyPage() const;
  int width() const;
  int height() const;
  // The page point under a point of the view (the scrolling counted).
  Point pagePoint(long x, long y) const;
  void destroyPaintPort();
  // Puts the canvas's parts on the view where they show (page coordinates).
  void showParts(const std::vector<zelRect>& parts);
  // Posts the notice that paints the boxes waiting, behind the arrivals
  // already queued.
  void oweParts(long xct);
  // Paints the canvas: of the whole page, of a band around the view, or of
  // its visible part.
  void paintCanvas();
  // Whether the canvas holds the visible part of the page.
  bool canvasHoldsView() const;
  // Moves a band along the page around the view; false when it must be
  // painted anew (a band that could not be moved whole is gone).
  bool moveBand();
  // The canvas's part of the page.
  zelRect canvasOnPage() const;
  void moveControls();
  // The pane's display switch (off: not painted, moves repaint nothing).
  void setDisplay(bool on);
  void escapeToParent(tagMessage* msg);
  // With `stopsOnly` (TAB) past frames that show no stop.
  void frameFocus(bool next, bool stopsOnly = false);
  // The rows a page key or a scroll past the first or last focus stop
  // moves the view by.
  long pageStep() const;
  // Top, page up, end and page down by their scan codes; whether a view
  // moved.
  bool pageKey(long scan);
  // The view of the inline frame the page's focus is on; null for none.
  _HtmlDocView* focusedFrameView() const;
  // Up or down with no focus stop that way: the view scrolls on towards
  // its edge; false when it is there.
  bool scrollOn(long direction);
  // Up or down towards a focus the view was scrolled away from: the view
  // shows the focus again, so that no link is passed; false otherwise.
  bool focusBack(long direction);
  void buildPage(const String& text, const String& contentType, long xct, int kind);
  void placePage();
  // A frameset page: the frame tree over the view, recorded sources while
  // walking the history, then the frame views.
  void setUpFrames();
  // The history steps of a page build: the frame node's source, the entry's
  // frame copy, the entry of an arrived load, the focus kept per page.
  void frameSourceStep();
  void recordFrameState();
  void updateHistory(const std::string& url);
  void saveFocusForHistory();
  void restoreFocusFromHistory();
  // Loads url into the frame of that name in the main view's frameset; false
  // when no frame took it.
  bool linkIntoFrame(const String& name, const String& url);
  void startTimers(bool feed);
  void releasePackage(long package, long road);
  void afterScroll(bool controlsFirst);
  // A page move: the focus stays on what the view shows (OK never opens a
  // stop out of view), then the view is drawn.
  void pageMoved(bool controlsFirst);
  // The focus on what the view shows, as a page move leaves it.
  void focusOnView();
  // The page's focus events of a move from m_pPrevFocus to m_pCurFocus.
  void focusEvents();
  // A form control that holds the page's focus takes the input focus (back
  // from the view), as when it was outlined.
  void focusedControlTakesInput();
  // The outline of the focused link or picture, drawn again when the view
  // takes the input focus back: a page painted while a dialog or a message
  // box held it was drawn without one, and OK follows that focus.
  void outlineLinkFocus();
  // With the load trace on: the page's counted memory and its page set's
  // resources, after a picture's load ended.
  void tracePictures() const;
  bool untrustedRefuses(const String& url) const;

  // The canvas's share of its page's memory record.
  CanvasCharge m_canvasCharge;
};

// Paging of a visible rectangle (top, bottom) over a page of height H with
// a view of height h: the new rectangle and whether it moved.
struct PageSpan {
  long top;
  long bottom;
  bool moved;
};
PageSpan pageDown(long top, long bottom, long step, long pageHeight, long viewHeight);
PageSpan pageUp(long top, long bottom, long step, long viewHeight);
PageSpan pageEnd(long top, long bottom, long pageHeight, long viewHeight);
// A refresh of seconds as toolkit ticks (10 ms), held to the longest timer.
int refreshTicks(long seconds);
// The text page of a body: escaped inside "<PRE>".
String textPageOf(const char* data, long n);
// The image page of a path: src escaped.
String imagePageOf(const char* path);
// The place (from 1) of the first player extension that starts url's
// extension, case ignored; 0 when none does or no list is configured, -1
// when url has no extension.
int brIsWMPPlayerFileType(const char* url, int length);
// The character set (eumCharsetType) of the view's page; 0 without page.
long getDocCharset(_HtmlView* view);
