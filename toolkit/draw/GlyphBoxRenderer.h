// A FreeType renderer module for 1-bit glyphs that renders each outline into
// its bounding box rounded outwards (left = floor(xMin), right = ceil(xMax),
// likewise for the rows), the box the engine has always drawn glyphs in.
// FreeType's own monochrome renderer rounds the box inwards, to the pixel
// centres, and moves the drop-out pixels that fall outside it: thin strokes
// at a glyph's edge would come out different. Installed as the library's
// current outline renderer, it serves FT_RENDER_MODE_MONO (so glyphs loaded
// with FT_LOAD_RENDER | FT_LOAD_MONOCHROME, which the glyph cache keeps) and
// leaves every other mode to FreeType's renderers.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

// Adds the module to `library` and makes it the current outline renderer.
FT_Error zelAddGlyphBoxRenderer(FT_Library library);

// Glyphs this renderer has rendered in the process: with the glyph cache
// working, one per glyph and size, however often the text is measured.
uint64_t zelGlyphBoxRenders();
