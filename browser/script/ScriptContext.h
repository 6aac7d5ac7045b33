// What the script files share: the engine context of the browser thread, the
// record of one document's scripts, the element cells, the script clock and
// the conversions between script strings and page bytes.
#pragma once

#include <jsapi.h>
#include <js/Class.h>
#include <js/Conversions.h>
#include <js/Object.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/script/CopyBounds.h"
#include "browser/script/ScriptShares.h"
#include "webbase/text/String.h"

class _HtmlView;
class _HTMLDocument;
class _HTMLPage;
class _TagBeh;

// Reserved slots of the global (the engine leaves the first five to us).
enum : uint32_t {
  kGlobalRecord = 0,    // PrivateValue(_JaData_HTMLDocument*)
  kGlobalDocument = 1,  // the document object, made on first use
  kGlobalAll = 2,       // the "all" object, made on first use
  kGlobalLocation = 3,  // the location object, made on first use
  kGlobalTimers = 4,    // functions waiting in timers, by their key
};

// The page a document's scripts act on. A document that goes while its
// script still runs (waiting in a box) is cut from the record at once:
// natives then find no document and do nothing.
struct _JaData_HTMLDocument {
  _HTMLPage* document = nullptr;
  _HtmlView* view = nullptr;
  bool trusted = false;
  // Each refused name is printed once per page.
  bool refusedTool = false;
  bool refusedListing = false;
};

// One document's scripts: the global of its own realm and its record. The
// global is made by the document's first script run, so a page without
// scripts costs no realm.
struct _ZelBr_JSContext {
  JSContext* cx = nullptr;
  std::unique_ptr<JS::PersistentRootedObject> global;
  // The global may still be made: the engine was up when the document came
  // and has not ended since, and no attempt failed.
  bool globalDue = false;
  std::unique_ptr<_JaData_HTMLDocument> record;
  // Runs of this document's scripts in progress (nested inside boxes).
  int running = 0;
  // The document went while a run was in progress: the global goes when
  // the last run returns.
  bool removed = false;
  // What the engine counts of this document's own zone (its scripts'
  // memory); made with the global.
  std::unique_ptr<JS::PersistentRootedObject> counter;
  // What the last walk of the engine's heap found its zone and realm hold
  // beyond what the zone's counter read then (the machine code and the
  // blocks of its scripts, which the counter leaves out).
  size_t beyond = 0;
  // Its share of what the engine holds for all pages outside their own
  // zones (the names its scripts made, the code the engine shares for
  // them): ScriptShares.
  ScriptShares::Share share;
  // Why the document's scripts were ended (a bound of their memory), or
  // null: none of them runs again, and the global with what it holds goes
  // when the last run returns (the page stays shown).
  const char* ended = nullptr;
};

// What an element's m_pJSObject points at: every script object made for the
// element (its own, the objects of it as a form field, its style). When the
// element goes, their element slots are cleared and they act on nothing.
struct ElementCell {
  std::unique_ptr<JS::PersistentRootedObject> own;
  std::vector<std::unique_ptr<JS::PersistentRootedObject>> others;
};

// Reserved slots of element and style objects.
enum : uint32_t {
  kElementTag = 0,    // PrivateValue(_TagBeh*), undefined once the element went
  kElementInner = 1,  // the last innerHTML a script assigned
  kElementSlots = 2,
};

// The engine context of the browser thread; null while the engine is down.
JSContext* scriptContext();

// The record of the running script's document; null when its document
// went. The record of the global that holds obj.
_JaData_HTMLDocument* currentRecord(JSContext* cx);

// A value as page bytes: each UTF-16 unit one byte. Nothing when the value
// cannot be converted, or when it is longer than the bound (then nothing is
// copied and the script gets the error "<what> longer than <limit>
// characters"); an exception is then pending. The conversion may run the
// page's own toString or valueOf, which can remove any element: natives
// convert first and look their element up afterwards.
std::optional<std::string> valueBytes(JSContext* cx, JS::HandleValue v, const CopyBound& bound);
// The same as a String, converted straight into the String's own bytes: an
// element that keeps the text (a 1 MiB address) takes it without another
// copy. Like the String it becomes, it ends at a NUL.
std::optional<String> valueText(JSContext* cx, JS::HandleValue v, const CopyBound& bound);
// A script string as page bytes, running no page code.
std::optional<std::string> stringBytes(JSContext* cx, JS::HandleString text);
// Page bytes as a script string (each byte one unit); null on failure.
JSString* bytesString(JSContext* cx, const char* data, size_t n);
bool returnBytes(JSContext* cx, JS::CallArgs& args, const std::string& bytes);

// The name of a property id as bytes; nothing for symbols, indexes that
// are no names, and names longer than any id or name a page gives
// (kShortTextLimit), which find nothing.
std::optional<std::string> idBytes(JSContext* cx, JS::HandleId id);

// Ends the running script for the reason why (a constant text, printed
// after "script stopped: "): a native returns what this returns (false, no
// exception), which no script code can catch.
bool endScript(const char* why);

// Before a script's call into the box: false, the running script ended,
// when its page's scripts hold memory past their bound even after a
// collection.
bool scriptMemoryChecked(JSContext* cx);
// Before a script's call that only reads the page: false, the running
// script ended, when its page's scripts were ended.
bool scriptNotEnded();

// Stops the running script's clock while the box (or the command) waits.
class ScriptClockPause {
 public:
  ScriptClockPause();
  ~ScriptClockPause();
  ScriptClockPause(const ScriptClockPause&) = delete;
  ScriptClockPause& operator=(const ScriptClockPause&) = delete;
};

// --- objects of the realm, defined in their own files ---
// A document's global with the record in its slot; null on failure.
JSObject* newDocumentGlobal(JSContext* cx, _JaData_HTMLDocument* record);
// Registers a new element cell, so the engine's end can drop its roots.
void keepCell(ElementCell* cell);
// Whether length more bytes of markup assigned to the element object's
// innerHTML keep the live elements' inserted markup within its bound (the
// object's own last innerHTML no longer counts).
bool insertedMarkupFits(JSObject* element, size_t length);
// Calls the function a timer keeps under key (and forgets it).
bool callTimerFunction(JSContext* cx, long key, JS::MutableHandleValue result);
bool defineWindowObject(JSContext* cx, JS::HandleObject global);
// The global's names: the window's functions and the document and location
// getters; resolved says whether one was defined.
bool resolveWindowName(JSContext* cx, JS::HandleObject obj, const std::string& name, bool* resolved);
// "zelTOOL" (withTool: on the global only) and the directory listing on a
// trusted page; elsewhere nothing, and the first use is printed.
bool resolveToolName(JSContext* cx, JS::HandleObject obj, const std::string& name, bool withTool, bool* resolved);
JSObject* documentObject(JSContext* cx);
JSObject* locationObject(JSContext* cx);
JSObject* styleObject(JSContext* cx, _TagBeh* element);
// Element objects: one per element, kept in its cell.
JSObject* elementObject(JSContext* cx, _TagBeh* element);
// A new object for a form's field, kept in the field's cell beside the
// field's own.
JSObject* newElementObject(JSContext* cx, _TagBeh* element);
// A new object of cls for the element (its slot set), kept in its cell.
JSObject* newStyleObjectOf(JSContext* cx, const JSClass* cls, _TagBeh* element);
bool isElementObject(JSObject* obj);
bool isStyleObject(JSObject* obj);
// The live element of an element or style object; null when it went.
_TagBeh* objectElement(JSObject* obj);
// Keeps obj in the element's cell (as its own when own).
void keepInCell(_TagBeh* element, JSObject* obj, bool own);

// Timers.
bool defineTimerFunctions(JSContext* cx, JS::HandleObject obj);
bool scriptSetTimeout(JSContext* cx, unsigned argc, JS::Value* vp);
bool scriptClearTimeout(JSContext* cx, unsigned argc, JS::Value* vp);

// The window natives of the box (dialogs, listing).
bool scriptAlert(JSContext* cx, unsigned argc, JS::Value* vp);
bool scriptConfirm(JSContext* cx, unsigned argc, JS::Value* vp);
bool scriptPrompt(JSContext* cx, unsigned argc, JS::Value* vp);
bool scriptDirectoryInfo(JSContext* cx, unsigned argc, JS::Value* vp);
