// Which command a received block is, and the argument it carries.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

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
      {"STAT\t1", Command::kStat, "1"},
      {"STATx1", Command::kUnknown, ""},  // the word runs on into a name
      {"QUERY", Command::kQuery, ""},
      {"QUERY \n", Command::kQuery, ""},
      {"QUERYQUIT", Command::kUnknown, ""},  // one name, not two words
      {"SAVE_MACID_SETTING [network]\nx=1\n", Command::kSaveSetting, "[network]\nx=1\n"},
      {"SAVE_MACID_SETTING ", Command::kSaveSetting, ""},
      {"SAVE_MACID_SETTING", Command::kSaveSetting, ""},
      {"SAVE_MACID", Command::kUnknown, ""},  // cut short: not the command
      {"RETR", Command::kRetr, ""},
      {"RELOAD", Command::kReload, ""},
      {"RELOA", Command::kReload, ""},
      {"REST", Command::kRest, ""},
      {"RESTART", Command::kUnknown, ""},
      {"RESTART_AT=\"03:00\"\n[ftp]\n", Command::kUnknown, ""},
      {"QUIT", Command::kQuit, ""},
      {"QUIT = \"1\"", Command::kUnknown, ""},  // a row named "QUIT"
      {"QUIT_KEY=\"F3\"", Command::kUnknown, ""},
      {"SAVE_MACID_SETTING_AT=\"x\"", Command::kUnknown, ""},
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
  EXPECT_FALSE(control::beginsSaveSetting("SAVE_MACID_SETTINGS=\"1\"\n"));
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
      // A word alone at the end of what came: the command, unless the rest
      // of its line follows.
      {"QUERY", MessageEnd::kBareWord, 5},
      {"QUERY \t", MessageEnd::kBareWord, 5},
      {"QUERY\nSTAT 2009,12,31,23,59,58,", MessageEnd::kWhole, 5},
      {std::string("RETR\0QUIT", 9), MessageEnd::kWhole, 4},
      {"RETR x", MessageEnd::kWhole, 4},
      // A word that runs on into a longer name, or a row, is a text.
      {"QUERYSTAT 2009,12,31,23,59,58,", MessageEnd::kAtPause, 30},
      {"RETRQUIT", MessageEnd::kAtPause, 8},
      {"QUIT =", MessageEnd::kAtPause, 6},
      {std::string("RESTART_AT=\"03:00\"\n\0QUERY", 25), MessageEnd::kWhole, 19},
      {"STATUS_URL=x\nQUIT_KEY=y\n", MessageEnd::kAtPause, 24},
      {"RE", MessageEnd::kNeedMore, 0},
      {"RELOA", MessageEnd::kNeedMore, 0},  // "RELOA" waits for its "D" or what else follows
      {"RELOA\n", MessageEnd::kWhole, 5},
      {"RELOAD", MessageEnd::kBareWord, 6},
      {"RELOAD\r\n", MessageEnd::kWhole, 6},
      {"RELOAQUIT", MessageEnd::kAtPause, 9},
      {"RELOAD_EVERY=60\n", MessageEnd::kAtPause, 16},
      {"RESTART", MessageEnd::kAtPause, 7},
      {"REST", MessageEnd::kBareWord, 4},
      {"QUIT", MessageEnd::kBareWord, 4},
      {"STATUS", MessageEnd::kAtPause, 6},
      {"SAVE_MACID_SETTINGS=1\n", MessageEnd::kAtPause, 22},
      {"SAVE_MACID", MessageEnd::kNeedMore, 0},
      {"SAVE_MACID_SETTING [network]\n", MessageEnd::kAtPause, 29},
      {std::string("SAVE_MACID_SETTING [network]\n\0QUERY", 35), MessageEnd::kWhole, 29},
      // A NUL after a row named like a command ends the text; a command
      // line before the NUL ends it there, as in any later segment.
      {std::string("SAVE_MACID_SETTING [network]\nRETRIES=1\n\0QUERY", 45), MessageEnd::kWhole, 39},
      {std::string("SAVE_MACID_SETTING [network]\nQUIT\n\0", 35), MessageEnd::kAtPause, 35},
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
// a line that is a command: a command word that begins a line and is not
// the name of a settings row. A line is told once the byte after the
// word's name has come.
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
      {save + "[network]\rQUERY\r\n", 19, 29},
      {save + "[network]\n; STAT and QUIT in a comment\n", 19, npos},
      {save + "[network]\nRELOA\n", 19, 29},
      {save + "[network]\nRELOA", 19, npos},  // may still be a row's name
      {save + "[network]\nST", 19, npos},  // may still become one
      {save + "[network]\nsta=\"1\"\n", 19, npos},  // words are upper case
      {save + "[network]\nxSTAT\n", 19, npos},
      {save + "STAT 2012,1,1,0,0,0,", 19, 19},  // before the text: an empty one
      {std::string("SAVE_MACID_SETTING\nQUIT\n"), 19, 19},
      {std::string("SAVE_MACID_SETTING [net\0QUERY", 30), 19, 23},
      {std::string("SAVE_MACID_SETTING\0[network]\n", 29), 19, 18},  // a NUL for the separator
      {"HELLO there\nQUERY\n", 1, 12},
      {"HELLO QUERY", 1, npos},
      {"SAVE", 19, npos},
      {save, 19, npos},
      {"", 1, npos},
  };
  for (const auto& c : cases) EXPECT_EQ(control::textEnd(c.block, c.from), c.end) << c.block;
}

// The settings text of the server: its stored rows, then rows whose names
// begin with a command word.
std::string storedRows() {
  return "[network]\nnetmode=\"3\"\n[group]\nplayername=\"lobby\"\n[server]\n"
         "magm_server=\"127.0.0.1\"\nmagm_server_port=\"6001\"\n";
}

// A row is settings text whatever word its name begins with, blanks before
// its "=" or not, CR LF or LF; a command on a line of its own after it
// still ends the text, and so does a NUL, wherever it comes.
TEST(ControlCommand, RowsWhoseNamesBeginWithACommandWordAreSettingsText) {
  const size_t npos = std::string::npos;
  const std::string save = "SAVE_MACID_SETTING " + storedRows();
  const char* rows[] = {
      "[update]\nRESTART_AT=\"03:00\"\nupdateurl=\"http://u/\"\n",
      "STATUS_URL=\"http://s/\"\n", "RETRIES=\"3\"\n", "QUERYLOG=\"1\"\n", "RELOAD_EVERY=60\n",
      "QUIT_KEY = \"F3\"\r\n", "RESTART\t=1\n", "SAVE_MACID_SETTING_AT=\"x\"\n", "STAT=\"\"\n",
  };
  for (const char* row : rows) {
    const std::string text = save + row;
    EXPECT_EQ(control::textEnd(text, control::kSaveTextStart), npos) << row;
    EXPECT_EQ(control::textEnd(text + '\0' + "REST", control::kSaveTextStart), text.size()) << row;
    for (const char* next : {"REST\n", "RETR\r\n", "STAT 2012,1,1,0,0,0,", "QUERY\n", "REST x=1\n"})
      EXPECT_EQ(control::textEnd(text + next, control::kSaveTextStart), text.size()) << row << next;
  }
}

// However the server splits a text into segments, and a byte a time, its
// end is where the text read whole ends: the scan resumes where it stopped.
TEST(ControlCommand, ATextEndsAtTheSamePlaceHoweverItIsSplit) {
  const std::string save = "SAVE_MACID_SETTING " + storedRows() + "[update]\r\nRESTART_AT=\"03:00\"\r\n";
  const std::string texts[] = {
      save + "updateurl=\"http://u/\"\n" + std::string(1, '\0') + "STAT 2012,1,1,0,0,0,",
      save + "QUERYLOG=1\nREST\nQUERY",
      save + "STATUS_URL=x\n\n\nRETR" + std::string(1, '\0'),
      save,
  };
  for (const std::string& text : texts) {
    const size_t whole = control::textEnd(text, control::kSaveTextStart);
    for (size_t at = 0; at <= text.size(); ++at) {
      control::TextEndScan scan(control::kSaveTextStart);
      size_t end = scan.find(text.substr(0, at));
      if (end == std::string::npos) end = scan.find(text);
      EXPECT_EQ(end, whole) << "split at " << at << ": " << text;
    }
    control::TextEndScan scan(control::kSaveTextStart);
    size_t end = std::string::npos;
    for (size_t n = 1; n <= text.size() && end == std::string::npos; ++n) end = scan.find(text.substr(0, n));
    EXPECT_EQ(end, whole) << "a byte at a time: " << text;
  }
}

// Once nothing more comes, a last line that is a command word and holds no
// "=" is that command; the start of a word, or a row's name cut before its
// "=", is not.
TEST(ControlCommand, AtThePauseALastLineOfACommandWordIsThatCommand) {
  const size_t npos = std::string::npos;
  const std::string save = "SAVE_MACID_SETTING [network]\n";
  const struct {
    std::string block;
    size_t end;
  } cases[] = {
      {save + "RELOA", 29}, {save + "RELOAD", 29}, {"HELLO there\rQUERY", 12}, {save + "REST", 29},
      {save + "QUERY \t", 29}, {save + "QUERYQUIT", npos}, {save + "RES", npos}, {save + "x=1\n", npos}, {save + "RESTART_AT=\"0", npos},
      {save + "netmode=\"3\"", npos},
  };
  for (const auto& c : cases) {
    const size_t from = control::beginsSaveSetting(c.block) ? control::kSaveTextStart : control::kUnknownTextStart;
    control::TextEndScan scan(from);
    EXPECT_EQ(scan.find(c.block), npos) << c.block;
    EXPECT_EQ(scan.atPause(), c.end) << c.block;
  }
}

// A line that begins with a command word and runs on into a longer name
// is a line of the text however it ends (a pause, a close, a NUL, a line
// end, an "=" 300 characters on): never a command, so nothing of the text
// is run, and a text cut inside such a name is unfinished.
TEST(ControlCommand, ALineThatRunsOnPastACommandWordIsNeverACommand) {
  const size_t npos = std::string::npos;
  const std::string save = "SAVE_MACID_SETTING " + storedRows() + "[update]\n";
  std::vector<std::string> names = {"RESTART_A", "RETRIES", "QUERYLOG", "STATUS_U", "QUIT_K", "RELOADx",
                                    "RELOAx", "SAVE_MACID_SETTINGS"};
  for (const char* word : {"STAT", "QUERY", "SAVE_MACID_SETTING", "RETR", "RELOAD", "REST", "QUIT"})
    for (size_t length : {254, 255, 300}) names.push_back(word + std::string(length - std::strlen(word), 'X'));
  for (const std::string& name : names) {
    SCOPED_TRACE(name.substr(0, 24) + " of " + std::to_string(name.size()));
    const std::string text = save + name;
    control::TextEndScan scan(control::kSaveTextStart);
    EXPECT_EQ(scan.find(text), npos);
    EXPECT_EQ(scan.atPause(), npos);
    for (const char* rest : {"\n", "\r\n", "=\"1\"\n", " = \"1\"\n", " \n", "\tx\n"}) {
      const std::string whole = text + rest + "updateurl=\"http://u/\"\n";
      EXPECT_EQ(control::textEnd(whole, control::kSaveTextStart), npos) << rest;
      EXPECT_EQ(control::textEnd(whole + '\0' + "REST", control::kSaveTextStart), whole.size()) << rest;
      EXPECT_EQ(control::textEnd(whole + "QUIT\n", control::kSaveTextStart), whole.size()) << rest;
    }
    EXPECT_EQ(control::textEnd(text + '\0', control::kSaveTextStart), text.size());
  }
  // A word padded with blanks past a settings line's length is no command.
  const std::string padded = save + "STAT" + std::string(300, ' ');
  control::TextEndScan scan(control::kSaveTextStart);
  EXPECT_EQ(scan.find(padded), npos);
  EXPECT_EQ(scan.atPause(), npos);
  EXPECT_EQ(control::textEnd(save + "REST" + std::string(250, ' ') + "\n", control::kSaveTextStart), save.size());
}

}  // namespace

// The server's settings text with a row named like a command in its
// "[update]" section, before or after "[ftp]".
std::string textWithRow(const std::string& row, bool updateFirst) {
  const std::string update = "[update]\n" + row + "\nupdateurl=\"http://u/\"\n";
  const std::string ftp = "[ftp]\nauto_sync=\"0\"\n";
  return storedRows() + (updateFirst ? update + ftp : ftp + update);
}

// What a pause leaves at the start of the next block: the bytes after the
// end the scan gives the text at the pause.
std::string leftByThePause(const std::string& first) {
  control::TextEndScan scan(control::kSaveTextStart);
  EXPECT_EQ(scan.find(first), std::string::npos) << first;
  const size_t at = scan.atPause();
  std::string left = at == std::string::npos ? std::string() : first.substr(at);
  control::dropSeparators(&left);
  return left;
}

// A block that is no command to run as it stands: a text, a command word
// still waiting for what follows it, or one that the client holds after a
// pause (kBareWord) until its line end, a NUL or a second quiet window.
void expectNoCommandRunsAtOnce(const std::string& block, const std::string& trace) {
  using control::MessageEnd;
  const control::Framed f = control::frameCommand(block);
  if (f.end != MessageEnd::kWhole) return;
  EXPECT_EQ(control::recogniseCommand(block.substr(0, f.length)).command, Command::kUnknown) << trace;
}

// Rows named like commands, a pause before the row, right after its command
// word, or at the line end above it, and every segment boundary in the rest:
// the text's scan finds no command in it, and the rest, at a block's start,
// is a text: never one of the commands its row's name begins with.
TEST(ControlCommand, APauseAtTheStartOfARowNamedLikeACommandRunsNoCommand) {
  const char* rows[] = {"RESTART_AT=\"03:00\"", "QUIT_KEY=\"F3\"",      "RETRIES=\"3\"",
                        "QUERYLOG=\"1\"",       "STATUS_URL=\"http://s/\"", "RELOAD_EVERY=\"60\""};
  const char* words[] = {"REST", "QUIT", "RETR", "QUERY", "STAT", "RELOAD"};
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (bool updateFirst : {true, false}) {
      const std::string block = "SAVE_MACID_SETTING " + textWithRow(rows[i], updateFirst);
      const size_t row = block.find(rows[i]);
      const struct {
        const char* name;
        size_t at;
      } pauses[] = {{"before the row", row}, {"after its command word", row + std::strlen(words[i])},
                    {"at the line end above it", row - 1}};
      for (const auto& pause : pauses) {
        const std::string trace = std::string(rows[i]) + (updateFirst ? ", [update] first, " : ", [ftp] first, ") +
                                  "a pause " + pause.name;
        std::string left = leftByThePause(block.substr(0, pause.at));
        // What the pause left is at a block's start: no command at once,
        // whatever segments the rest comes in.
        const std::string rest = block.substr(pause.at);
        for (size_t cut = 0; cut <= rest.size(); ++cut) {
          std::string next = left + rest.substr(0, cut);
          control::dropSeparators(&next);
          if (!next.empty()) expectNoCommandRunsAtOnce(next, trace + ", cut " + std::to_string(cut));
        }
        std::string whole = left + rest;
        control::dropSeparators(&whole);
        EXPECT_EQ(control::recogniseCommand(whole).command, Command::kUnknown) << trace;
        EXPECT_EQ(control::textEnd(whole, control::kUnknownTextStart), std::string::npos) << trace;
      }
    }
  }
}

// A command word held at the end of what came is told by what comes after
// it: a line that is a command by itself makes the held word a message of
// its own; anything else (more of a name, "=", blanks, a line end) is read
// on with it. The end of the stream tells as a NUL would.
TEST(ControlCommand, AHeldCommandWordIsToldByWhatFollowsIt) {
  using control::HeldWord;
  const struct {
    std::string after;
    bool ended;
    HeldWord told;
  } cases[] = {
      {"STAT 2024,5,6,7,8,9,", false, HeldWord::kOwn},  // "QUERY", then a STAT
      {"QUERY\n", false, HeldWord::kOwn},
      {std::string("RETR\0", 5), false, HeldWord::kOwn},
      {"SAVE_MACID_SETTING [network]\n", false, HeldWord::kOwn},
      {"", true, HeldWord::kOwn},  // "REST", then the server closed
      {"QUIT", true, HeldWord::kOwn},
      {"STAT", true, HeldWord::kOwn},
      {std::string(1, '\0'), false, HeldWord::kOwn},
      {"ART_AT=\"03:00\"\n", false, HeldWord::kJoined},  // "REST|ART_AT"
      {"_KEY=\"q\"\n", false, HeldWord::kJoined},
      {"US_X=1", false, HeldWord::kJoined},
      {"STATUS_X=1", false, HeldWord::kJoined},  // "QUERY|STATUS_X": one name
      {"STAT=1", false, HeldWord::kJoined},
      {"STAT = 1", false, HeldWord::kJoined},
      {" 2024,5,6,7,8,9,", false, HeldWord::kJoined},  // a STAT's time
      {"\r\n", false, HeldWord::kJoined},
      {"RES", true, HeldWord::kJoined},
      {"", false, HeldWord::kUntold},
      {"STA", false, HeldWord::kUntold},
      // A command word by itself is the next command: "QUERY", then a retry
      // of it, is never buried in one name with what follows.
      {"QUERY", false, HeldWord::kOwn},
      {"STAT", false, HeldWord::kOwn},
      {"QUIT  ", false, HeldWord::kOwn},
      {"RELOA", false, HeldWord::kOwn},
  };
  for (const auto& c : cases)
    EXPECT_EQ(control::tellHeldWord(c.after, c.ended), c.told) << c.after << (c.ended ? " (ended)" : "");
}

// A row cut by two pauses or more, at any bytes: every piece after the
// first is either read on with what came before it or still untold, never
// a command of its own; so is its line end or NUL when it comes.
TEST(ControlCommand, NoPieceOfARowCutByPausesIsACommandOfItsOwn) {
  const char* rows[] = {"RESTART_AT=\"03:00\"", "QUIT_KEY=\"q\"",     "RETRIES=\"3\"",    "STATUS_X=\"1\"",
                        "REBOOT_AT=\"04:00\"",  "RELOADED=\"1\"",     "QUERYSTAT = \"2\"", "RETRQUIT=1"};
  for (const char* row : rows) {
    const std::string line = std::string(row) + "\n";
    for (size_t cut = 1; cut < line.size(); ++cut) {
      const std::string after = line.substr(cut);
      EXPECT_NE(control::tellHeldWord(after, false), control::HeldWord::kOwn) << row << " cut at " << cut;
      for (size_t second = cut + 1; second <= line.size(); ++second) {
        const std::string piece = line.substr(cut, second - cut);
        // The one limit: a name of two command words run together, cut
        // between them with the second word alone in its piece, reads as a
        // retry ("QUERY|STAT|US=1").
        const bool secondWord = piece == "STAT" || piece == "STAT " || piece == "QUIT";
        EXPECT_EQ(control::tellHeldWord(piece, false) == control::HeldWord::kOwn, secondWord)
            << row << " cut at " << cut << " and " << second;
      }
    }
  }
}

// Where what comes after a text a pause ended stands: a settings text, or
// a text that began as its rest, leaves a line start (a held word) or the
// rest of a cut line; an unknown text of its own leaves nothing; a save
// with no text yet leaves the start of its text. Separators move it on.
TEST(ControlCommand, WhatFollowsATextAPauseEndedStandsInItsReading) {
  using control::AfterText;
  const std::string save = "SAVE_MACID_SETTING ";
  // A settings text refused as unfinished (not over).
  EXPECT_EQ(control::afterPausedText(save + "[network]\n", true, AfterText::kNone, false, false, false),
            AfterText::kLineStart);
  EXPECT_EQ(control::afterPausedText(save + "[network]\nAUTO_", true, AfterText::kNone, false, false, false),
            AfterText::kMidLine);
  EXPECT_EQ(control::afterPausedText(save + "[network]\n", true, AfterText::kNone, false, true, false),
            AfterText::kLineStart);
  // Stored whole and answered, with or without its last line end: the
  // controller's next command runs at once; a word a pause left is held.
  for (const char* text : {"[network]\n[ftp]\nauto_sync=\"0\"", "[network]\n[ftp]\nauto_sync=\"0\"\n"}) {
    EXPECT_EQ(control::afterPausedText(save + text, true, AfterText::kNone, false, false, true), AfterText::kTextStart);
    EXPECT_EQ(control::afterPausedText(save + text, true, AfterText::kNone, false, true, true), AfterText::kLineStart);
  }
  EXPECT_EQ(control::afterPausedText(save, true, AfterText::kNone, false, false, false), AfterText::kTextStart);
  EXPECT_EQ(control::afterPausedText(save, true, AfterText::kNone, false, true, false), AfterText::kLineStart);
  EXPECT_EQ(control::afterPausedText("HELLO there", false, AfterText::kNone, false, false, true), AfterText::kNone);
  EXPECT_EQ(control::afterPausedText("HELLO there\n", false, AfterText::kNone, false, false, true), AfterText::kNone);
  // A text begun as the rest of one a pause cut, or of one that is over.
  EXPECT_EQ(control::afterPausedText("ART_AT=\"3", false, AfterText::kLineStart, false, false, true),
            AfterText::kMidLine);
  EXPECT_EQ(control::afterPausedText("ART_AT=\"3\"\n", false, AfterText::kMidLine, false, false, true),
            AfterText::kLineStart);
  EXPECT_EQ(control::afterPausedText("\nRELOAD_EVERY=\"60\"\n", false, AfterText::kTextStart, false, true, true),
            AfterText::kLineStart);

  EXPECT_EQ(control::afterSeparators("QUIT", AfterText::kMidLine), AfterText::kMidLine);
  EXPECT_EQ(control::afterSeparators("  QUIT", AfterText::kMidLine), AfterText::kMidLine);
  EXPECT_EQ(control::afterSeparators("\nQUIT", AfterText::kMidLine), AfterText::kLineStart);
  EXPECT_EQ(control::afterSeparators(std::string("\n\0QUIT", 6), AfterText::kLineStart), AfterText::kNone);
  EXPECT_EQ(control::afterSeparators("", AfterText::kMidLine), AfterText::kMidLine);
  EXPECT_EQ(control::afterSeparators("REST", AfterText::kLineStart), AfterText::kLineStart);
}

// A block that begins inside a line (the rest of one a pause cut, or an
// unknown text's first line) runs on to that line's end: a command word
// there is no command, one on the next line is.
TEST(ControlCommand, ATextBegunInsideALineIsNoCommandUpToItsLineEnd) {
  const size_t npos = std::string::npos;
  for (const char* block : {"xQUIT\n", "QUIT", "QUIT=1", "_KEY=\"q\"\n", "REST\r"}) {
    control::TextEndScan scan(0, true);
    EXPECT_EQ(scan.find(block), npos) << block;
    EXPECT_EQ(scan.atPause(), npos) << block;
  }
  control::TextEndScan scan(0, true);
  EXPECT_EQ(scan.find("=1\nQUIT\n"), 3u);
}
