// The "style" object of an element: "color" sets the element's own text
// colour and the view lays the page out again at once; "backgroundImage"
// only keeps what a script put there.
#include <js/PropertyAndElement.h>

#include "browser/script/GuardedCall.h"
#include "browser/script/PagePosts.h"
#include "browser/script/ScriptContext.h"
#include "document/page/HTMLPage.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/TagBeh.h"

namespace {

constexpr unsigned kResolving = JSPROP_ENUMERATE | JSPROP_RESOLVING;

bool setColor(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  const std::optional<std::string> color = valueBytes(cx, args.get(0), kColourCopy);
  if (!color) return false;
  _TagBeh* element = args.thisv().isObject() ? objectElement(&args.thisv().toObject()) : nullptr;
  _JaData_HTMLDocument* record = currentRecord(cx);
  if (!element || !record) return true;
  // An element without a style of its own keeps no colour.
  if (element->m_pStyle && !element->m_pStyle->setColor(color->c_str(), static_cast<int>(color->size()))) return true;
  if (record->view) pageposts::postNotice(htmlViewWindow(record->view), BROWSER_RESTYLE_NOTIFY, 0);
  return true;
}

bool styleResolve(JSContext* cx, JS::HandleObject obj, JS::HandleId id, bool* resolved) {
  *resolved = false;
  const std::optional<std::string> name = idBytes(cx, id);
  if (!name || !objectElement(obj) || !currentRecord(cx)) return true;
  if (*name == "color") {
    *resolved = JS_DefineProperty(cx, obj, "color", nullptr, guarded<setColor>, kResolving);
    return *resolved;
  }
  if (*name == "backgroundImage") {
    *resolved = JS_DefineProperty(cx, obj, "backgroundImage", JS::UndefinedHandleValue, kResolving);
    return *resolved;
  }
  return true;
}

const JSClassOps kStyleOps = {nullptr, nullptr, nullptr, nullptr, guarded<styleResolve>, nullptr, nullptr, nullptr, nullptr, nullptr};
const JSClass kStyleClass = {"style", JSCLASS_HAS_RESERVED_SLOTS(kElementSlots), &kStyleOps, nullptr, nullptr, nullptr};

}  // namespace

bool isStyleObject(JSObject* obj) { return obj && JS::GetClass(obj) == &kStyleClass; }

JSObject* styleObject(JSContext* cx, _TagBeh* element) { return newStyleObjectOf(cx, &kStyleClass, element); }
