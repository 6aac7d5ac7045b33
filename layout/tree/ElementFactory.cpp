/*
 * Makes the behaviour object for a tag id and enters finished behaviours in the document's
 * registries. makeElement picks the class and allocates it; the join functions then tie a field,
 * image, map or cell to its form, row or partner and add it to the lists that later passes walk.
 * Those lists grow at the tail, so they keep the order in which the builder calls the join
 * functions. Images and maps link in either order, because each join searches the list the other
 * one fills.
 */
#include "layout/tree/ElementFactory.h"

#include "layout/elements/BodyElements.h"
#include "layout/elements/ListElements.h"
#include "layout/elements/PhraseElements.h"
#include "layout/elements/TagBR.h"
#include "layout/elements/TagDIV.h"
#include "layout/elements/TagHR.h"
#include "layout/elements/TagMARQUEE.h"
#include "layout/embed/EmbedElements.h"
#include "layout/forms/TagFORM.h"
#include "layout/forms/TagINPUT.h"
#include "layout/forms/TagSELECT.h"
#include "layout/forms/TagTEXTAREA.h"
#include "layout/frames/TagIFRAME.h"
#include "layout/image/ImageLinks.h"
#include "layout/image/ImageMap.h"
#include "layout/image/TagIMG.h"
#include "layout/table/TableElements.h"
#include "layout/tree/HTMLDocument.h"
#include "webbase/markup/TagNames.h"

// DIV, FORM and MARQUEE are not listed and give false, although makeElement builds a class for
// each of them.
bool isBlockLevel(int id) {
  switch (id) {
    case TAG_BR: case TAG_P: case TAG_H1: case TAG_H2: case TAG_H3: case TAG_H4: case TAG_H5: case TAG_H6:
    case TAG_PRE: case TAG_HR: case TAG_TABLE: case TAG_TR: case TAG_TD: case TAG_TH: case TAG_CAPTION:
    case TAG_CENTER: case TAG_BLOCKQUOTE: case TAG_ADDRESS: case TAG_UL: case TAG_OL: case TAG_DL:
    case TAG_LI: case TAG_DT: case TAG_DD:
      return true;
    default:
      return false;
  }
}

// The default branch returns null for an id without a class here, so the result must be tested
// before use.
_TagBeh* makeElement(int id, _Tag* node, _HTMLDocument* doc) {
  switch (id) {
    case TAG_BR: return new _TagBR(node, doc);
    case TAG_B: return new _TagB(node, doc);
    case TAG_STRONG: return new _TagSTRONG(node, doc);
    case TAG_I: return new _TagI(node, doc);
    case TAG_EM: return new _TagEM(node, doc);
    case TAG_ADDRESS: return new _TagADDRESS(node, doc);
    case TAG_U: return new _TagU(node, doc);
    case TAG_INS: return new _TagINS(node, doc);
    case TAG_S: return new _TagS(node, doc);
    case TAG_STRIKE: return new _TagSTRIKE(node, doc);
    case TAG_DEL: return new _TagDEL(node, doc);
    case TAG_TT: return new _TagTT(node, doc);
    case TAG_SUP: return new _TagSUP(node, doc);
    case TAG_SUB: return new _TagSUB(node, doc);
    case TAG_BIG: return new _TagBIG(node, doc);
    case TAG_SMALL: return new _TagSMALL(node, doc);
    case TAG_NOBR: return new _TagNOBR(node, doc);
    case TAG_PRE: return new _TagPRE(node, doc);
    case TAG_CENTER: return new _TagCENTER(node, doc);
    case TAG_FONT: return new _TagFONT(node, doc);
    case TAG_P: return new _TagP(node, doc);
    case TAG_BDO: return new _TagBDO(node, doc);
    case TAG_SPAN: return new _TagSPAN(node, doc);
    case TAG_BLOCKQUOTE: return new _TagBLOCKQUOTE(node, doc);
    // The six headings share one class; the id passed along is what tells H1 from H6.
    case TAG_H1: case TAG_H2: case TAG_H3: case TAG_H4: case TAG_H5: case TAG_H6:
      return new _TagHn(node, doc, id);
    case TAG_UL: return new _TagUL(node, doc);
    case TAG_OL: return new _TagOL(node, doc);
    case TAG_DL: return new _TagDL(node, doc);
    case TAG_DT: return new _TagDT(node, doc);
    case TAG_DD: return new _TagDD(node, doc);
    case TAG_LI: return new _TagLI(node, doc);
    case TAG_HR: return new _TagHR(node, doc);
    case TAG_FORM: return new _TagFORM(node, doc);
    case TAG_INPUT: return new _TagINPUT(node, doc);
    case TAG_SELECT: return new _TagSELECT(node, doc);
    case TAG_TEXTAREA: return new _TagTEXTAREA(node, doc);
    case TAG_TABLE: return new _TagTABLE(node, doc);
    case TAG_TR: return new _TagTR(node, doc);
    case TAG_TD: return new _TagTD(node, doc);
    case TAG_TH: {
      auto* th = new _TagTH(node, doc);
      // Bold and centred go in before parseAttribute runs, so whatever it sets replaces these
      // defaults.
      th->m_font.m_nFlags |= kFontBold;
      th->m_nAlign = kAlignCenter;
      th->parseAttribute();
      return th;
    }
    case TAG_DIV: return new _TagDIV(node, doc);
    case TAG_IFRAME: return new _TagIFRAME(node, doc);
    case TAG_EMBED: return new _TagEMBED(node, doc);
    case TAG_OBJECT: return new _TagOBJECT(node, doc);
    case TAG_VIDEO: return new _TagVIDEO(node, doc);
    case TAG_APPLET: return new _TagAPPLET(node, doc);
    case TAG_BGSOUND: return new _TagBgSound(node, doc);
    case TAG_MARQUEE: return new _TagMARQUEE(node, doc);
    default: return nullptr;
  }
}

// Without a document nothing happens, not even the entry in the form.
void joinFormField(_TagFORMFIELD* field, _TagFORM* openForm, _HTMLDocument* doc, bool focusStop) {
  if (!field || !doc) return;
  auto* input = dynamic_cast<_TagINPUT*>(field);
  if (openForm) {
    openForm->m_fieldList.addTail(field);
    field->m_pForm = openForm;
    // init runs once m_pForm is set, and here only for an input that has an open form.
    if (input) input->init();
  }
  doc->m_formFieldList.addTail(field);
  // A field that is no INPUT needs only focusStop. A hidden input never joins, an image input
  // joins without a native control, and every other input needs its m_pCtrl.
  if (focusStop && (!input || (input->m_nType != kInputHidden && (input->m_pCtrl || input->m_nType == kInputImage))))
    doc->m_focusList.addTail(field);
  // The picture is registered whatever focusStop says.
  if (input && input->m_nType == kInputImage) doc->addToImgResSet(input);
}

void joinImage(_TagIMG* img, _HTMLDocument* doc) {
  if (!img || !doc) return;
  doc->addToImgResSet(img);
  doc->m_tagImgList.addTail(img);
  // Finds the map only if it was joined earlier. For an IMG that comes before its MAP, joinMap
  // makes the link later by walking m_tagImgList.
  tagImgLinkToMap(img, doc->m_tagMapList);
  doc->m_focusList.addTail(img);
}

void joinMap(_TagMAP* map, _HTMLDocument* doc) {
  if (!map || !doc) return;
  doc->m_tagMapList.addTail(map);
  tagMapLinkByImg(map, doc->m_tagImgList);
}

// The row is stored before the style is inherited from it, and the background flag is read last,
// after the inheritance. A null document skips only the picture's registration.
void joinCell(_TagTD* cell, _TagTR* row, _HTMLDocument* doc) {
  if (!cell) return;
  cell->m_pRow = row;
  cell->inheritCSSstyle();
  if (cell->m_fHasBackground && doc) doc->addToImgResSet(cell);
}
