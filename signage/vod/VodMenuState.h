// What the VOD menu's files share: the menu object, the menu lock, the
// load id that tells current picture answers from stale ones, the widest row
// title of the page shown, and the purchase dialog's button pictures.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

class _RSSChannelVODUI_Control;
class _RSSChannelVOD_YLM;
class PaintPort;

extern _RSSChannelVODUI_Control* g_pRSSChannelUIControl;
extern _RSSChannelVOD_YLM* g_pNewVODYLM;
extern std::atomic<int32_t> g_nXMLUILoadID;
extern int32_t g_nMaxRowTitleWidth;

extern PaintPort* g_pCancelPaintPort;
extern PaintPort* g_pSelectCancelPaintPort;
extern PaintPort* g_pOKPaintPort;
extern PaintPort* g_pSelectOKPaintPort;

// The VOD menu lock: guards the menu object and its pages. Taken before the
// view lock, never after it. Lives for the whole program, since loader
// threads may still reach it while the program ends.
std::mutex& vodMenuLock();

// Makes the four button pictures when they do not exist yet.
void createConfirmButtons();
// Destroys them.
void destroyConfirmButtons();

// Deletes the back list's entries and empties it.
void clearBackList();
// Entries in the back list.
int vodBackListCount();
// Starts the picture fetches of a page (file pictures are drawn at once).
void loadPagePictures(_RSSChannelVOD_YLM* page);
