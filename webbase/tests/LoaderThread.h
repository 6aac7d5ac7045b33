// The network loader application on a thread of its own, as the box starts
// it: over the window system's core, with the shell and the desktop its
// hidden view lives on.
#pragma once
#include <chrono>
#include <thread>

#include "toolkit/winsys/Depute.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/core/Message.h"
#include "toolkit/winsys/WinSys.h"
#include "webbase/net/Loader.h"

class LoaderThread {
 public:
  LoaderThread() : ws_(WinSys::kCoreOnly), desktop_(&shell_) {
    g_fNetWorkLoaderRunning = 1;
    app_ = std::thread(zelAppNetworkLoader);
    loader_ = zelGetNetWorkLoader();
  }
  ~LoaderThread() {
    if (app_.joinable()) quit();
  }
  LoaderThread(const LoaderThread&) = delete;
  LoaderThread& operator=(const LoaderThread&) = delete;

  _Loader* loader() const { return loader_; }

  // Asks the application to end, once, and waits for it.
  void quit() {
    sendExit();
    app_.join();
  }
  // The application's port drops what arrives while it is full (it may be
  // busy releasing job threads), so the request is repeated until seen.
  void quitWhenHeard() {
    while (g_fNetWorkLoaderRunning.load()) {
      sendExit();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    app_.join();
  }

 private:
  static void sendExit() {
    tagMessage exit{g_hNetWorkLoaderView.load(), zelMSG_EXIT, 0, 0, 0, 0, 0};
    zelMsgPort_Send(&exit);
  }

  WinSys ws_;
  Depute shell_;
  Desktop desktop_;
  std::thread app_;
  _Loader* loader_ = nullptr;
};
