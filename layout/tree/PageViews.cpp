/*
 * Walks a document's node lists to link, create and move the native views of its elements; a null
 * document does nothing. The frame, embed and object lists hold nodes, so forEachElement fetches
 * each behaviour, while the form field list holds the behaviours themselves.
 */
#include "layout/tree/PageViews.h"

#include "layout/embed/EmbedElements.h"
#include "layout/forms/TagFORMFIELD.h"
#include "layout/frames/TagIFRAME.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/Tag.h"

void linkInlineFrames(_HTMLDocument* doc, void* window) {
  if (!doc) return;
  forEachElement<_TagIFRAME>(doc->m_iframeList, [&](_TagIFRAME* f) {
    f->link(doc->getXctID(), window, doc->m_strBaseURL, doc->m_pView);
  });
}

void createPlugViews(_HTMLDocument* doc, void* window) {
  if (!doc) return;
  forEachElement<_TagOBJECT>(doc->m_objectList, [&](_TagOBJECT* o) { o->createObject(window, doc->m_pView); });
  // This list mixes element classes, so each behaviour is tested for both; a BGSOUND matches
  // neither cast.
  forEachElement<_TagBeh>(doc->m_embedList, [&](_TagBeh* b) {
    if (auto* e = dynamic_cast<_TagEMBED*>(b)) e->createObject(window, doc->m_pView);
    if (auto* v = dynamic_cast<_TagVIDEO*>(b)) v->createObject(window, doc->m_pView);
  });
}

void moveControls(_HTMLDocument* doc, long dx, long dy) {
  if (!doc) return;
  // Each entry is taken as an _Object first, so that the dynamic_cast can check that it is a
  // field.
  for (_ListNode* n = doc->m_formFieldList.m_pFirst; n; n = n->m_pNext)
    if (auto* field = dynamic_cast<_TagFORMFIELD*>(static_cast<_Object*>(n->m_pObject))) field->moveCtrl(dx, dy);
  forEachElement<_TagIFRAME>(doc->m_iframeList, [&](_TagIFRAME* f) { f->moveCtrl(dx, dy); });
  // BGSOUND has no view to move.
  forEachElement<_TagPlugBeh>(doc->m_embedList, [&](_TagPlugBeh* p) { p->moveCtrl(dx, dy); });
  forEachElement<_TagPlugBeh>(doc->m_objectList, [&](_TagPlugBeh* p) { p->moveCtrl(dx, dy); });
}
