// A temporary box root that is also the working directory for the length of
// a test: the box reads "config.ini" and relative settings files from where
// it runs. The old working directory comes back at the end.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/TempBoxRoot.h"

class BoxRootWorkdir : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    oldCwd_ = cwd;
    ASSERT_EQ(chdir(root_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(oldCwd_.c_str()), 0); }

  platform::TempBoxRoot root_;
  std::string oldCwd_;
};
