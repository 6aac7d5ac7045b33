/*
 * Stands in for the loader, message and image callback functions the page calls, so that a test
 * can see what was asked for and what came back. Both image callbacks end in one recorder, which
 * copies the result into a list and takes over the request record. One mutex guards the lists, as
 * arrivals may come on different threads; readers get copies, and clear() empties everything
 * between tests.
 */
#include "document/tests/doubles/ImageServicesDouble.h"

#include <memory>

#include "document/images/ImageResPara.h"
#include "layout/tree/ImageLoadServices.h"
#include "webbase/net/FileJob.h"
#include "webbase/net/HTTPPackage.h"
#include "webbase/net/Loader.h"

namespace image_double {
std::atomic<bool> loaderOn{true};
namespace {
std::mutex g_mutex;
std::vector<Arrival> g_arrivals;
std::vector<std::string> g_messages;
// Requests that arrived, as the page holds them until it takes their
// pictures: their resources' loads stay started.
std::vector<std::unique_ptr<_ImageResPara>> g_requests;

// Takes ownership of user, which must be a heap _ImageResPara whose resource is still alive, since
// the URL is read through it.
void arrived(void* user, bool file, int status, long size) {
  auto* para = static_cast<_ImageResPara*>(user);
  Arrival a;
  const String& url = para->m_pRes->m_strURL;
  a.url.assign(url.data() ? url.data() : "", static_cast<size_t>(url.length()));
  a.file = file;
  a.status = status;
  a.size = size;
  a.thread = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_arrivals.push_back(a);
    g_requests.emplace_back(para);
  }
}
}  // namespace

std::vector<Arrival> arrivals() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_arrivals;
}
std::vector<std::string> messages() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_messages;
}
void clear() {
  // Declared outside the locked block, so the records are destroyed at the function's end, after
  // g_mutex is released.
  std::vector<std::unique_ptr<_ImageResPara>> requests;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_arrivals.clear();
    g_messages.clear();
    requests.swap(g_requests);
  }
}
}  // namespace image_double

_Loader* browserLoader() { return image_double::loaderOn.load() ? g_pNetWorkLoader.load() : nullptr; }

void browserShowMessage(const char* text) {
  std::lock_guard<std::mutex> lock(image_double::g_mutex);
  image_double::g_messages.push_back(text ? text : "");
}

void loadImgHTTPCallBack(void* user, _HTTPPackage* package) {
  // Progress events come first; the exchange ends with done or failed.
  if (!package || (package->m_nEvent != HTTP_EVT_DONE && package->m_nEvent != HTTP_EVT_FAILED)) return;
  image_double::arrived(user, false, package->m_nEvent == HTTP_EVT_DONE ? 0 : 1, package->bodySize());
}

void loadImgFileCallBack(void* user, _FilePackage* package) {
  // A null package is still recorded, as status -1 and size 0, and its request kept; the HTTP
  // callback ignores null instead.
  image_double::arrived(user, true, package ? package->m_nStatus : -1, package ? package->m_lSize : 0);
}
