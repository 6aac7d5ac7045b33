// "document", "document.all", getElementById and the objects of page
// elements: one object per element, kept in the element's cell.
#include <js/PropertyAndElement.h>

#include "browser/script/GuardedCall.h"
#include "browser/script/PagePosts.h"
#include "browser/script/ScriptContext.h"
#include "browser/script/ScriptMemory.h"
#include "browser/window/BrowserMessages.h"
#include "document/page/HTMLPage.h"
#include "layout/elements/TagA.h"
#include "layout/forms/TagFORM.h"
#include "layout/forms/TagINPUT.h"
#include "layout/image/TagIMG.h"
#include "layout/tree/BrowserServices.h"
#include "webbase/markup/TagNames.h"

namespace {

// For properties defined from inside a resolve hook: JSPROP_RESOLVING keeps the definition from
// calling the same hook again for that name.
constexpr unsigned kResolving = JSPROP_ENUMERATE | JSPROP_RESOLVING;

enum class Lookup { ById, FormByName };

_HTMLPage* currentPage(JSContext* cx) {
  _JaData_HTMLDocument* record = currentRecord(cx);
  return record ? record->document : nullptr;
}

// The object of the element the name finds (ids ignore case, form names
// do not); null when none does.
JSObject* findElement(JSContext* cx, const std::string& name, Lookup how) {
  _HTMLPage* page = currentPage(cx);
  if (!page) return nullptr;
  _TagBeh* element = how == Lookup::ById ? static_cast<_TagBeh*>(page->getTagObjById(name.c_str()))
                                         : static_cast<_TagBeh*>(page->getFormsByName(name.c_str()));
  return element ? elementObject(cx, element) : nullptr;
}

// Roots the object before defining it, since the definition can allocate and so collect. A failed
// definition returns false, which passes the engine's error on.
bool defineFound(JSContext* cx, JS::HandleObject obj, const std::string& name, JSObject* found, bool* resolved) {
  JS::RootedObject value(cx, found);
  *resolved = JS_DefineProperty(cx, obj, name.c_str(), value, kResolving);
  return *resolved;
}

// --- "all" ---

bool allResolve(JSContext* cx, JS::HandleObject obj, JS::HandleId id, bool* resolved) {
  *resolved = false;
  const std::optional<std::string> name = idBytes(cx, id);
  if (!name) return true;
  // The engine calls this hook when the object has no such property yet. A found element becomes a
  // real property, so later reads of the name do not search the page again; an unknown name is
  // left undefined without an error.
  JSObject* found = findElement(cx, *name, Lookup::ById);
  return found ? defineFound(cx, obj, *name, found, resolved) : true;
}

// The entries go by position: the fifth is the resolve hook.
const JSClassOps kAllOps = {nullptr, nullptr, nullptr, nullptr, guarded<allResolve>, nullptr, nullptr, nullptr, nullptr, nullptr};
const JSClass kAllClass = {"all", 0, &kAllOps, nullptr, nullptr, nullptr};

bool getAll(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
  // One object per global, kept in a reserved slot: document.all gives the same object each time,
  // and the slot keeps it from being collected.
  const JS::Value kept = JS::GetReservedSlot(global, kGlobalAll);
  if (kept.isObject()) {
    args.rval().set(kept);
    return true;
  }
  JSObject* all = JS_NewObject(cx, &kAllClass);
  if (!all) return false;
  JS::SetReservedSlot(global, kGlobalAll, JS::ObjectValue(*all));
  args.rval().setObject(*all);
  return true;
}

// --- "document" ---

bool getElementById(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // No argument at all gives undefined, while an id that finds nothing gives null.
  if (args.length() == 0) {
    args.rval().setUndefined();
    return true;
  }
  JS::RootedString text(cx, JS::ToString(cx, args[0]));
  if (!text) return false;
  // No element has an id that long: nothing to copy or look for.
  if (JS_GetStringLength(text) > kShortTextLimit) {
    args.rval().setNull();
    return true;
  }
  const std::optional<std::string> id = stringBytes(cx, text);
  if (!id) return false;
  JSObject* found = findElement(cx, *id, Lookup::ById);
  if (found)
    args.rval().setObject(*found);
  else
    args.rval().setNull();
  return true;
}

// The order decides who wins: the two built-in names come before any element with such an id, and
// an id comes before a form name. A form named login is reached by that name only when no element
// has the id login.
bool documentResolve(JSContext* cx, JS::HandleObject obj, JS::HandleId id, bool* resolved) {
  *resolved = false;
  const std::optional<std::string> name = idBytes(cx, id);
  if (!name) return true;
  if (*name == "all") {
    *resolved = JS_DefineProperty(cx, obj, "all", guardedRead<getAll>, nullptr, kResolving);
    return *resolved;
  }
  if (*name == "getElementById") {
    *resolved = JS_DefineFunction(cx, obj, "getElementById", guardedRead<getElementById>, 1, kResolving) != nullptr;
    return *resolved;
  }
  JSObject* found = findElement(cx, *name, Lookup::ById);
  if (!found) found = findElement(cx, *name, Lookup::FormByName);
  return found ? defineFound(cx, obj, *name, found, resolved) : true;
}

// Adds no names and reports success, so a for-in over the document does not list the elements that
// the resolve hook would find on request.
bool documentEnumerate(JSContext*, JS::HandleObject, JS::MutableHandleIdVector, bool) { return true; }

const JSClassOps kDocumentOps = {nullptr, nullptr, nullptr, documentEnumerate, guarded<documentResolve>,
                                 nullptr, nullptr, nullptr, nullptr, nullptr};
const JSClass kDocumentClass = {"document", 0, &kDocumentOps, nullptr, nullptr, nullptr};

// --- element objects ---

// The element of the object a native was called on; null when it went (the
// native then does nothing).
_TagBeh* thisElement(JSContext* cx, const JS::CallArgs& args) {
  if (!args.thisv().isObject()) return nullptr;
  _TagBeh* element = objectElement(&args.thisv().toObject());
  // An element counts only while its page is current, so a native called after the page went does
  // nothing.
  return element && currentPage(cx) ? element : nullptr;
}

bool getInnerHTML(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // Reads back the string a script last set through this same object, not the element's markup;
  // before any set the slot is undefined. It needs no living element, so it tests the object's
  // class instead of calling thisElement.
  if (args.thisv().isObject() && isElementObject(&args.thisv().toObject()))
    args.rval().set(JS::GetReservedSlot(&args.thisv().toObject(), kElementInner));
  else
    args.rval().setUndefined();
  return true;
}

bool setInnerHTML(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  // Converted once, before the element is looked up: the page's toString
  // may remove it.
  JS::RootedString text(cx, JS::ToString(cx, args.get(0)));
  if (!text) return false;
  _TagBeh* element = thisElement(cx, args);
  if (!element) return true;
  // Markup past the bound on its own is never copied.
  if (JS_GetStringLength(text) > kInsertedMarkupLimit) return endScript(kInsertedMarkupPassed);
  const std::optional<std::string> markup = stringBytes(cx, text);
  if (!markup) return false;
  // The test above counts the characters of the string before copying; this one takes the size in
  // bytes of the copy, together with the object it is set on.
  if (!insertedMarkupFits(&args.thisv().toObject(), markup->size())) return endScript(kInsertedMarkupPassed);
  // Keeps the script's own string for getInnerHTML; the element gets the converted bytes.
  JS::SetReservedSlot(&args.thisv().toObject(), kElementInner, JS::StringValue(text));
  element->setInnerHTML(markup->c_str());
  return true;
}

// What the element keeps of a script's text counts with its page; false,
// with the error the script may catch, when it does not fit.
bool pageKeeps(JSContext* cx, _TagBeh* element, size_t bytes) {
  auto* page = dynamic_cast<_HTMLPage*>(element->m_pDoc);
  // An element whose document is not an HTML page has nothing to charge, so its text is let
  // through.
  if (!page || page->chargeScriptCopy(element, bytes)) return true;
  JS_ReportErrorASCII(cx, "%s", kPageMemoryRefused);
  return false;
}

bool getSrc(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  _TagBeh* element = thisElement(cx, args);
  // The accessor is defined on IMG objects, but a script can take the getter and call it on
  // another element, so the tag is tested again before the static_cast. The value and href natives
  // do the same.
  if (!element || element->tagID() != TAG_IMG) {
    args.rval().setUndefined();
    return true;
  }
  const String src = static_cast<_TagIMG*>(element)->imageSource();
  // An empty String may have no data pointer, which std::string must not be given; an empty
  // literal stands in for it.
  return returnBytes(cx, args, std::string(src.data() ? src.data() : "", static_cast<size_t>(src.length())));
}

bool setSrc(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  // Converted before the element is looked up, as in setInnerHTML, because a page's toString may
  // remove the element.
  std::optional<String> url = valueText(cx, args.get(0), kAddressCopy);
  if (!url) return false;
  _TagBeh* element = thisElement(cx, args);
  if (!element || element->tagID() != TAG_IMG) return true;
  // The element keeps the address, and its picture's resource the address
  // resolved.
  if (!pageKeeps(cx, element, 2 * static_cast<size_t>(url->length()))) return false;
  static_cast<_TagIMG*>(element)->setSrc(std::move(*url));
  return true;
}

bool getValue(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  _TagBeh* element = thisElement(cx, args);
  if (!element || element->tagID() != TAG_INPUT) {
    args.rval().setUndefined();
    return true;
  }
  const String value = static_cast<_TagINPUT*>(element)->getValue();
  return returnBytes(cx, args, std::string(value.data() ? value.data() : "", static_cast<size_t>(value.length())));
}

bool setValue(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  const std::optional<std::string> text = valueBytes(cx, args.get(0), kFieldValueCopy);
  if (!text) return false;
  _TagBeh* element = thisElement(cx, args);
  if (!element || element->tagID() != TAG_INPUT) return true;
  auto* input = static_cast<_TagINPUT*>(element);
  // A field that shows no text takes the data without a charge. A refused charge returns before
  // setData, so the old value stays.
  if (input->showsText() && !pageKeeps(cx, element, text->size())) return false;
  input->setData(0, text->c_str());
  return true;
}

bool getLinkHref(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  _TagBeh* element = thisElement(cx, args);
  if (!element || element->tagID() != TAG_A) {
    args.rval().setUndefined();
    return true;
  }
  auto* link = static_cast<_TagA*>(element);
  // A link without the attribute gives an empty string, not undefined.
  const String href = link->m_fHasHref ? link->m_url.getHref() : String("");
  return returnBytes(cx, args, std::string(href.data() ? href.data() : "", static_cast<size_t>(href.length())));
}

bool focus(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  _TagBeh* element = thisElement(cx, args);
  _JaData_HTMLDocument* record = currentRecord(cx);
  if (!element || !record || !record->view) return true;
  // The focus does not move during the call: a notice is posted to the view's window. It carries
  // the element's number rather than a pointer, so nothing in it dangles if the element goes
  // before it is read.
  pageposts::postNotice(htmlViewWindow(record->view), BROWSER_FOCUSTAG_NOTIFY, element->m_nNumber);
  return true;
}

bool defineAccessor(JSContext* cx, JS::HandleObject obj, const char* name, JSNative get, JSNative set,
                    bool* resolved) {
  *resolved = JS_DefineProperty(cx, obj, name, get, set, kResolving);
  return *resolved;
}

// Defines a property the first time a script asks for it. Returning true with resolved still false
// means there is no such property; returning false means the engine has an error to report.
bool elementResolve(JSContext* cx, JS::HandleObject obj, JS::HandleId id, bool* resolved) {
  *resolved = false;
  const std::optional<std::string> name = idBytes(cx, id);
  _TagBeh* element = objectElement(obj);
  if (!name) return true;
  const std::string& n = *name;
  // Every element object has focus, even one whose element went (it then
  // does nothing).
  if (n == "focus") {
    *resolved = JS_DefineFunction(cx, obj, "focus", guarded<focus>, 0, kResolving) != nullptr;
    return *resolved;
  }
  // An element that went leaves the object with focus and whatever was resolved earlier; other
  // names read as undefined.
  if (!element || !currentPage(cx)) return true;
  const int tag = element->tagID();
  if (n == "style") {
    JSObject* style = styleObject(cx, element);
    return style ? defineFound(cx, obj, n, style, resolved) : false;
  }
  if (n == "innerHTML") return defineAccessor(cx, obj, "innerHTML", guardedRead<getInnerHTML>, guarded<setInnerHTML>, resolved);
  if (tag == TAG_IMG && n == "src") return defineAccessor(cx, obj, "src", guarded<getSrc>, guarded<setSrc>, resolved);
  if (tag == TAG_INPUT && n == "value") return defineAccessor(cx, obj, "value", guarded<getValue>, guarded<setValue>, resolved);
  // Without a setter, an assignment to href is ignored, or throws in strict mode.
  if (tag == TAG_A && n == "href") return defineAccessor(cx, obj, "href", guarded<getLinkHref>, nullptr, resolved);
  if (tag == TAG_FORM) {
    // Reached after the fixed names above, so a field named style or innerHTML cannot be had
    // through its form this way.
    if (_TagBeh* field = currentPage(cx)->getFormFieldByName(element, n.c_str())) {
      // Makes a separate object, not the one getElementById gives: the two compare unequal and
      // each has its own innerHTML slot, though both lead to the same element.
      JSObject* fieldObject = newElementObject(cx, field);
      return fieldObject ? defineFound(cx, obj, n, fieldObject, resolved) : false;
    }
  }
  return true;
}

const JSClassOps kElementOps = {nullptr, nullptr, nullptr, nullptr, guarded<elementResolve>,
                                nullptr, nullptr, nullptr, nullptr, nullptr};
const JSClass kElementClass = {"element", JSCLASS_HAS_RESERVED_SLOTS(kElementSlots), &kElementOps, nullptr, nullptr, nullptr};

JSObject* newObjectOf(JSContext* cx, const JSClass* cls, _TagBeh* element) {
  JSObject* obj = JS_NewObject(cx, cls);
  // The element is stored as a raw pointer that the engine neither follows nor keeps alive, so the
  // slot has to be cleared when the element goes.
  if (obj) JS::SetReservedSlot(obj, kElementTag, JS::PrivateValue(element));
  return obj;
}

}  // namespace

JSObject* documentObject(JSContext* cx) {
  JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
  // Either way out with null carries an engine error: this one, or that of a failed allocation
  // below.
  if (!global || !currentRecord(cx)) {
    JS_ReportErrorASCII(cx, "the page is gone");
    return nullptr;
  }
  const JS::Value kept = JS::GetReservedSlot(global, kGlobalDocument);
  if (kept.isObject()) return &kept.toObject();
  JSObject* document = JS_NewObject(cx, &kDocumentClass);
  if (document) JS::SetReservedSlot(global, kGlobalDocument, JS::ObjectValue(*document));
  return document;
}

bool isElementObject(JSObject* obj) { return obj && JS::GetClass(obj) == &kElementClass; }

_TagBeh* objectElement(JSObject* obj) {
  // Natives may be called on any object (fn.call(other)): only element and
  // style objects carry an element.
  if (!isElementObject(obj) && !isStyleObject(obj)) return nullptr;
  // An undefined slot marks an object whose element went; it holds no pointer, so toPrivate must
  // not be called on it.
  const JS::Value slot = JS::GetReservedSlot(obj, kElementTag);
  return slot.isUndefined() ? nullptr : static_cast<_TagBeh*>(slot.toPrivate());
}

// Records an object in the element's cell, made on first use. The persistent root keeps the object
// from being collected as long as the cell holds it, so properties a script put on it last too.
// With own set, it becomes the object that elementObject returns from then on; otherwise it joins
// the list of further objects.
void keepInCell(_TagBeh* element, JSObject* obj, bool own) {
  auto* cell = static_cast<ElementCell*>(element->m_pJSObject);
  if (!cell) {
    // The element takes the cell once the engine knows it: a failed
    // allocation between leaves neither a lost cell nor one the engine's
    // end would miss.
    auto made = std::make_unique<ElementCell>();
    keepCell(made.get());
    cell = made.release();
    element->m_pJSObject = cell;
  }
  JSContext* cx = scriptContext();
  auto root = std::make_unique<JS::PersistentRootedObject>(cx, obj);
  if (own)
    cell->own = std::move(root);
  else
    cell->others.push_back(std::move(root));
}

JSObject* elementObject(JSContext* cx, _TagBeh* element) {
  auto* cell = static_cast<ElementCell*>(element->m_pJSObject);
  // Returning the kept object makes two lookups of one element compare equal in a script.
  if (cell && cell->own) return cell->own->get();
  JSObject* obj = newObjectOf(cx, &kElementClass, element);
  if (obj) keepInCell(element, obj, true);
  return obj;
}

// Each call makes a new object, held by the cell but not returned by elementObject.
JSObject* newElementObject(JSContext* cx, _TagBeh* element) {
  JSObject* obj = newObjectOf(cx, &kElementClass, element);
  if (obj) keepInCell(element, obj, false);
  return obj;
}

// As above, but with the caller's class; objectElement finds the element again only if
// isStyleObject accepts that class.
JSObject* newStyleObjectOf(JSContext* cx, const JSClass* cls, _TagBeh* element) {
  JSObject* obj = newObjectOf(cx, cls, element);
  if (obj) keepInCell(element, obj, false);
  return obj;
}
