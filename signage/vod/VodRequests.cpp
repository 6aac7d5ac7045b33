/*
 * Builds the header lines of the menu's HTTP requests and limits the size of the answers taken.
 * The picture and redirect builders both start from vodPageHeaders and then fill further slots of
 * the same header object.
 */
#include "signage/vod/VodRequests.h"

#include <string>

#include "signage/fetch/RequestLines.h"
#include "webbase/net/BrowserVersion.h"

const char* vodUserAgent() { return _BrowserVersion::m_szUserAgent; }

String vodHostLine(const _URL& url) {
  const std::string line = zel_hostLine(url);
  return String(line.empty() ? "Host: " : line.c_str());
}

void vodPageHeaders(_HTTPReqHeader& headers, const _URL& url) {
  headers.setSlot(_HTTPReqHeader::kUserAgent, String((std::string("User-Agent: ") + vodUserAgent()).c_str()));
  headers.setSlot(_HTTPReqHeader::kHost, vodHostLine(url));
}

void vodPictureHeaders(_HTTPReqHeader& headers, const _URL& url) {
  vodPageHeaders(headers, url);
  headers.setSlot(_HTTPReqHeader::kAccept, String("Accept: image/gif, image/jpeg"));
}

void vodRedirectHeaders(_HTTPReqHeader& headers, const _URL& url, const String& referer, bool isImage) {
  vodPageHeaders(headers, url);
  std::string line = "Referer: ";
  // A referer with null data leaves the line as a bare "Referer: ".
  if (referer.data()) line.append(referer.data(), static_cast<size_t>(referer.length()));
  headers.setSlot(_HTTPReqHeader::kReferer, String(line.c_str()));
  if (isImage) headers.setSlot(_HTTPReqHeader::kAccept, String("Accept: image/gif, image/jpeg, image/png"));
}

const _Buffer* vodBody(_HTTPPackage* package) {
  // The size is checked before the body is joined, so an oversized answer is never assembled;
  // exactly kVodBodyCap still passes.
  return package->bodySize() > kVodBodyCap ? nullptr : package->wholeBody();
}
