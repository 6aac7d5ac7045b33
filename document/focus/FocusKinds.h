// What the focus code asks of an element: is it shown, which kind of focus
// stop is it and the rectangle of the stops that carry no walk of their own.
#pragma once

#include "layout/tree/TagBeh.h"
#include "toolkit/core/Geometry.h"

class _TagIMG;
class _TagINPUT;

namespace focus {

// No style hides it and its visible flag is set.
bool isShown(const _TagBeh* b);
// A node without an element (a closing node) hides nothing.
bool isShownNode(const _Tag* n);
bool isAnchor(const _Tag* n);
// An IMG outside any link that carries the focus through its map areas.
_TagIMG* mapImage(_TagBeh* b);
// An IMG outside any link (with or without map).
bool isUnlinkedImage(const _TagBeh* b);
_TagINPUT* fileInput(_TagBeh* b);
bool isFormField(const _TagBeh* b);
bool isEmbedded(const _TagBeh* b);
// Region of a form field or an embedded view; false for anything else.
bool boxRegion(const _TagBeh* b, zelRect& out);

}  // namespace focus
