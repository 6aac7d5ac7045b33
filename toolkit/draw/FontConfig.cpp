// The system font named by "[font]" in "config.ini".
#include <cstdio>

#include "platform/BoxRoot.h"
#include "toolkit/device/ConfigFile.h"
#include "toolkit/draw/Font.h"

ZEL_DRVFONT* zelGUI_InitialFont() {
  zelFontConfig cfg = zelConfig_ReadFont();
  if (cfg.outline.empty()) cfg.outline = "arial.ttf";
  // The probe only reports a missing file; creation is tried regardless and yields null if the
  // font cannot be opened.
  if (FILE* probe = std::fopen(platform::resolvePath(cfg.outline).c_str(), "rb")) {
    std::fclose(probe);
  } else {
    printf(".ttf file not found");
  }
  if (_zelcorefont* engine = zeldrv_freetype_CreateFont(cfg.outline.c_str(), cfg.width, cfg.height))
    zelGUI_AddFont(engine, "outline");
  // Runs even when no engine was made; with no font of this name, the result is null.
  return zelGUI_SelectFont("outline");
}
