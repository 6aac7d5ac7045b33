// A style sheet or script file that a page names, fetched inside the page's
// parse and in the parsing thread: HTTP jobs run at once (run mode 1) and a
// redirect is followed there too, file jobs always run at once. So the
// sheet is applied, or the script has run, before the parse reads on, and
// nothing reaches the page or its script context from a loader thread.
#pragma once

#include <cstdint>

#include "webbase/text/String.h"
#include "webbase/url/URL.h"

class _HTMLPage;
class _HTTPJob;
class _HTTPPackage;
struct _FilePackage;

class _HeadFetch {
 public:
  // A sheet or script above this applies nothing (bytes announced or
  // received; a file by its size).
  static constexpr long kSizeCap = 2L * 1024 * 1024;
  // A server that keeps redirecting is followed no further.
  static constexpr int kMaxRedirects = 10;

  // A road: what it writes on the status line ("css datasending..." or
  // "js datasending...", and the text of a success) and the callbacks its
  // jobs report to (each hands the event to the fetch, its user value).
  struct Road {
    const char* sending;
    const char* done;
    void (*http)(void* fetch, _HTTPPackage* package);
    void (*file)(void* fetch, _FilePackage* package);
  };
  static const Road kSheet;
  static const Road kScript;

  _HeadFetch(_HTMLPage* page, const Road& road) : m_pPage(page), m_road(road) {}
  virtual ~_HeadFetch() = default;
  _HeadFetch(const _HeadFetch&) = delete;
  _HeadFetch& operator=(const _HeadFetch&) = delete;

  // Fetches the resource the page names: written is the reference as the
  // page wrote it ("flash_env:" is looked for there), url the reference
  // resolved against the page's base. Only HTTP and FILE addresses (and, on
  // a trusted page, setting addresses) are fetched, only while the page's
  // transaction is the browser's current one; an untrusted page reads no
  // file and no setting (refused with a line).
  void fetch(const String& written, const _URL& url);

  // The events of the running job (the callbacks' user value is the fetch).
  void httpEvent(_HTTPPackage* package);
  void fileEvent(_FilePackage* package);

  _HTMLPage* page() const { return m_pPage; }
  // GETs sent so far.
  int requests() const { return m_nRequests; }

 protected:
  // A 2xx answer with a body within the cap; a file read whole, within
  // the cap.
  virtual void applyHTTP(_HTTPPackage* package) = 0;
  virtual void applyFile(_FilePackage* package) = 0;

 private:
  bool current() const;
  void fetchHTTP(_URL url);
  void fetchFile(_URL& url);
  // The answer of one GET is done: a redirect to follow (m_next), the body
  // applied, or a failure shown.
  void answered(_HTTPPackage* package);
  void redirect(_HTTPPackage* package);
  // Stops the running job for its size and says so, once.
  void tooLarge(const String& url);
  void failed(const String& url);

  _HTMLPage* m_pPage;
  const Road& m_road;
  _HTTPJob* m_pJob = nullptr;  // the GET running in this thread
  _URL m_next;                 // where a redirect sends the next GET
  bool m_fFollow = false;
  bool m_fEnded = false;       // the running job's result is settled
  int m_nHops = 0;
  int m_nRequests = 0;
};

// Shows prefix followed by url on the browser's status line.
void showHeadStatus(const char* prefix, const String& url);

// The callbacks of the two roads: the user value is the _HeadFetch.
void getCSSHTTPCallBack(void* fetch, _HTTPPackage* package);
void getCSSFileCallBack(void* fetch, _FilePackage* package);
void getScriptHTTPCallBack(void* fetch, _HTTPPackage* package);
void getScriptFileCallBack(void* fetch, _FilePackage* package);
