// Upward calls of the page object into the browser: the page's script
// context. Defined by the browser; tests link a recorder.
#pragma once

class _HtmlView;
class _HTMLDocument;

// The script context of a page shown in view.
void* brjs_createDocumentObject(_HtmlView* view, _HTMLDocument* doc);
// Releases a page's script context; null does nothing.
void brjs_removeDocumentObject(void* context);
