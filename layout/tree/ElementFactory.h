// The element classes by tag id and the line-break mark of block-level
// elements: one table for every builder of page trees.
#pragma once

class _Tag;
class _TagBeh;
class _HTMLDocument;
class _TagFORM;
class _TagFORMFIELD;

// The element class of a tag id; null for the plain behaviour (and for A,
// IMG, MAP and AREA, which need the document's lists).
_TagBeh* makeElement(int id, _Tag* node, _HTMLDocument* doc);
// Line-break mark of block-level elements.
bool isBlockLevel(int id);
// A form field joins the open form (null: none), then the document's fields
// and, when it can take the focus and focusStop is set, the focus list; an
// image input registers its picture.
void joinFormField(_TagFORMFIELD* field, _TagFORM* openForm, _HTMLDocument* doc, bool focusStop);
