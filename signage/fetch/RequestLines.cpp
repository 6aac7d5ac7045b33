/*
 * Builds a request's Host line, empty when the URL has no HTTP part or host, and recognises 301
 * and 302 answers by their status text.
 */
#include "signage/fetch/RequestLines.h"

#include "webbase/net/HTTPPackage.h"
#include "webbase/url/SchemePart.h"
#include "webbase/url/URL.h"

std::string zel_hostLine(const _URL& url) {
  const _HTTPSchemePart* part = url.getHTTPPart();
  if (!part || !part->host() || !*part->host()) return std::string();
  std::string line = std::string("Host: ") + part->host();
  const int port = part->portNumber();
  // Port 8080 adds ":8080"; 0 and 80 add nothing.
  if (port != 0 && port != 80) line += ":" + std::to_string(port);
  return line;
}

bool zel_isRedirectAnswer(const _HTTPPackage* package) {
  return package->m_Status.equals(String("302")) || package->m_Status.equals(String("301"));
}
