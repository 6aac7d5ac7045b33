// For the window-system tests: a temporary box root that is also the working
// directory, and the window system without the drawing layer (WinSys
// kCoreOnly), with the shell and the desktop as the GUI thread builds them.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/TempBoxRoot.h"
#include "toolkit/Desktop.h"
#include "toolkit/RemoteDepute.h"
#include "toolkit/Shell.h"
#include "toolkit/VeltroConfig.h"
#include "toolkit/View.h"
#include "toolkit/WinSys.h"

class CoreWinSys : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    oldCwd_ = cwd;
    ASSERT_EQ(chdir(root_.path().c_str()), 0);
    ResetConfig();
  }
  void TearDown() override {
    Stop();
    ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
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

  platform::TempBoxRoot root_;
  std::string oldCwd_;
  std::unique_ptr<WinSys> winSys_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<Desktop> desktop_;
};
