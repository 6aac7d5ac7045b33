// The page loads of a document view: the jobs navigation hands to the
// loader and the callbacks that sort their results into ready messages to
// the view's window. A job counts its load down exactly once, at its ready
// message (the view does) or, when it ends without one, here.
#pragma once

#include "webbase/net/FileJob.h"
#include "webbase/net/HTTPJob.h"
#include "webbase/url/URL.h"

class _HTTPPackage;
struct _FilePackage;

// One page GET of a view: the view's window, the hops taken so far, and
// whether the load has settled (ready message, refusal or failure).
class _PageHTTPJob : public _HTTPJob {
 public:
  _PageHTTPJob(long id, const _URL& url, _HTTPReqHeader* headers, void* viewWindow, int hops);
  // A form's POST of body (copied).
  _PageHTTPJob(long id, const _URL& url, _HTTPReqHeader* headers, _Buffer* body, void* viewWindow);

  void* m_hViewWindow;
  int m_nHops;
  bool m_fSettled = false;
  int m_nTypeId = -1;
  bool m_fHasContentType = false;
};

// Builds the page GET of url (Referer only when referer is not empty) with
// the view's client tag; null for an address that is not HTTP.
_PageHTTPJob* newPageHTTPJob(long xct, const _URL& url, const String& referer, void* viewWindow, long clientTag,
                             int hops);
// Builds a form's submission to url: a GET when body is null, else a POST
// of body with the Content-Type of the form's encoding (multipart when
// multipart is set). Referer only when referer is not empty; no Accept line.
_PageHTTPJob* newSubmitHTTPJob(long xct, const _URL& url, const String& referer, _Buffer* body, bool multipart,
                               void* viewWindow, long clientTag);
// Counts a page job of transaction xct pending, steps the progress bar and
// hands the job to the loader; a job the loader refuses is deleted and its
// load counted down.
void startPageJob(_Job* job, long xct);
// The file read of a page.
_FileJob* newPageFileJob(long xct, _URL& url, void* viewWindow, long clientTag);

// The callbacks (user: the job for HTTP, the view window for files).
void getHTTPCallBack(void* job, _HTTPPackage* package);
void getFileCallBack(void* viewWindow, _FilePackage* package);

// Posts a load's message to a view's window as a page post (never dropped
// for room); a window that is gone gets nothing and what the message
// carries is released.
void postLoad(void* window, long id, long p1, long p2, long p3, long p4);
// Counts one page load of transaction xct as ended when xct is current.
void finishPageLoad(long xct);
// Pending count change with its trace line.
void addPendingCount(long n);
// Prints "trace pending <n>" when QJNBOX_TRACE=1.
void tracePending();
// Prints "trace heap given back" when QJNBOX_TRACE=1: the heap's free pages
// went back to the kernel after a page was left.
void traceHeapGivenBack();
// Shows prefix followed by text on the status line, as much of them as a
// line can show (shownLine).
void showLoadStatus(const char* prefix, const String& text);
// True when QJNBOX_TRACE=1: the loads print their phases.
bool loadTraceOn();
// Prints "trace <xct> <phase> <µs>" when tracing.
void traceLoadPhase(long xct, const char* phase, long long micros);
// Microseconds of a steady clock (the clock of "trace <xct> shown <µs>" and
// of the invoking test application's "at <µs>").
long long traceClock();
