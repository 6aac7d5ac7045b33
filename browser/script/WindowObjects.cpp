// The global of a document's realm, "window" and "location": the window's
// functions and the document and location getters on both the global and
// the window.
#include <js/String.h>
#include <js/GlobalObject.h>
#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>

#include <cstdlib>
#include <cstring>

#include "browser/script/BoundedJson.h"
#include "browser/script/GuardedCall.h"
#include "browser/script/PagePosts.h"
#include "browser/script/ScriptContext.h"
#include "browser/window/BrowserMessages.h"
#include "browser/view/HtmlDocView.h"
#include "document/page/HTMLPage.h"
#include "layout/tree/BrowserServices.h"

namespace {

constexpr unsigned kResolving = JSPROP_ENUMERATE | JSPROP_RESOLVING;

// The engine calls this for a name it does not find on the global, which is then defined on first
// use. Standard classes come first, so Array is settled before the tool names and the window's
// names are tried. An id that idBytes turns away counts as unresolved, not as an error.
bool globalResolve(JSContext* cx, JS::HandleObject obj, JS::HandleId id, bool* resolved) {
  if (!JS_ResolveStandardClass(cx, obj, id, resolved)) return false;
  if (*resolved) return true;
  const std::optional<std::string> name = idBytes(cx, id);
  if (!name) return true;
  if (!resolveToolName(cx, obj, *name, true, resolved)) return false;
  if (*resolved) return true;
  return resolveWindowName(cx, obj, *name, resolved);
}

// Like globalResolve, but without the standard classes and zelTOOL: window.alert is found here,
// window.Array is not.
bool windowResolve(JSContext* cx, JS::HandleObject obj, JS::HandleId id, bool* resolved) {
  *resolved = false;
  const std::optional<std::string> name = idBytes(cx, id);
  if (!name) return true;
  if (!resolveToolName(cx, obj, *name, false, resolved)) return false;
  if (*resolved) return true;
  return resolveWindowName(cx, obj, *name, resolved);
}

// A global's class needs JS_GlobalObjectTraceHook, through which the collector reaches the realm's
// own data. The enumerate hook lists standard classes that were not looked up yet.
const JSClassOps kGlobalOps = {nullptr, nullptr, nullptr, JS_NewEnumerateStandardClasses, guarded<globalResolve>,
                               nullptr, nullptr, nullptr, nullptr, JS_GlobalObjectTraceHook};
const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &kGlobalOps, nullptr, nullptr, nullptr};

const JSClassOps kWindowOps = {nullptr, nullptr, nullptr, nullptr, guarded<windowResolve>,
                               nullptr, nullptr, nullptr, nullptr, nullptr};
const JSClass kWindowClass = {"window", 0, &kWindowOps, nullptr, nullptr, nullptr};

// --- getters of the global and the window ---

bool getDocument(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JSObject* document = documentObject(cx);
  if (!document) return false;
  args.rval().setObject(*document);
  return true;
}

bool getLocation(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JSObject* location = locationObject(cx);
  if (!location) return false;
  args.rval().setObject(*location);
  return true;
}

// --- location ---

_HtmlView* viewOrFail(JSContext* cx) {
  // An exception is pending whenever null is returned, so callers just return false. Any _HtmlView
  // will do here, while the timers insist on a _HtmlDocView.
  _JaData_HTMLDocument* record = currentRecord(cx);
  _HtmlView* view = record ? record->view : nullptr;
  if (!view) JS_ReportErrorASCII(cx, "the page has no view");
  return view;
}

bool getHref(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  _HtmlView* view = viewOrFail(cx);
  if (!view) return false;
  auto* docView = dynamic_cast<_HtmlDocView*>(view);
  return returnBytes(cx, args, docView ? docView->url() : std::string());
}

bool setHref(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  _HtmlView* view = viewOrFail(cx);
  if (!view) return false;
  const std::optional<std::string> url = valueBytes(cx, args.get(0), kAddressCopy);
  if (!url) return false;
  args.rval().setUndefined();
  // The view follows it as a link. The conversion may have run page code
  // that took the page from its view.
  const _JaData_HTMLDocument* record = currentRecord(cx);
  if (!record || !record->document) return true;
  pageposts::postLocation(htmlViewWindow(view), *url, record->document->getXctID());
  return true;
}

bool reload(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  _HtmlView* view = viewOrFail(cx);
  if (!view) return false;
  pageposts::postNotice(htmlViewWindow(view), BROWSER_RELOAD_NOTIFY, 0);
  args.rval().setUndefined();
  return true;
}

// href is an accessor pair, so reading it runs getHref and assigning it runs setHref; reload is an
// ordinary function. Once defined, each is found by the engine without this hook.
bool locationResolve(JSContext* cx, JS::HandleObject obj, JS::HandleId id, bool* resolved) {
  *resolved = false;
  const std::optional<std::string> name = idBytes(cx, id);
  if (!name) return true;
  if (*name == "href") {
    *resolved = JS_DefineProperty(cx, obj, "href", guarded<getHref>, guarded<setHref>, kResolving);
    return *resolved;
  }
  if (*name == "reload") {
    *resolved = JS_DefineFunction(cx, obj, "reload", guarded<reload>, 0, kResolving) != nullptr;
    return *resolved;
  }
  return true;
}

const JSClassOps kLocationOps = {nullptr, nullptr, nullptr, nullptr, guarded<locationResolve>,
                                 nullptr, nullptr, nullptr, nullptr, nullptr};
const JSClass kLocationClass = {"location", 0, &kLocationOps, nullptr, nullptr, nullptr};

struct WindowFunction {
  const char* name;
  JSNative call;
  unsigned args;
};

const WindowFunction kWindowFunctions[] = {
    {"alert", guarded<scriptAlert>, 1},
    {"prompt", guarded<scriptPrompt>, 2},
    {"confirm", guarded<scriptConfirm>, 1},
    {"setTimeout", guarded<scriptSetTimeout>, 2},
    {"clearTimeout", guarded<scriptClearTimeout>, 1},
};

}  // namespace

// The order matters: the realm is entered before the other objects are made, so they belong to it,
// and the record and the timer table are in their slots before the global is handed out. A failed
// step returns null and leaves the unfinished global to the collector.
JSObject* newDocumentGlobal(JSContext* cx, _JaData_HTMLDocument* record) {
  JS::RealmOptions options;
  JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
  if (!global) return nullptr;
  JSAutoRealm realm(cx, global);
  // A bare pointer the collector does not trace: the record must outlive its use through this
  // slot, or the slot be cleared.
  JS::SetReservedSlot(global, kGlobalRecord, JS::PrivateValue(record));
  JS::RootedObject timers(cx, JS_NewPlainObject(cx));
  if (!timers) return nullptr;
  JS::SetReservedSlot(global, kGlobalTimers, JS::ObjectValue(*timers));
  // An object of its own, not the global: window.x = 1 creates no global x.
  JS::RootedObject window(cx, JS_NewObject(cx, &kWindowClass));
  if (!window || !JS_DefineProperty(cx, global, "window", window, JSPROP_ENUMERATE | JSPROP_READONLY)) return nullptr;
  if (!boundJsonParse(cx, global)) return nullptr;
  return global;
}

// Leads from a running native to its page. The class is compared first, because the slot has this
// meaning only on globals made from kGlobalClass. A record without a document counts as gone, so
// callers need to test just the result.
_JaData_HTMLDocument* currentRecord(JSContext* cx) {
  JSObject* global = JS::CurrentGlobalOrNull(cx);
  if (!global || JS::GetClass(global) != &kGlobalClass) return nullptr;
  auto* record = JS::GetMaybePtrFromReservedSlot<_JaData_HTMLDocument>(global, kGlobalRecord);
  return record && record->document ? record : nullptr;
}

// Defines the name on obj itself, so the global and the window each hold their own function, and
// overwriting alert on one leaves the other as it was. document and location are getters without a
// setter: assigning to location does not navigate, assigning to location.href goes through
// setHref.
bool resolveWindowName(JSContext* cx, JS::HandleObject obj, const std::string& name, bool* resolved) {
  *resolved = false;
  for (const WindowFunction& f : kWindowFunctions) {
    if (name != f.name) continue;
    *resolved = JS_DefineFunction(cx, obj, f.name, f.call, f.args, kResolving) != nullptr;
    return *resolved;
  }
  if (name == "document") {
    *resolved = JS_DefineProperty(cx, obj, "document", guardedRead<getDocument>, nullptr, kResolving);
    return *resolved;
  }
  if (name == "location") {
    *resolved = JS_DefineProperty(cx, obj, "location", guardedRead<getLocation>, nullptr, kResolving);
    return *resolved;
  }
  return true;
}

JSObject* locationObject(JSContext* cx) {
  JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
  if (!global || !currentRecord(cx)) {
    JS_ReportErrorASCII(cx, "the page is gone");
    return nullptr;
  }
  // Each global keeps one location object, made at first use, so location === window.location
  // holds and what a script adds to it stays. If creation fails the slot stays empty and the next
  // read tries again.
  const JS::Value kept = JS::GetReservedSlot(global, kGlobalLocation);
  if (kept.isObject()) return &kept.toObject();
  JSObject* location = JS_NewObject(cx, &kLocationClass);
  if (location) JS::SetReservedSlot(global, kGlobalLocation, JS::ObjectValue(*location));
  return location;
}

namespace {

// The value as a script string within the bound; null, with an exception
// pending, when it is none.
JSString* boundedString(JSContext* cx, JS::HandleValue v, const CopyBound& bound) {
  // An object's toString runs here and may throw or change the page; a symbol throws.
  JSString* text = JS::ToString(cx, v);
  if (!text) return nullptr;
  // The limit itself still passes: with a limit of 10, ten characters are taken and eleven raise
  // the error, before any byte is copied.
  if (JS_GetStringLength(text) > bound.limit) {
    JS_ReportErrorASCII(cx, "%s longer than %zu characters", bound.what, bound.limit);
    return nullptr;
  }
  return text;
}

}  // namespace

std::optional<std::string> valueBytes(JSContext* cx, JS::HandleValue v, const CopyBound& bound) {
  JS::RootedString text(cx, boundedString(cx, v, bound));
  if (!text) return std::nullopt;
  return stringBytes(cx, text);
}

std::optional<String> valueText(JSContext* cx, JS::HandleValue v, const CopyBound& bound) {
  JS::RootedString text(cx, boundedString(cx, v, bound));
  if (!text) return std::nullopt;
  const size_t n = JS_GetStringLength(text);
  std::unique_ptr<char[]> bytes(new char[n + 1]);
  if (!JS_EncodeStringToBuffer(cx, text, bytes.get(), n)) return std::nullopt;
  // The String owns the bytes from here on.
  return String(bytes.release(), 0, static_cast<long>(n), false);
}

std::optional<std::string> stringBytes(JSContext* cx, JS::HandleString text) {
  // Straight into the bytes returned: the one copy of the text.
  std::string bytes(JS_GetStringLength(text), '\0');
  // Writes one byte for each UTF-16 unit, which is why the string's length is the right size; a
  // unit above 0xFF does not survive.
  if (!JS_EncodeStringToBuffer(cx, text, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

// Each byte becomes one character, 0xE9 giving U+00E9. Null data may come only with n = 0.
JSString* bytesString(JSContext* cx, const char* data, size_t n) { return JS_NewStringCopyN(cx, data ? data : "", n); }

bool returnBytes(JSContext* cx, JS::CallArgs& args, const std::string& bytes) {
  JSString* text = bytesString(cx, bytes.data(), bytes.size());
  if (!text) return false;
  args.rval().setString(text);
  return true;
}

// Serves the resolve hooks, which take nullopt as a name that is not theirs. Index and symbol ids
// end that way, as do names over the limit.
std::optional<std::string> idBytes(JSContext* cx, JS::HandleId id) {
  if (!id.get().isString()) return std::nullopt;
  JS::RootedString text(cx, id.get().toString());
  if (JS_GetStringLength(text) > kShortTextLimit) return std::nullopt;
  std::optional<std::string> bytes = stringBytes(cx, text);
  // The hooks answer true on nullopt, which must not happen with an exception still pending.
  if (!bytes) JS_ClearPendingException(cx);
  return bytes;
}
