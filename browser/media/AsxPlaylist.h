// ASX playlists: the first REF with an HREF of the first ENTRY decides what
// plays. A playlist read as a page plays full screen; one an embedded media
// view fetched plays in that view's window.
#pragma once

#include <functional>
#include <string>

#include "webbase/net/FileJob.h"
#include "webbase/net/HTTPJob.h"
#include "webbase/text/String.h"
#include "webbase/url/URL.h"

class _HTTPPackage;

// The playlist's element resolver (a TagName2IDFunc): the name compared,
// ignoring case, with the start of ASX, ENTRY, REF and TITLE gives 100, 101,
// 102 or 103; -1 for none.
int tagAsxName2ID(const char* name, long length);

// Receives what a playlist asks to play: the text for the player and the
// media link code.
using AsxSink = std::function<void(const char* text, long code)>;

// Reads the playlist, relative references against url. fileRefs: FILE
// references may play (a playlist read from a file for a trusted page).
// -1 when the text holds no ASX start tag, else 0. firstRef, when given, gets
// the address of the REF that decided (whether or not it could play).
int readAsx(const String& text, const char* url, bool fileRefs, const AsxSink& send,
            std::string* firstRef = nullptr);
// One REF's attribute text: 1 when it has an HREF (whether or not it can
// play; send gets it when it can), 0 otherwise. The reference's own address
// decides whether it plays: a stream scheme; an http address with no or a
// configured media extension (56); a file with a configured media
// extension, only with fileRefs (55).
int parseAsxRef(const String& attr, const char* url, bool fileRefs, const AsxSink& send,
                std::string* href = nullptr);

// readAsx whose choice goes to window as BROWSER_MEDIAPLAY_NOTIFY, or, for a
// null window, to the full-screen player. A playlist with nothing that can
// play here says so on the status line, with its deciding entry's address
// (the playlist's own when it has none).
int parseAsx(void* window, String text, const char* url, bool fileRefs);

// The playlist fetches of an embedded media view (user: the view's window).
// An HTTP playlist follows "301" and "302" to http: addresses, at most 10
// hops, each naming referer (the page's address; none when empty); its body
// is capped like a page.
_HTTPJob* newAsxHTTPJob(long id, const _URL& url, const String& referer, void* window, long clientTag, int hops);
_FileJob* newAsxFileJob(long id, _URL& url, void* window, long clientTag);
void getFile_ASX_CallBack(void* user, _FilePackage* package);
void getHTTP_ASX_CallBack(void* user, _HTTPPackage* package);
