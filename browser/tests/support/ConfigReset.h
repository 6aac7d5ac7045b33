// Puts the browser's configuration back to its program-load values, so
// that each test case reads its files from the same start.
#pragma once

void resetBrowserConfig();
