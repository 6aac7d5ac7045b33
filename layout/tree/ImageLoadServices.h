// What a page calls up into the browser to load its pictures: the browser's
// loader and status line, and the two load callbacks that take the results
// (an HTTP one on a loader job thread, a file one in the caller's thread;
// each owns and deletes the request record it is given). Defined by the
// browser; tests link recorders, the program stand-ins.
#pragma once

class _Loader;
struct _FilePackage;
class _HTTPPackage;

// The browser's loader; null when it has none.
_Loader* browserLoader();
// Shows text on the browser's status line.
void browserShowMessage(const char* text);
void loadImgHTTPCallBack(void* user, _HTTPPackage* package);
void loadImgFileCallBack(void* user, _FilePackage* package);
