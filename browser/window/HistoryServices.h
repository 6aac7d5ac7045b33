// The browser's history as the window uses it: owned by the toolbar
// manager.
#pragma once

#include "browser/history/History.h"
