// The page's native controls as the document drives them: the inline
// frames' child views made before the first layout, the plug-in views after
// it, and every control moved with the page. The page object and the layout
// tests call these; they walk the document's node lists.
#pragma once

class _HTMLDocument;

// `_TagIFRAME::link` of every inline frame in list order, with the
// document's transaction, window, base URL and view.
void linkInlineFrames(_HTMLDocument* doc, void* window);
// createObject of every OBJECT, then of every EMBED and VIDEO (BGSOUND gets
// nothing), in document order.
void createPlugViews(_HTMLDocument* doc, void* window);
// Moves the form fields, the inline frames, the EMBED and VIDEO views and
// the OBJECT views by the offset of the page origin in the view.
void moveControls(_HTMLDocument* doc, long dx, long dy);
