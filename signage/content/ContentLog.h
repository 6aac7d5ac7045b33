// The content players' console lines: printed whole and flushed at once, so
// that a reader of a pipe sees them in the order the threads wrote them.
#pragma once

void contentLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
