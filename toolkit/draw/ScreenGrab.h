// The screen rectangle (l, t, r, b) read back as 32-bit colour values, rows
// packed, for colour counts 32768, 65536 and 0x1000000 (other counts give
// an array of the count's row size, left empty). The caller frees the array
// with delete[]; null when it cannot be allocated.
#pragma once

unsigned char* zelWinSys_GrabScreen(int left, int top, int right, int bottom, int colours);
