// Drawing the children of a container in the document's z-index passes:
// once per z-index value in ascending order (0 always among them), a child
// with a style record in the pass of its z-index, one without in pass 0.
// Without z-index values every child is drawn once. Children whose style
// says visibility hidden are never drawn.
#pragma once

class _HTMLDocument;
class _Tag;
struct _DrawInfor;

void drawInZindexPasses(const _HTMLDocument* doc, _Tag* firstChild, _DrawInfor* info);
