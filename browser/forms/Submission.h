// How a form's GET submission names its page.
#pragma once

#include "webbase/text/String.h"

// The action followed by the form's query: after "?", or after "&" when the
// action already has a query of its own (a second "?" would spoil the
// action's last value). An empty query still gets its separator.
String submissionURLText(const String& action, const String& query);
