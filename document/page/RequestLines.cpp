/*
 * Builds single header lines as plain strings and adds no line end, so a caller gets "Host:
 * name:8080" for port 8080.
 */
#include "document/page/RequestLines.h"

#include <string>

#include "webbase/url/SchemePart.h"
#include "webbase/url/URL.h"

String requestLine(const char* head, const String& value) {
  String out(head);
  out += value;
  return out;
}

String hostRequestLine(const _URL& url) {
  String out("Host: ");
  const _HTTPSchemePart* part = url.getHTTPPart();
  if (!part || !part->host()) return out;
  out += String(part->host());
  const int port = part->portNumber();
  // Port 0 is left out like 80.
  if (port != 0 && port != 80) out += String(std::to_string(port).insert(0, ":").c_str());
  return out;
}
