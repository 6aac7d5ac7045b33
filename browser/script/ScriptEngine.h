// The script engine of the browser thread: started once by the browser
// (brjs_init), one global of its own realm per document, and the runs of
// script text and timer functions in a document's global under the
// watchdog's deadline.
#pragma once

class _HtmlView;
class _HTMLDocument;
class _TimerInfo;

// 0 when the engine runs, 1 when it cannot start ("script engine failed to
// start" is printed; no script runs then).
int brjs_init();
// Stops the watchdog, drops every document's global and ends the engine.
void brjs_uninit();
void* brjs_createDocumentObject(_HtmlView* view, _HTMLDocument* document);
void brjs_removeDocumentObject(void* handle);
// Runs text in the document's global: 1 when it compiled and ran to its
// end, 0 for a syntax error, an uncaught exception or a stopped run.
int zel_jsProcess(void* handle, const char* text, long length);
// Runs a fired timer of the document: its function, or its text.
int brjs_runTimer(void* handle, const _TimerInfo& timer);
void brjs_removeDocElementObject(void* cell);
