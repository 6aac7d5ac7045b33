// Records the page's upward calls for tests.
#pragma once

namespace page_double {
// Contexts made and released so far.
extern int contextsMade;
extern int contextsReleased;
}  // namespace page_double
