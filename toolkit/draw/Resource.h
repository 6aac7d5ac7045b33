// The window system's shared resources: the system font registry and the
// pictures of radio and check buttons ("radiobtn.bmp", "checkbtn.bmp" in the
// working directory; null when they cannot be loaded). Initial also lets
// panels paint through view ports.
#pragma once

class Bitmap;
class Font;

class Resource {
 public:
  static void Initial();
  static void Release();
};

extern Bitmap* BMP_Radiobtn;
extern Bitmap* BMP_Checkbtn;
extern int ZEL_CHARSET_FLAG;
