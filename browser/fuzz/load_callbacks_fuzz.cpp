// Made-up answers fed to the page and picture callbacks of a view's loads:
// events in any order, status lines, headers and bodies in pieces, redirects
// and repeated ends. The view's window is gone, so every result a callback
// posts is released at once; nothing may leak, overflow or be freed twice.
#include <cstddef>
#include <cstdint>
#include <string>

#include "browser/entry/BrowserApp.h"
#include "browser/load/DocumentTable.h"
#include "browser/load/PageLoad.h"
#include "document/images/ImageResPara.h"
#include "layout/fuzz/FuzzReader.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/ImageLoadServices.h"
#include "webbase/net/HTTPPackage.h"

namespace {

using Bytes = FuzzReader;

const int kEvents[] = {HTTP_EVT_CONNECTING, HTTP_EVT_CONNECTED, HTTP_EVT_SENDING, HTTP_EVT_DATA,
                       HTTP_EVT_HEADERS,    HTTP_EVT_DONE,      HTTP_EVT_FAILED,  2015,
                       2016,                HTTP_EVT_WAITING};
const char* const kStatus[] = {"200", "302", "301", "404", "", "303"};
const char* const kNames[] = {"Content-Type", "Content-Length", "Location", "X"};
const char* const kValues[] = {"text/html", "TEXT/HTML; charset=big5", "text/plain", "image/gif", "video/x-ms-asf",
                               "application/xml", "video/mp2t", "2097153", "2097152", "12a", "/next",
                               "file:///etc/passwd", "http://127.0.0.1:1/x", ""};
const char* const kBodies[] = {"<html>\n", "GIF89a\x01\x00\x01\x00\x80\x00\x00", "\x89PNG\r\n\x1a\n", "<b>x</b>", ""};

long g_xct = 1;
long currentXct() { return g_xct; }

// A window handle that is no live pane.
int g_goneWindow;

_HTTPPackage* package(Bytes& in, const std::string& url) {
  auto* p = new _HTTPPackage;
  p->m_URL = String(url.c_str());
  p->m_lJobId = static_cast<int32_t>(in.byte() % 3);
  p->m_Status = String(in.pick(kStatus));
  for (int n = in.byte() % 4; n > 0; --n) {
    auto* line = new tagStructOfHeader;
    line->name = String(in.pick(kNames));
    line->value = in.byte() % 4 ? String(in.pick(kValues)) : String(in.text(16).c_str());
    p->m_Headers.insHeader(line);
  }
  for (int n = in.byte() % 3; n > 0; --n) {
    const std::string piece = in.byte() % 2 ? std::string(in.pick(kBodies)) : in.text(64);
    p->m_BodyPieces.add(piece.data(), static_cast<long>(piece.size()));
  }
  p->m_lTotal = static_cast<int32_t>(p->m_BodyPieces.m_lTotal);
  p->m_nEvent = kEvents[in.byte() % (sizeof kEvents / sizeof kEvents[0])];
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static _DocumentTable table(currentXct);
  _BrowserApp::m_pDocTable = &table;
  Bytes in(data, size);
  const std::string url = "http://127.0.0.1:1/" + in.text(8);
  // A page load: its job never runs; the callback gets its events.
  {
    _URL u{String(url.c_str())};
    _PageHTTPJob* job = newPageHTTPJob(1, u, String(), &g_goneWindow, 0, in.byte() % 12);
    table.addCount(1);
    for (int n = in.byte() % 6; n > 0 && job; --n) {
      _HTTPPackage* p = package(in, url);
      getHTTPCallBack(job, p);
      p->deRef();
    }
    delete job;
  }
  // A picture load of a page that is gone: its request ends exactly once.
  {
    auto* res = new _ImageRes;
    res->m_strURL = String(url.c_str());
    res->m_hNotify = reinterpret_cast<intptr_t>(&g_goneWindow);
    auto* para = new _ImageResPara(nullptr, res);
    bool owned = true;
    for (int n = in.byte() % 6; n > 0 && owned; --n) {
      _HTTPPackage* p = package(in, url);
      const int event = p->m_nEvent;
      // Its last event hands the request over (no loader: no redirect job).
      loadImgHTTPCallBack(para, p);
      if (event == HTTP_EVT_DONE || event == HTTP_EVT_FAILED) owned = false;
      p->deRef();
    }
    if (owned) delete para;
    _ImageRes::release(res);
  }
  table.resetCounter();
  return 0;
}
