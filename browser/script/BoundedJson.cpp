/*
 * Swaps a realm's JSON.parse for a native that measures the bracket nesting of the text in one
 * pass and hands it to the engine's own parse when it is within the bound. boundJsonParse stores
 * the engine's function in a reserved slot of the new one, where scripts cannot reach it, and
 * boundedParse fetches it from there on each call.
 */
#include "browser/script/BoundedJson.h"

#include <js/CallAndConstruct.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>
#include <jsfriendapi.h>

#include <cstdint>

#include "browser/script/GuardedCall.h"

// Counts brackets without checking that they pair up. For [{"a]":1}] the depth goes 1, 2, skips
// the bracket in the string, and the result is 2.
template <class Char>
size_t jsonNesting(const Char* text, size_t length, size_t limit) {
  size_t depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < length; ++i) {
    const Char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // Stops at the first level past the limit, so the result is at most limit + 1.
      if (++depth > deepest && (deepest = depth) > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// The template's body is visible in this file alone, so the character types that callers use are
// instantiated here.
template size_t jsonNesting<char>(const char*, size_t, size_t);
template size_t jsonNesting<JS::Latin1Char>(const JS::Latin1Char*, size_t, size_t);
template size_t jsonNesting<char16_t>(const char16_t*, size_t, size_t);

namespace {

bool tooDeep(JSContext* cx, JSString* text) {
  JSLinearString* linear = JS_EnsureLinearString(cx, text);
  if (!linear) return false;
  const size_t length = JS::GetLinearStringLength(linear);
  // The character pointers below point into the string and hold only while no collection can move
  // it.
  JS::AutoCheckCannotGC nogc;
  if (JS::LinearStringHasLatin1Chars(linear))
    return jsonNesting(JS::GetLatin1LinearStringChars(nogc, linear), length, kMaxJsonDepth) > kMaxJsonDepth;
  return jsonNesting(JS::GetTwoByteLinearStringChars(nogc, linear), length, kMaxJsonDepth) > kMaxJsonDepth;
}

// JSON.parse(text, reviver): the engine's parse (reserved slot 0) once the
// text's nesting is within the bound.
bool boundedParse(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // Converted once: the string measured is the very one parsed, and an object's toString does not
  // run again.
  JS::RootedString text(cx, JS::ToString(cx, args.get(0)));
  if (!text) return false;
  if (tooDeep(cx, text)) {
    if (!JS_IsExceptionPending(cx))
      JS_ReportErrorASCII(cx, "JSON nested deeper than %u levels", static_cast<unsigned>(kMaxJsonDepth));
    return false;
  }
  JS::RootedValue parse(cx, js::GetFunctionNativeReserved(&args.callee(), 0));
  JS::RootedValueArray<2> passed(cx);
  passed[0].setString(text);
  passed[1].set(args.get(1));
  // Passes the reviver on only when the script gave a second argument.
  return JS::Call(cx, args.thisv(), parse, JS::HandleValueArray::subarray(passed, 0, argc < 2 ? 1 : 2),
                              args.rval());
}

}  // namespace

bool boundJsonParse(JSContext* cx, JS::HandleObject global) {
  JS::RootedValue json(cx);
  if (!JS_GetProperty(cx, global, "JSON", &json) || !json.isObject()) return false;
  JS::RootedObject jsonObject(cx, &json.toObject());
  JS::RootedValue parse(cx);
  if (!JS_GetProperty(cx, jsonObject, "parse", &parse) || !parse.isObject()) return false;
  JSFunction* bounded = js::NewFunctionWithReserved(cx, guarded<boundedParse>, 2, 0, "parse");
  if (!bounded) return false;
  JS::RootedObject boundedObject(cx, JS_GetFunctionObject(bounded));
  js::SetFunctionNativeReserved(boundedObject, 0, parse);
  return JS_DefineProperty(cx, jsonObject, "parse", boundedObject, 0);
}
