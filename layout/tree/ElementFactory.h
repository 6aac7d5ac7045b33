// The element classes by tag id and the line-break mark of block-level
// elements: one table for every builder of page trees.
#pragma once

class _Tag;
class _TagBeh;
class _HTMLDocument;
class _TagFORM;
class _TagFORMFIELD;
class _TagIMG;
class _TagMAP;
class _TagTD;
class _TagTR;

// The element class of a tag id; null for the plain behaviour (and for A,
// IMG, MAP and AREA, which need the document's lists).
_TagBeh* makeElement(int id, _Tag* node, _HTMLDocument* doc);
// Line-break mark of block-level elements.
bool isBlockLevel(int id);
// A form field joins the open form (null: none), then the document's fields
// and, when it can take the focus and focusStop is set, the focus list; an
// image input registers its picture.
void joinFormField(_TagFORMFIELD* field, _TagFORM* openForm, _HTMLDocument* doc, bool focusStop);
// An IMG joins the page image set, the IMG list and the focus list, linked
// to the MAP it names; a MAP joins the MAP list, linked to the IMGs before
// it that name it.
void joinImage(_TagIMG* img, _HTMLDocument* doc);
void joinMap(_TagMAP* map, _HTMLDocument* doc);
// A cell takes its row (null: none) and the row's class, and registers its
// background picture.
void joinCell(_TagTD* cell, _TagTR* row, _HTMLDocument* doc);
