// What the browser's tests see of the parts the browser calls that are not
// recorded in their place: the main view's loads and the plug-ins, each
// recorded as a line.
#pragma once

#include <string>
#include <vector>

class _HtmlView;

namespace recorder {

// Every recorded call in order, e.g. "link 3 http://a/", "pause", "rewind".
std::vector<std::string>& calls();
// What the main view answers for its focused link (empty: none).
std::string& focusURL();
// The address of the main view's page: the last one linked, a blank once
// its page was dropped.
std::string& pageURL();
// Notifications the main view took, as "id p1 p2 p3 p4".
std::vector<std::string>& viewMessages();

}  // namespace recorder
