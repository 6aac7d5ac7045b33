/*
 * Stands in for the frame services in tests: each upward call appends a word to one shared log,
 * and page lookups are answered from a map the test fills.
 */
#include "document/tests/doubles/FrameServicesDouble.h"

#include "document/frames/FrameServices.h"

namespace frame_double {
std::map<_HtmlView*, _HTMLPage*> pages;
std::vector<std::string> calls;
}  // namespace frame_double

// Uses find(), so asking about an unknown view gives null and adds no entry.
_HTMLPage* frameViewPage(_HtmlView* view) {
  auto it = frame_double::pages.find(view);
  return it == frame_double::pages.end() ? nullptr : it->second;
}
void frameViewStop(_HtmlView*) { frame_double::calls.push_back("stop"); }
void frameViewLoadImage(_HtmlView*, long xct) { frame_double::calls.push_back("image " + std::to_string(xct)); }
void frameViewReLayout(_HtmlView*) { frame_double::calls.push_back("relayout"); }
void frameBrowserAddFrame(_FrameInfo*) { frame_double::calls.push_back("add"); }
void frameBrowserRemoveFrame(zelHVIEW) { frame_double::calls.push_back("remove"); }
