// Which command a received block is, and the argument it carries.
#include <gtest/gtest.h>

#include "signage/control/ControlCommand.h"

namespace {

using control::Command;

TEST(ControlCommand, BlocksAreKnownByTheirFirstCharactersInTableOrder) {
  const struct {
    const char* block;
    Command command;
    const char* argument;
  } cases[] = {
      {"STAT 2009,12,31,23,59,58,", Command::kStat, "2009,12,31,23,59,58,"},
      {"STAT", Command::kStat, ""},
      {"STAT ", Command::kStat, ""},
      {"STATx1", Command::kStat, "1"},  // any one character separates
      {"QUERY", Command::kQuery, ""},
      {"QUERYQUIT", Command::kQuery, ""},  // two commands in one block: the first
      {"SAVE_MACID_SETTING [network]\nx=1\n", Command::kSaveSetting, "[network]\nx=1\n"},
      {"SAVE_MACID_SETTING ", Command::kSaveSetting, ""},
      {"SAVE_MACID_SETTING", Command::kSaveSetting, ""},
      {"SAVE_MACID", Command::kUnknown, ""},  // cut short: not the command
      {"RETR", Command::kRetr, ""},
      {"RELOAD", Command::kReload, ""},
      {"RELOA", Command::kReload, ""},
      {"REST", Command::kRest, ""},
      {"RESTART", Command::kRest, ""},
      {"QUIT", Command::kQuit, ""},
      {"quit", Command::kUnknown, ""},
      {" STAT", Command::kUnknown, ""},
      {"", Command::kUnknown, ""},
      {"HELLO", Command::kUnknown, ""},
  };
  for (const auto& c : cases) {
    const control::Received r = control::recogniseCommand(c.block);
    EXPECT_EQ(r.command, c.command) << c.block;
    EXPECT_EQ(r.argument, c.argument) << c.block;
  }
}

TEST(ControlCommand, OnlyTheWholeSaveWordStartsACollection) {
  EXPECT_TRUE(control::beginsSaveSetting("SAVE_MACID_SETTING"));
  EXPECT_TRUE(control::beginsSaveSetting("SAVE_MACID_SETTING [net"));
  EXPECT_FALSE(control::beginsSaveSetting("SAVE_MACID_SETTIN"));
  EXPECT_FALSE(control::beginsSaveSetting("STAT"));
}

}  // namespace
