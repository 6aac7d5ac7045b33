// Painting a whole page into its off-screen port, shared by every page
// object: the page fill (BODY style background, else bgcolor, else the
// browser's default), the BODY picture, the root's drawing, then the root's
// children ordered once, stably, by z-index (negative values under the
// normal flow, positive over it; hidden children not at all).
#pragma once

#include "toolkit/core/Geometry.h"

class _HTMLDocument;
class _Tag;
class _TagIMG;
class PaintPort;
struct _DrawInfor;

void paintPage(_HTMLDocument* doc, _Tag* root, PaintPort* port, long width, long height);
// Paints the part (page coordinates) of a canvas that paintPage painted anew (a picture that
// arrived), every pixel as a paint of the whole page would; nothing outside
// the part changes. False, with the canvas untouched, when that cannot be
// done (a marquee meets the part, no room): the page wants a whole paint.
bool repaintPagePart(_HTMLDocument* doc, _Tag* root, PaintPort* canvas, const zelRect& part);
// Draws only the picture of img on a canvas that paintPage painted, where
// that gives every pixel a paint of the whole page would: an opaque still
// picture filling its whole box, the element and its ancestors shown, its
// box within theirs, nothing else of the page drawn over the box, no
// marquee near. False, with the canvas untouched, in every other case
// (repaintPagePart serves them).
bool paintPictureAlone(_HTMLDocument* doc, _Tag* root, PaintPort* canvas, _TagIMG* img);
// The children from first in sibling order, sorted stably by z-index.
void drawChildrenByZindex(_Tag* first, _DrawInfor* info);
