// A document view of its own on a core window system, with the script engine
// started, for the fuzz targets that drive a view: made once per process and
// ended at exit, before the engine's own end (its pages, then the engine).
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

#include "browser/script/ScriptEngine.h"
#include "browser/view/HtmlDocView.h"
#include "document/page/HTMLPage.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/WinSys.h"
#include "webbase/markup/TagNames.h"

struct FuzzViewStage {
  // A view of (0, 0) to (right, bottom), corners included.
  FuzzViewStage(int right, int bottom) {
    winSys = std::make_unique<WinSys>(WinSys::kCoreOnly);
    shell = std::make_unique<Shell>();
    desktop = std::make_unique<Desktop>(shell.get());
    port = zelMsgPort_Create();
    brjs_init();
    initPaser();
    view = std::make_unique<_HtmlDocView>();
    view->create(nullptr, nullptr, String(""), String(""), 0, 0, right, bottom, reinterpret_cast<void*>(port),
                 kHtmlViewMain);
  }
  void end() {
    view.reset();
    brjs_uninit();
    zelMsgPort_Destroy(port);
    desktop.reset();
    shell.reset();
    winSys.reset();
  }
  // A new page of the markup in the view (the old one goes), parsed; the
  // caller lays it out. As in the box, what the old page freed of the heap
  // goes back once the new one is built, when it is enough.
  _HTMLPage* open(const char* markup) {
    view->destoryDocument();
    view->m_szURL = "http://127.0.0.1/page.htm";
    auto* page = new _HTMLPage(view.get(), String(markup), String("http://127.0.0.1/page.htm"), String("text/html"));
    view->m_pDocument = page;
    page->parse();
    view->giveBackLeftPage();
    return page;
  }

  std::unique_ptr<WinSys> winSys;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<Desktop> desktop;
  zelHPORT port = 0;
  std::unique_ptr<_HtmlDocView> view;
};

// The one stage of a fuzz target's process, of the target's own kind: made at
// its first input and ended at exit, before the engine's own end.
template <typename Stage>
Stage& fuzzStage() {
  static Stage& stage = *[] {
    static Stage made;
    std::atexit([] { made.end(); });
    return &made;
  }();
  return stage;
}

// The engine frees what its collector finds unreachable when it collects,
// not within the input that made it, so the checker's leak check after each
// input would report the engine's live heap and rescan memory every time
// (slow): leaks are checked once, at exit, after the engine is ended. For a
// target's LLVMFuzzerInitialize, with any flags of its own.
inline void fuzzWithoutLeakCheckPerInput(int* argc, char*** argv, std::initializer_list<const char*> flags = {}) {
  static std::vector<char*> args(*argv, *argv + *argc);
  static char noLeakCheckPerInput[] = "-detect_leaks=0";
  args.push_back(noLeakCheckPerInput);
  for (const char* flag : flags) args.push_back(const_cast<char*>(flag));
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
}
