// The box's own script calls: "zelTOOL" (shell commands, requests to other
// applications) and the directory listing, on trusted pages only, and the
// script boxes. The natives convert their arguments and call the host
// services with the script's clock stopped while those wait.
#include <js/Array.h>
#include <js/PropertyAndElement.h>

#include <cstdio>

#include "browser/script/GuardedCall.h"
#include "browser/script/HostServices.h"
#include "browser/script/ScriptContext.h"
#include "browser/window/ModalBoxes.h"

namespace {

constexpr unsigned kResolving = JSPROP_ENUMERATE | JSPROP_RESOLVING;
constexpr unsigned kExecTexts = 4;
// F1 or the exit message left the script's box: a script that would open
// the next one at once is ended with it.
constexpr const char* kBoxLeft = "its box was left";

// The argument is converted before the pause, since its toString may run page code that has to
// count against the budget; the wait for the command does not count. Without an argument nothing
// runs and the result is undefined.
bool exec(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  if (args.length() == 0) return true;
  const std::optional<std::string> command = valueBytes(cx, args[0], kCommandCopy);
  if (!command) return false;
  int status = 0;
  {
    ScriptClockPause pause;
    status = brjs_execCommand(*command);
  }
  args.rval().setInt32(status);
  return true;
}

// A call with fewer than two arguments does nothing. Up to four more go along as texts and the
// rest are dropped unconverted: of seven arguments, indexes 2 to 5 are sent and index 6 is
// ignored. A conversion that fails ends the call before any request is made.
bool execRequest(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  if (args.length() < 2) return true;
  const std::optional<std::string> mode = valueBytes(cx, args[0], kRequestCopy);
  // Stays empty when mode failed, so one test covers both, and the second value's code does not
  // run with an exception pending.
  const std::optional<std::string> application = mode ? valueBytes(cx, args[1], kRequestCopy) : std::nullopt;
  if (!application) return false;
  std::vector<std::optional<std::string>> texts;
  for (unsigned i = 2; i < args.length() && texts.size() < kExecTexts; ++i) {
    std::optional<std::string> text = valueBytes(cx, args[i], kRequestCopy);
    if (!text) return false;
    texts.push_back(std::move(text));
  }
  ScriptClockPause pause;
  brjs_execRequest(*mode, *application, texts);
  return true;
}

// Defined together when the tool object is made, while the window's functions wait for a lookup.
// The box and timer entries are the window's own natives, so an id from one setTimeout works with
// the other's clearTimeout.
const JSFunctionSpec kToolFunctions[] = {
    JS_FN("exec", guarded<exec>, 1, JSPROP_ENUMERATE),
    JS_FN("exec_vrq", guarded<execRequest>, 1, JSPROP_ENUMERATE),
    JS_FN("alert", guarded<scriptAlert>, 1, JSPROP_ENUMERATE),
    JS_FN("prompt", guarded<scriptPrompt>, 2, JSPROP_ENUMERATE),
    JS_FN("confirm", guarded<scriptConfirm>, 1, JSPROP_ENUMERATE),
    JS_FN("setTimeout", guarded<scriptSetTimeout>, 2, JSPROP_ENUMERATE),
    JS_FN("clearTimeout", guarded<scriptClearTimeout>, 1, JSPROP_ENUMERATE),
    JS_FN("qjn_Get_Directory_Info", guarded<scriptDirectoryInfo>, 1, JSPROP_ENUMERATE),
    JS_FS_END,
};

const JSClass kToolClass = {"zelTOOL", 0, nullptr, nullptr, nullptr, nullptr};

// An optional text argument: its bytes, or nothing when it is missing.
bool optionalText(JSContext* cx, const JS::CallArgs& args, unsigned i, const CopyBound& bound,
                  std::optional<std::string>& out) {
  // Presence goes by the argument count: alert() gets the default, alert(undefined) shows the word
  // "undefined". False means a failed conversion, not a missing argument.
  if (i >= args.length()) return true;
  out = valueBytes(cx, args[i], bound);
  return out.has_value();
}

// The names only trusted pages see; the first use of each on another page
// is printed.
bool refused(_JaData_HTMLDocument* record, const std::string& name) {
  if (record->trusted) return false;
  // Each of the two names has its own flag in the page's record, so repeated lookups print one
  // line.
  bool& printed = name == "zelTOOL" ? record->refusedTool : record->refusedListing;
  if (!printed) {
    printed = true;
    std::printf("refused on an untrusted page: %s\n", name.c_str());
    std::fflush(stdout);
  }
  return true;
}

}  // namespace

// Shared by the resolve hooks of the global and the window. True with resolved unset tells the
// caller to go on looking. A refused name ends that way too: nothing is defined, so it looks
// absent to the script, and a later lookup checks the trust again. The window passes withTool as
// false, which leaves zelTOOL to the global.
bool resolveToolName(JSContext* cx, JS::HandleObject obj, const std::string& name, bool withTool, bool* resolved) {
  *resolved = false;
  const bool tool = withTool && name == "zelTOOL";
  if (!tool && name != "qjn_Get_Directory_Info") return true;
  _JaData_HTMLDocument* record = currentRecord(cx);
  if (!record || refused(record, name)) return true;
  if (!tool) {
    *resolved = JS_DefineFunction(cx, obj, "qjn_Get_Directory_Info", guarded<scriptDirectoryInfo>, 1, kResolving) != nullptr;
    return *resolved;
  }
  JS::RootedObject zelTool(cx, JS_NewObject(cx, &kToolClass));
  if (!zelTool || !JS_DefineFunctions(cx, zelTool, kToolFunctions)) return false;
  *resolved = JS_DefineProperty(cx, obj, "zelTOOL", zelTool, kResolving);
  return *resolved;
}

// The inner block ends the pause as soon as the box returns. A missing text becomes one space
// here, an empty string in scriptConfirm and a null pointer in scriptPrompt.
bool scriptAlert(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  std::optional<std::string> text;
  if (!optionalText(cx, args, 0, kMessageCopy, text)) return false;
  {
    ScriptClockPause pause;
    brjs_alertBox(text ? *text : std::string(" "));
  }
  return brBoxesLeft() ? endScript(kBoxLeft) : true;
}

bool scriptConfirm(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  std::optional<std::string> text;
  if (!optionalText(cx, args, 0, kMessageCopy, text)) return false;
  bool ok = false;
  {
    ScriptClockPause pause;
    ok = brjs_confirmBox(text ? *text : std::string());
  }
  // Comes before the answer is used, so a script whose box was left gets no result from it.
  if (brBoxesLeft()) return endScript(kBoxLeft);
  args.rval().setBoolean(ok);
  return true;
}

bool scriptPrompt(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  std::optional<std::string> text, defaultText;
  if (!optionalText(cx, args, 0, kMessageCopy, text) || !optionalText(cx, args, 1, kFieldValueCopy, defaultText))
    return false;
  std::string answer;
  {
    ScriptClockPause pause;
    // Both pointers reach into the optionals above, which must live until the box returns.
    answer = brjs_promptBox(text ? text->c_str() : nullptr, defaultText ? defaultText->c_str() : nullptr);
  }
  if (brBoxesLeft()) return endScript(kBoxLeft);
  return returnBytes(cx, args, answer);
}

bool scriptDirectoryInfo(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  if (args.length() == 0) return true;
  _JaData_HTMLDocument* record = currentRecord(cx);
  // Reached through a kept reference after the page lost its trust.
  if (!record || !record->trusted) return true;
  const std::optional<std::string> path = valueBytes(cx, args[0], kPathCopy);
  if (!path) return false;
  const std::vector<std::string> listing = brjs_directoryListing(*path);
  JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
  if (!array) return false;
  JS::RootedValue item(cx);
  for (size_t i = 0; i < listing.size(); ++i) {
    JSString* text = bytesString(cx, listing[i].data(), listing[i].size());
    if (!text) return false;
    // Put into the rooted item at once, because defining the element may collect garbage.
    item.setString(text);
    if (!JS_DefineElement(cx, array, static_cast<uint32_t>(i), item, JSPROP_ENUMERATE)) return false;
  }
  args.rval().setObject(*array);
  return true;
}
