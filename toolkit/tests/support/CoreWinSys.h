// For the window-system tests: a temporary box root that is also the working
// directory, and the window system without the drawing layer (WinSys
// kCoreOnly), with the shell and the desktop as the GUI thread builds them.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/VeltroConfig.h"
#include "toolkit/winsys/View.h"
#include "toolkit/winsys/WinSys.h"
#include "toolkit/tests/support/BoxRootWorkdir.h"

class CoreWinSys : public BoxRootWorkdir {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BoxRootWorkdir::SetUp());
    ResetConfig();
  }
  void TearDown() override {
    Stop();
    BoxRootWorkdir::TearDown();
  }

  static void ResetConfig() {
    _VeltroConfig::nScreenWidth = 800;
    _VeltroConfig::nScreenHeight = 600;
    _VeltroConfig::nVisible = 1;
    g_nZelEnableColorKey = 0;
    g_nZelColorKey = 0xFFFFFFFF;
  }

  void WriteConfig(const std::string& text) { std::ofstream(root_.path() + "/config.ini") << text; }

  // Window system, shell and desktop.
  void Start() {
    winSys_ = std::make_unique<WinSys>(WinSys::kCoreOnly);
    shell_ = std::make_unique<Shell>();
    desktop_ = std::make_unique<Desktop>(shell_.get());
    desktop_->RefreshScreen();
  }
  void Stop() {
    desktop_.reset();
    shell_.reset();
    winSys_.reset();
  }

  // A view on the desktop whose messages go to `port`, made visible.
  View* NewView(RemoteDepute& port, const zelRect& r) {
    auto* v = new View(r, &port);
    WinSysLock lock;
    desktop_->Add(v);
    v->setVisible(true);
    return v;
  }

  std::unique_ptr<WinSys> winSys_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<Desktop> desktop_;
};
