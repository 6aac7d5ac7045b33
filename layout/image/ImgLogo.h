// The picture drawn where an image is missing (a page with a folded corner
// holding a framed picture of a hill and the sun): 24 x 24 pixels in the
// toolkit's 16-colour layout, default palette. One array for everyone who
// makes the placeholder bitmap.
#pragma once

class Bitmap;

constexpr int kImgLogoWidth = 24;
constexpr int kImgLogoHeight = 24;
constexpr int kImgLogoColours = 16;

// The packed rows (4 bit planes per group of 8 pixels, 12 bytes a row).
const unsigned char* imgLogoPixels();
// A new bitmap of the placeholder; the caller releases it
// (zelBitmap_Release). Null when it cannot be made.
Bitmap* createImgLogoBitmap();
