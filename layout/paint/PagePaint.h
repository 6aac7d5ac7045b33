// Painting a whole page into its off-screen port, shared by every page
// object: the page fill (BODY style background, else bgcolor, else the
// browser's default), the BODY picture, the root's drawing, then the root's
// children ordered once, stably, by z-index (negative values under the
// normal flow, positive over it; hidden children not at all).
#pragma once

#include "toolkit/core/Geometry.h"

class _HTMLDocument;
class _Tag;
class PaintPort;
struct _DrawInfor;

void paintPage(_HTMLDocument* doc, _Tag* root, PaintPort* port, long width, long height);
// Paints the part (page coordinates) of a canvas that paintPage painted anew (a picture that
// arrived), every pixel as a paint of the whole page would; nothing outside
// the part changes. False, with the canvas untouched, when that cannot be
// done (a marquee meets the part, no room): the page wants a whole paint.
bool repaintPagePart(_HTMLDocument* doc, _Tag* root, PaintPort* canvas, const zelRect& part);
// The children from first in sibling order, sorted stably by z-index.
void drawChildrenByZindex(_Tag* first, _DrawInfor* info);
