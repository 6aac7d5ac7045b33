/*
 * Counts the document contexts the page makes and releases; each context is the address of one
 * static int, so it is not null.
 */
#include "document/tests/doubles/PageServicesDouble.h"

#include "document/page/PageServices.h"

namespace page_double {
int contextsMade = 0;
int contextsReleased = 0;
}  // namespace page_double

namespace {
int g_context;
}  // namespace

void* brjs_createDocumentObject(_HtmlView*, _HTMLDocument*) {
  ++page_double::contextsMade;
  return &g_context;
}

void brjs_removeDocumentObject(void* context) {
  if (context) ++page_double::contextsReleased;
}
