// What "QUERY" sends for a settings file, and which texts a save accepts.
#include <gtest/gtest.h>

#include <string>

#include "signage/control/SettingsText.h"

namespace {

using namespace std::string_literals;

TEST(SettingsText, QueryAnswerAlwaysEndsWithCrLf) {
  const struct {
    std::string file;
    std::string answer;
  } cases[] = {
      {"[network]\r\nnetmode=\"3\"\r\n", "[network]\r\nnetmode=\"3\"\r\n"},  // already ended
      {"[network]\nnetmode=\"3\"\n", "[network]\nnetmode=\"3\"\n\r\n"},    // after a final "\n" too
      {"[network]\nnetmode=\"3\"", "[network]\nnetmode=\"3\"\r\n"},
      {"x\r", "x\r\r\n"},
      {"\n", "\n\r\n"},
      {"", "\r\n"},
      {"[network]\0hidden\r\n"s, "[network]\r\n"},  // sent up to its first NUL
  };
  for (const auto& c : cases) EXPECT_EQ(control::queryAnswer(c.file), c.answer) << c.file;
}

TEST(SettingsText, OnlyANetworkSectionFirstMayBeSaved) {
  EXPECT_TRUE(control::isSavableSettingsText("[network]"));
  EXPECT_TRUE(control::isSavableSettingsText("[network]\nnetmode=\"3\"\n[group]\n"));
  EXPECT_FALSE(control::isSavableSettingsText("[video]\nresolution=\"1280x720\"\n"));
  EXPECT_FALSE(control::isSavableSettingsText(" [network]"));
  EXPECT_FALSE(control::isSavableSettingsText("[networ"));
  EXPECT_FALSE(control::isSavableSettingsText("[NETWORK]"));
  EXPECT_FALSE(control::isSavableSettingsText(""));
}

// Without a settings file every whole line may end a "[network]" text;
// only the start of "[network]" waits to grow into one.
TEST(SettingsText, APauseMayEndAnyTextButTheStartOfASavableOne) {
  const struct {
    std::string text;
    bool mayEnd;
  } cases[] = {
      {"", false},
      {"[netw", false},
      {"[network", false},
      {"[network]\nnetmode=\"3\"\n", true},
      {"[network]\nnetmode=\"3", false},
      {"[video]\nresolution=\"1280x720\"\n", true},
      {"[vid", true},
      {"hello", true},
  };
  for (const auto& c : cases) EXPECT_EQ(control::settingsTextMayEndHere(c.text), c.mayEnd) << c.text;
}

}  // namespace
