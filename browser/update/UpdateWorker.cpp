// The update's worker thread: the version file, its signature, each listed
// file checked against its hash and written into the staging folder, and
// the swap, all while holding "/" writable through the remount guard.
#include <cstdio>
#include <memory>
#include <string>

#include "browser/update/UpdateInternal.h"
#include "document/page/RequestLines.h"
#include "platform/CommandRunner.h"
#include "toolkit/device/RemountGuard.h"
#include "toolkit/device/Setup.h"
#include "webbase/net/HTTPJob.h"
#include "webbase/text/StringBytes.h"
#include "webbase/url/URL.h"
#include "webbase/text/ShownHead.h"

namespace update {
namespace {

std::mutex& requestLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
_HTTPJob* g_pRunningRequest = nullptr;

void append(zelHVIEWPORT vp, const char* s) { printUpdateLine(vp, s, -1, -1); }
void newLine(zelHVIEWPORT vp, const char* s) { printUpdateLine(vp, s, 0, 0); }

// One GET with the update's request lines, run on this thread; the package
// of a complete 200 answer (the caller drops its reference) or null.
// Redirects are followed to http: addresses only, at most kMaxRedirects.
_HTTPPackage* fetch(zelHVIEWPORT vp, _URL url, int state) {
  for (int hop = 0;; ++hop) {
    UpdateRequest request;
    request.vp = vp;
    _HTTPReqHeader headers;
    headers.setSlot(_HTTPReqHeader::kUserAgent, requestLine("User-Agent: ", String(kUserAgent)));
    headers.setSlot(_HTTPReqHeader::kHost, hostRequestLine(url));
    auto job = std::make_unique<_HTTPJob>(0, _HTTPJob::kGet, url, &headers, nullptr, updateHTTPCallBack, &request);
    headers.clear();
    {
      std::lock_guard<std::mutex> hold(progressLock());
      progressArea().seenData = 0;
      progressArea().spinner = 0;
    }
    setRunningRequest(job.get());
    job->init();
    g_nUpdateState = state;
    // A CANCEL that came before the request was running still stops it.
    if (g_fUpdateCancel.load()) job->stop();
    job->job();
    setRunningRequest(nullptr);
    job.reset();
    if (request.kept || !request.redirected || g_fUpdateCancel.load()) return request.kept;
    const _URL next(url.getHref(), request.location);
    if (hop + 1 > kMaxRedirects || request.location.isEmpty() || next.getType() != URL_TYPE_HTTP) {
      std::printf("update: redirect refused: %s\n", shownHead(request.location).c_str());
      return nullptr;
    }
    url = next;
  }
}

// The body of a kept package as one block (pieces are joined).
const _Buffer* bodyOf(_HTTPPackage* package) { return package ? package->wholeBody() : nullptr; }

// Everything the signature rule needs: the box's key and a valid ".sig".
bool signedByTheBox(zelHVIEWPORT vp, const char* data, int length, const char* url) {
  unsigned char key[32];
  if (!readPublicKey(key)) {
    std::printf("update: no valid key in /qjnbox/update.pub\n");
    return false;
  }
  _HTTPPackage* sig = fetch(vp, _URL(String((std::string(url) + ".sig").c_str())), kUpdateFile);
  const _Buffer* body = bodyOf(sig);
  const bool valid = body && body->m_pData &&
                     signatureValid(key, data, static_cast<size_t>(length), std::string(body->m_pData, body->m_lSize));
  if (sig) sig->deRef();
  if (!valid) std::printf("update: the version file's signature is not valid\n");
  return valid;
}

// Every listed name may become a path and has its hash line.
bool listAcceptable(const VersionFile& file) {
  for (const ListedFile& listed : file.files) {
    if (!updateNameAllowed(listed.name)) {
      std::printf("update: refused file name in the version file\n");
      return false;
    }
    if (listed.sha256.empty()) {
      std::printf("update: no sha256 line for %s\n", listed.name.c_str());
      return false;
    }
  }
  return true;
}

// Fetches, checks and writes one listed file into the staging folder.
bool fetchListed(zelHVIEWPORT vp, int staging, const ListedFile& listed, const char* url) {
  newLine(vp, ("+ " + shownName(listed.name)).c_str());
  g_pszCurDownloadFile = listed.name.c_str();
  _HTTPPackage* package = fetch(vp, _URL(String(url), String(listed.name.c_str())), kUpdateFile);
  if (g_nUpdateState.load() != kUpdateComplete) g_nUpdateState = kUpdateFailed;
  bool written = false;
  if (package) {
    const _Buffer* body = bodyOf(package);
    const char* data = body && body->m_pData ? body->m_pData : "";
    const size_t size = body ? static_cast<size_t>(body->m_lSize) : 0;
    if (sha256Hex(data, size) != listed.sha256)
      std::printf("update: %s does not match its sha256 line\n", listed.name.c_str());
    else
      written = writeUpdateFile(vp, staging, data, size, listed.name.c_str()) == 0;
    package->deRef();
    if (!written) g_nUpdateState = kUpdateFailed;
  }
  g_pszCurDownloadFile = nullptr;
  return written;
}

// The files of an accepted version file, written and swapped in under the
// remount guard.
int writeUpdate(zelHVIEWPORT vp, const VersionFile& file, const char* data, int length, const char* url) {
  device::RemountGuard writable;
  UpdateFolder folder;
  if (!folder.open()) {
    folder.discard();
    return kUpdateFail;
  }
  for (const ListedFile& listed : file.files) {
    if (g_fUpdateCancel.load()) {
      folder.discard();
      return kUpdateBroken;
    }
    if (!fetchListed(vp, folder.staging(), listed, url)) {
      folder.discard();
      return kUpdateFail;
    }
  }
  newLine(vp, "script file ");
  if (writeUpdateFile(vp, folder.staging(), data, static_cast<size_t>(length), "qjn_sh.txt") != 0 ||
      !folder.commit()) {
    folder.discard();
    return kUpdateFail;
  }
  for (int i = 0; i < 3; ++i) platform::runCommand("sync");
  return kUpdateOk;
}

}  // namespace

void setRunningRequest(_HTTPJob* job) {
  std::lock_guard<std::mutex> hold(requestLock());
  g_pRunningRequest = job;
}

void stopRunningRequest() {
  std::lock_guard<std::mutex> hold(requestLock());
  if (g_pRunningRequest) g_pRunningRequest->stop();
}

}  // namespace update

void updateHTTPCallBack(void* user, _HTTPPackage* package) {
  auto* request = static_cast<update::UpdateRequest*>(user);
  if (!request || !package) return;
  const zelHVIEWPORT vp = request->vp;
  update::ProgressArea& area = update::progressArea();
  switch (package->m_nEvent) {
    case HTTP_EVT_CONNECTING:
      update::append(vp, " try to connect");
      break;
    case HTTP_EVT_SENDING:
      update::append(vp, "...wait response");
      area.spinner = 0;
      break;
    case HTTP_EVT_WAITING: {
      const bool plus = area.spinner == 1;
      area.spinner = plus ? 0 : 1;
      drawUpdateSpinner(vp, plus ? "+" : "x");
      break;
    }
    case HTTP_EVT_DATA: {
      const bool first = !area.seenData;
      if (first) {
        area.seenData = 1;
        area.spinner = 0;
      }
      update::append(vp, update::dataProgressText(first, package->m_lTotal, package->m_lContentLength).c_str());
      break;
    }
    case HTTP_EVT_FAILED:
      update::append(vp, "...connected failure");
      break;
    case HTTP_EVT_DONE: {
      const std::string status = stdString(package->m_Status);
      if (status == "302" || status == "301") {
        area.seenData = 0;
        area.spinner = 0;
        request->redirected = true;
        request->location = package->m_Headers.getLocationHeader();
      } else if (status == "200") {
        if (package->m_lContentLength != 0 && package->m_lContentLength != package->m_lTotal) {
          char line[96];
          std::snprintf(line, sizeof line, "total %d byetes, %d byetes", package->m_lTotal,
                        package->m_lContentLength);
          update::newLine(vp, line);
          break;
        }
        update::append(vp, "...download ok");
        package->addRef();
        request->kept = package;
        g_nUpdateState = kUpdateComplete;
      } else {
        update::newLine(vp, "HTTP response error");
      }
      break;
    }
    default:
      break;
  }
}

int parseUpdateScript(zelHVIEWPORT vp, const _Buffer* data, int length, const char* url) {
  const char* bytes = data ? data->m_pData : nullptr;
  if (!bytes || length > data->m_lSize) length = bytes ? data->m_lSize : 0;
  const update::VersionFile file = update::readVersionFile(bytes, length);
  if (!file.magic) return kUpdateFail;
  if (g_fUpdateCancel.load()) return kUpdateBroken;
  if (!update::signedByTheBox(vp, bytes, length, url)) return g_fUpdateCancel.load() ? kUpdateBroken : kUpdateFail;
  if (file.version.empty()) return kUpdateBroken;
  update::newLine(vp, ("Download version no. : " + file.version).c_str());
  g_pszCurDownloadFile = nullptr;
  if (!update::listAcceptable(file)) return kUpdateFail;
  return update::writeUpdate(vp, file, bytes, length, url);
}

int updateThread(void* arg) {
  char setting[129] = {};
  zelSetup_GetItem(update::kUpdateUrlRow, setting, 128);
  update::runUpdate(reinterpret_cast<zelHVIEWPORT>(arg), setting);
  return 0;
}

namespace update {

int runUpdate(zelHVIEWPORT vp, const char* versionUrl) {
  g_pszCurDownloadFile = nullptr;
  newLine(vp, "download script file ");
  _HTTPPackage* package = fetch(vp, _URL(String(versionUrl)), kUpdateScript);
  g_nUpdateState = kUpdateParsing;
  if (!package) return kUpdateNoResult;
  const _Buffer* body = bodyOf(package);
  const std::string url = stdString(package->m_URL);
  const int r = parseUpdateScript(vp, body, body ? body->m_lSize : 0, url.c_str());
  newLine(vp, r == kUpdateOk ? "update success, please reboot box" : r == kUpdateFail ? "Fail to update"
                                                                                       : "break download file");
  package->deRef();
  return r;
}

}  // namespace update
