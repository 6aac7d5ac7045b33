// Which command a received block is, and the argument it carries.
#include <gtest/gtest.h>

#include <string>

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

// The received bytes are a stream: each case is what has arrived so far and
// how much of it the next message takes.
TEST(ControlCommand, MessagesAreCutOutOfTheStreamByTheirOwnEnds) {
  using control::MessageEnd;
  const struct {
    std::string pending;
    MessageEnd end;
    size_t length;
  } cases[] = {
      {"S", MessageEnd::kNeedMore, 0},  // "STAT" or "SAVE_MACID_SETTING"
      {"STA", MessageEnd::kNeedMore, 0},
      {"STAT", MessageEnd::kNeedMore, 0},
      {"STAT 2009,12,31,23,59,", MessageEnd::kNeedMore, 0},
      {"STAT 2009,12,31,23,59,58,", MessageEnd::kWhole, 25},
      {"STAT 2009,12,31,23,59,58,QUERY", MessageEnd::kWhole, 25},
      {std::string("STAT 2009,12\0QUERY", 18), MessageEnd::kWhole, 12},  // ended early: a bad time
      {"STAT 2009,12\r\n", MessageEnd::kWhole, 12},
      {std::string("STAT\0", 5), MessageEnd::kWhole, 4},
      {"STAT " + std::string(80, '1'), MessageEnd::kWhole, 69},  // no commas: bounded
      {"QUER", MessageEnd::kNeedMore, 0},
      {"QUERY", MessageEnd::kWhole, 5},
      {"QUERYSTAT 2009,12,31,23,59,58,", MessageEnd::kWhole, 5},
      {"RETRQUIT", MessageEnd::kWhole, 4},
      {"RE", MessageEnd::kNeedMore, 0},
      {"RELOA", MessageEnd::kNeedMore, 0},
      {"RELOAD", MessageEnd::kWhole, 6},
      {"RELOAQUIT", MessageEnd::kWhole, 5},
      {"RESTART", MessageEnd::kWhole, 4},
      {"QUIT", MessageEnd::kWhole, 4},
      {"SAVE_MACID", MessageEnd::kNeedMore, 0},
      {"SAVE_MACID_SETTING [network]\n", MessageEnd::kAtPause, 29},
      {std::string("SAVE_MACID_SETTING [network]\n\0QUERY", 35), MessageEnd::kWhole, 29},
      {"HELLO there", MessageEnd::kAtPause, 11},
      {"STOP", MessageEnd::kAtPause, 4},
      {std::string("xy\0QUERY", 8), MessageEnd::kWhole, 2},
  };
  for (const auto& c : cases) {
    const control::Framed f = control::frameCommand(c.pending);
    EXPECT_EQ(f.end, c.end) << c.pending;
    EXPECT_EQ(f.length, c.length) << c.pending;
  }
}

TEST(ControlCommand, SeparatorsBetweenMessagesAreDropped) {
  std::string pending("\r\n \0\tQUERY\r\n", 12);
  control::dropSeparators(&pending);
  EXPECT_EQ(pending, "QUERY\r\n");
  std::string none = "STAT";
  control::dropSeparators(&none);
  EXPECT_EQ(none, "STAT");
}

// A text that runs until the server's pause ends before it at a NUL or at
// a command word that begins a line: no settings row or comment begins
// with one, so that is the server's next command.
TEST(ControlCommand, ATextEndsAtANulOrACommandWordThatBeginsALine) {
  const size_t npos = std::string::npos;
  const std::string save = "SAVE_MACID_SETTING ";
  const struct {
    std::string block;
    size_t from;
    size_t end;
  } cases[] = {
      {save + "[network]\nnetmode=\"3\"\n", 19, npos},
      {save + "[network]\nSAVE_MACID_SETTING [network]\n", 19, 29},
      {save + "[network]\r\nSTAT 2012,1,1,0,0,0,", 19, 30},
      {save + "[network]\rQUERY", 19, 29},
      {save + "[network]\n; STAT and QUIT in a comment\n", 19, npos},
      {save + "[network]\nRELOA", 19, 29},
      {save + "[network]\nST", 19, npos},  // may still become one
      {save + "[network]\nsta=\"1\"\n", 19, npos},  // words are upper case
      {save + "[network]\nxSTAT\n", 19, npos},
      {save + "STAT 2012,1,1,0,0,0,", 19, 19},  // before the text: an empty one
      {std::string("SAVE_MACID_SETTING\nQUIT"), 19, 19},
      {std::string("SAVE_MACID_SETTING [net\0QUERY", 30), 19, 23},
      {"HELLO there\nQUERY", 1, 12},
      {"HELLO QUERY", 1, npos},
      {"SAVE", 19, npos},
  };
  for (const auto& c : cases) EXPECT_EQ(control::textEnd(c.block, c.from), c.end) << c.block;
}

}  // namespace
