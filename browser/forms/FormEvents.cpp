// The document view's side of forms: what a click, a change or Enter on a
// form control does, the page scripts it runs, and the load a submission
// becomes. A page script may rebuild the page under the running handler,
// so after each one the element and its form must still belong to it.
#include <cstdlib>
#include <memory>
#include <string>

#include "browser/entry/BrowserApp.h"
#include "browser/forms/Submission.h"
#include "browser/load/ContentKinds.h"
#include "browser/load/PageLoad.h"
#include "browser/toolbar/ToolbarManager.h"
#include "browser/view/HtmlDocView.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/BrowserWin.h"
#include "document/page/HTMLPage.h"
#include "layout/forms/TagFORM.h"
#include "layout/forms/TagINPUT.h"
#include "layout/forms/TagSELECT.h"
#include "layout/setup/SetupBridge.h"
#include "layout/tree/BrowserServices.h"
#include "toolkit/widgets/WidgetApi.h"
#include "webbase/text/StringBytes.h"
#include "webbase/url/SchemePart.h"
#include "webbase/url/URL.h"

namespace {

constexpr int kFormFields = 2, kForms = 3;

_BrowserWin* win() { return _BrowserApp::m_pBrowserWin; }

void stopCurrentLoads() {
  if (!win()) return;
  if (_BrwsrTlbrMgr* mgr = win()->m_pTlbrMgr.load()) mgr->tlbrStop();
  win()->stop();
  win()->addToHistory(true);
}

// The page's form field behind a widget id (the element's number), or null
// when no field of the page has it (any more): a message that waited in the
// queue may name an element of a page that went.
_TagFORMFIELD* pageField(_HTMLPage* page, long element) {
  return page ? dynamic_cast<_TagFORMFIELD*>(page->listedElement(element, kFormFields)) : nullptr;
}

}  // namespace

String submissionURLText(const String& action, const String& query) {
  std::string out = stdString(action);
  out += out.find('?') == std::string::npos ? '?' : '&';
  out += stdString(query);
  return String(out.c_str());
}

// Runs script (nothing when empty) and answers whether the action may go
// on: the script succeeded, or there was none, and the element and the
// form it had are still part of the page (by number: the script may have
// made new ones where they were).
static bool runThenStillThere(_HtmlDocView* view, const String& script, long element, _TagFORM* form) {
  if (script.isEmpty()) return true;
  if (!view->m_pDocument) return false;
  const intptr_t formNumber = form ? form->m_nNumber : 0;
  if (zel_jsProcess(view->m_pDocument->m_pJSContext, script.data(), script.length()) != 1) return false;
  _HTMLPage* page = view->m_pDocument;
  if (!pageField(page, element)) return false;
  return !form || page->listedElement(formNumber, kForms) != nullptr;
}

// Runs script for what it does; the answer does not matter.
static void runOnly(_HtmlDocView* view, const String& script) {
  if (script.isEmpty() || !view->m_pDocument) return;
  zel_jsProcess(view->m_pDocument->m_pJSContext, script.data(), script.length());
}

void _HtmlDocView::OnInputClickEven(long element) {
  auto* input = dynamic_cast<_TagINPUT*>(pageField(m_pDocument, element));
  if (!input) return;
  _TagFORM* form = input->m_pForm;
  switch (input->m_nType) {
    case kInputSubmit:
    case kInputImage:
      if (form && form->isSetupForm()) {
        RunSetupMethod(reinterpret_cast<intptr_t>(input));
        return;
      }
      if (!runThenStillThere(this, input->m_strOnClick, element, form) || !form) return;
      if (!runThenStillThere(this, form->getOnSubmitString(), element, form)) return;
      OnSubmit(element);
      return;
    case kInputPassword:
    case kInputText:
      if (!form || !runThenStillThere(this, form->getOnSubmitString(), element, form)) return;
      OnSubmit(element);
      return;
    case kInputReset:
      if (!runThenStillThere(this, input->m_strOnClick, element, form) || !form) return;
      if (!runThenStillThere(this, form->getOnResetString(), element, form)) return;
      form->reset();
      return;
    case kInputRadio:
      if (form) form->radioGroupCheck(reinterpret_cast<intptr_t>(static_cast<_TagFORMFIELD*>(input)));
      runOnly(this, input->m_strOnClick);
      return;
    case kInputButton:
      if (form && form->isSetupForm())
        RunSetupMethod(reinterpret_cast<intptr_t>(input));
      else
        runOnly(this, input->m_strOnClick);
      return;
    case kInputCheckbox:
      runOnly(this, input->m_strOnClick);
      return;
    case kInputFile: {
      const zelHVIEW manager = hbwsr_toolbarmgr.load();
      if (!manager) return;
      const tagMessage ask{manager, static_cast<int>(BROWSER_FILESELECT_NOTIFY), static_cast<intptr_t>(m_hView),
                           element, 0, 0, 0};
      zelMsgPort_Send(&ask);
      return;
    }
    default:
      return;
  }
}

void _HtmlDocView::OnFileSelected(long name, long element) {
  std::unique_ptr<char, decltype(&std::free)> chosen(reinterpret_cast<char*>(name), &std::free);
  auto* input = dynamic_cast<_TagINPUT*>(pageField(m_pDocument, element));
  if (!chosen || !input || input->m_nType != kInputFile || !input->m_pCtrl) return;
  zelWidget_SetText(input->m_pCtrl->handle(), chosen.get());
}

void _HtmlDocView::OnTextfieldClickEven(long element) {
  auto* input = dynamic_cast<_TagINPUT*>(pageField(m_pDocument, element));
  if (!input || !input->m_pForm) return;
  if (input->m_nType == kInputPassword || input->m_nType == kInputText) runOnly(this, input->m_strOnClick);
}

void _HtmlDocView::OnListBoxClickEven(long element) {
  auto* select = dynamic_cast<_TagSELECT*>(pageField(m_pDocument, element));
  if (select && select->m_pForm) runOnly(this, select->m_strOnClick);
}

void _HtmlDocView::OnChangeEven(long element) {
  auto* select = dynamic_cast<_TagSELECT*>(pageField(m_pDocument, element));
  if (!select) return;
  // Changes the page made itself (filling, reset) are not the user's.
  if (select->m_nChangeSkip > 0) {
    --select->m_nChangeSkip;
    return;
  }
  runOnly(this, select->m_strOnChange);
}

void _HtmlDocView::OnSubmit(long element) {
  _TagFORMFIELD* field = pageField(m_pDocument, element);
  if (!field || !field->m_pForm) return;
  _TagFORM* form = field->m_pForm;
  const String action = form->getActionString();
  if (action.isEmpty()) return;
  form->submit(field);
  OnSubmit(reinterpret_cast<long>(form), action);
}

namespace {

// The window whose view takes a submission's result: this view's, or in a
// frameset the page's base target or the view's default target.
void* submissionWindow(_HtmlDocView* view) {
  void* own = reinterpret_cast<void*>(view->m_hView);
  if (!win() || !win()->hasFrame()) return own;
  String target = view->m_pDocument->getTarget();
  if (target.isEmpty()) target = view->m_strTarget;
  if (target.isEmpty()) return own;
  return reinterpret_cast<void*>(win()->getTargetHandle(target));
}

// Pages fetched from the network name themselves to the server they
// submit to; the box's own pages do not.
String refererOf(_HtmlDocView* view) {
  if (view->m_szURL.empty() || view->m_pDocument->isTrusted()) return String();
  const String url(view->m_szURL.c_str());
  return _URL(url).getType() == URL_TYPE_HTTP ? url : String();
}

}  // namespace

void _HtmlDocView::OnSubmit(long formValue, String action) {
  auto* form = reinterpret_cast<_TagFORM*>(formValue);
  if (!m_pDocument || !m_pDocument->isValidTag(form, kForms) || action.isEmpty()) return;
  const _URL resolved(m_pDocument->m_strBaseURL, action);
  if (untrustedRefuses(action) || untrustedRefuses(resolved.getHref())) return;
  _Job* job = nullptr;
  long xct = 0;
  String href;
  if (resolved.getType() == URL_TYPE_HTTP) {
    const String referer = refererOf(this);
    void* target = submissionWindow(this);
    // A result no frame would take is not fetched: its load would never
    // be counted down.
    if (!target) return;
    if (form->m_nMethod == kFormGet) {
      const _URL url(m_pDocument->m_strBaseURL, submissionURLText(action, form->m_strSubmit));
      stopCurrentLoads();
      xct = win() ? win()->newXctID() : 0;
      job = newSubmitHTTPJob(xct, url, referer, nullptr, false, target, m_lClientTag);
      href = url.getHref();
    } else if (form->m_nMethod == kFormPost) {
      if (!form->m_pBuffer) return;
      stopCurrentLoads();
      xct = win() ? win()->newXctID() : 0;
      job = newSubmitHTTPJob(xct, resolved, referer, form->m_pBuffer.get(), form->m_nEnctype == kEncMultipart,
                             target, m_lClientTag);
      form->releaseBuffer();
      href = resolved.getHref();
    } else {
      return;
    }
  } else if (resolved.getType() == URL_TYPE_FILE) {
    stopCurrentLoads();
    xct = win() ? win()->newXctID() : 0;
    _FILESchemePart* part = resolved.getFILEPart();
    const char* path = part && part->path() ? part->path() : "";
    if (brGetFileType(path) <= 0) return;
    _URL url(resolved);
    job = newPageFileJob(xct, url, reinterpret_cast<void*>(m_hView), m_lClientTag);
    href = resolved.getHref();
  }
  if (!job) return;
  m_strLoading = href;
  m_lLoadingXct = xct;
  m_llLoadStart = traceClock();
  startPageJob(job, xct);
}
