/*
 * Gives page scripts one-shot timers. scriptSetTimeout either puts a callable under a key in a
 * table object held by the current global, or copies script text into the timer after charging it
 * to the page's memory bound; then it takes a toolkit slot and hands the timer to the view. The
 * slot's id is what the script gets and passes to scriptClearTimeout. Function and timer live
 * apart, so dropping a timer must also drop its key: callTimerFunction does that as it fires,
 * scriptClearTimeout on request. The document's realm must be entered for all of this.
 */
#include "browser/script/ScriptTimers.h"

#include <js/PropertyAndElement.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/script/ScriptContext.h"
#include "browser/view/HtmlDocView.h"
#include "document/page/HTMLPage.h"
#include "toolkit/core/Message.h"

_TimerInfo::~_TimerInfo() { removeTimer(); }

void _TimerInfo::setSource(const char* text, int n) {
  m_pText.reset();
  m_nLength = 0;
  if (!text || n < 0) return;
  m_pText = std::make_unique<char[]>(static_cast<size_t>(n) + 1);
  std::memcpy(m_pText.get(), text, static_cast<size_t>(n));
  m_pText[static_cast<size_t>(n)] = 0;
  m_nLength = n;
}

// The old slot goes first, so a failing call leaves the object with no timer at all, not with the
// earlier one.
int _TimerInfo::createTimer(void* view, long ticks) {
  removeTimer();
  if (!view) return -1;
  const int id = zelView_GetTimer(reinterpret_cast<zelHVIEW>(view), static_cast<int>(ticks));
  if (id < 0) return -1;
  m_hView = view;
  m_nTimerID = id;
  return id;
}

// Clearing both fields makes a second call do nothing, so an explicit removal followed by the
// destructor's releases the slot once.
void _TimerInfo::removeTimer() {
  if (m_nTimerID != -1 && m_hView) zelView_ReleaseTimer(reinterpret_cast<zelHVIEW>(m_hView), m_nTimerID);
  m_nTimerID = -1;
  m_hView = nullptr;
}

// Division drops the rest: 25 ms gives 2 ticks, 19 gives 1, and 0 to 9 are raised to 1.
long timerTicks(int delay) { return delay < 10 ? 1 : delay / 10; }

namespace {

std::string functionName(long key) { return "t" + std::to_string(key); }

JSObject* timerFunctions(JSContext* cx) {
  JSObject* global = JS::CurrentGlobalOrNull(cx);
  const JS::Value kept = global ? JS::GetReservedSlot(global, kGlobalTimers) : JS::UndefinedValue();
  return kept.isObject() ? &kept.toObject() : nullptr;
}

_HtmlDocView* viewOrFail(JSContext* cx) {
  _JaData_HTMLDocument* record = currentRecord(cx);
  auto* view = record ? dynamic_cast<_HtmlDocView*>(record->view) : nullptr;
  if (!view) JS_ReportErrorASCII(cx, "the page has no view");
  return view;
}

// Keeps the function until its timer fires or goes; its key.
long keepFunction(JSContext* cx, JS::HandleValue function) {
  static long next = 0;
  JS::RootedObject kept(cx, timerFunctions(cx));
  if (!kept) return 0;
  // Keys start at 1 because 0 means no function. The count is shared by all documents and is not
  // reset.
  const long key = ++next;
  return JS_DefineProperty(cx, kept, functionName(key).c_str(), function, 0) ? key : 0;
}

void forgetFunction(JSContext* cx, long key) {
  JS::RootedObject kept(cx, timerFunctions(cx));
  if (kept && key) JS_DeleteProperty(cx, kept, functionName(key).c_str());
}

// The text's bytes taken from the running script's page memory bound;
// null, with the error the script may catch, when they do not fit.
std::unique_ptr<PageCharge> pageCharge(JSContext* cx, size_t bytes) {
  _JaData_HTMLDocument* record = currentRecord(cx);
  const std::shared_ptr<PageMemory> memory = record ? record->document->memory() : nullptr;
  if (memory && memory->take(bytes)) return std::make_unique<PageCharge>(memory, bytes);
  JS_ReportErrorASCII(cx, "%s", kPageMemoryRefused);
  return nullptr;
}

}  // namespace

bool callTimerFunction(JSContext* cx, long key, JS::MutableHandleValue result) {
  JS::RootedObject kept(cx, timerFunctions(cx));
  if (!kept) return false;
  JS::RootedValue function(cx);
  if (!JS_GetProperty(cx, kept, functionName(key).c_str(), &function)) return false;
  // Dropped before the call, so the function runs once even if it throws; the root above keeps it
  // alive meanwhile.
  forgetFunction(cx, key);
  if (!function.isObject()) return false;
  JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
  return JS_CallFunctionValue(cx, global, function, JS::HandleValueArray::empty(), result);
}

bool scriptSetTimeout(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setInt32(-1);
  if (args.length() == 0) return true;
  const bool isFunction = args[0].isObject() && JS::IsCallable(&args[0].toObject());
  std::optional<std::string> text;
  if (!isFunction) {
    text = valueBytes(cx, args[0], kTimerTextCopy);
    if (!text) return false;
  }
  if (args.length() < 2) return true;
  int32_t delay = 0;
  if (!JS::ToInt32(cx, args[1], &delay)) return false;
  // ToInt32 wraps modulo 2^32: 3000000000 becomes -1294967296, so no timer is set and the script
  // gets -1.
  if (delay < 0) return true;
  _HtmlDocView* view = viewOrFail(cx);
  if (!view) return false;
  auto timer = std::make_unique<_TimerInfo>();
  if (isFunction) {
    timer->m_lFunction = keepFunction(cx, args[0]);
    if (!timer->m_lFunction) return false;
  } else {
    // Charged before the copy is made, so a text over the bound is refused with nothing stored.
    if (!(timer->m_pCharge = pageCharge(cx, text->size()))) return false;
    timer->setSource(text->data(), static_cast<int>(text->size()));
  }
  const int id = timer->createTimer(reinterpret_cast<void*>(view->window()), timerTicks(delay));
  // The timer object frees its own text and charge; a kept function has to be taken out by its
  // key.
  if (id < 0) {
    // No slot: nothing is kept.
    forgetFunction(cx, timer->m_lFunction);
    return true;
  }
  view->addJsTimer(std::move(timer));
  args.rval().setInt32(id);
  return true;
}

bool scriptClearTimeout(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  _HtmlDocView* view = viewOrFail(cx);
  if (!view) return false;
  if (args.length() == 0) return true;
  const JS::Value v = args[0];
  // Nothing is converted: the string "3" or the number 2.5 clears no timer. The range test keeps
  // the cast to int defined and shuts out infinity, which equals its own trunc.
  const bool integral = v.isInt32() || (v.isDouble() && std::trunc(v.toDouble()) == v.toDouble() &&
                                        std::fabs(v.toDouble()) < 2147483648.0);
  const int id = integral ? static_cast<int>(v.isInt32() ? v.toInt32() : v.toDouble()) : -1;
  std::printf("ClearTimeout %d\n", id);
  std::fflush(stdout);
  if (integral && id >= 0) {
    if (std::unique_ptr<_TimerInfo> gone = view->takeJsTimer(id)) forgetFunction(cx, gone->m_lFunction);
  }
  return true;
}
