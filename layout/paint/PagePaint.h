// Painting a whole page into its off-screen port, shared by every page
// object: the page fill (BODY style background, else bgcolor, else the
// browser's default), the BODY picture, the root's drawing, then the root's
// children ordered once, stably, by z-index (negative values under the
// normal flow, positive over it; hidden children not at all).
#pragma once

class _HTMLDocument;
class _Tag;
class PaintPort;
struct _DrawInfor;

void paintPage(_HTMLDocument* doc, _Tag* root, PaintPort* port, long width, long height);
// The children from first in sibling order, sorted stably by z-index.
void drawChildrenByZindex(_Tag* first, _DrawInfor* info);
