// Records the frame tree's upward calls for tests; a test says which page
// each view shows.
#pragma once

#include <map>
#include <string>
#include <vector>

class _HtmlView;
class _HTMLPage;

namespace frame_double {
extern std::map<_HtmlView*, _HTMLPage*> pages;
// "add", "remove", "stop", "image <xct>", "relayout", in call order.
extern std::vector<std::string> calls;
inline void reset() {
  pages.clear();
  calls.clear();
}
}  // namespace frame_double
