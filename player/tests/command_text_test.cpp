// The one-line command texts: the word splitter and the readers of a URL with
// its options and of a word with a numeric option, over one table of texts
// with every out value and every printed line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/core/CommandText.h"

namespace {

// One text with the results expected from all three functions: the word count, the URL reader's
// three values and its output, then the return value, word, digits and output of the word reader.
struct TextCase {
  const char* name;
  // Passes a null pointer in place of the text, which has to give the same results as an empty
  // one.
  bool null;
  std::string text;
  int words;
  // zelMPLAY_parse_url_command
  std::string url, port, filename, urlPrinted;
  // zelMPLAY_parse_word_and_option with "-port"
  int found;
  std::string word, digits, wordPrinted;
};

// 207 characters, well over the 127 that both readers keep of the first word.
const std::string kLongHost = "http://" + std::string(200, 'h');
const std::string kCutHost = kLongHost.substr(0, 127);
const std::string kLongName = std::string(300, 'f');

std::vector<TextCase> cases() {
  return {
      {"null", true, "", 0, "", "", "", "", 0, "", "", ""},
      {"empty", false, "", 0, "", "", "", "", 0, "", "", ""},
      {"over-long URL is cut to 127 characters", false, kLongHost + " -port 8080", 3, kCutHost, "8080", "",
       "got -http_url " + kCutHost + "\ngot  -port 8080\n", 1, kCutHost, "8080",
       "got is " + kCutHost + "\ngot -port is 8080\n"},
      {"port of six digits keeps five", false, "10.0.0.1 -port 123456", 3, "10.0.0.1", "12345", "",
       "got -http_url 10.0.0.1\ngot  -port 12345\n", 1, "10.0.0.1", "12345",
       "got is 10.0.0.1\ngot -port is 12345\n"},
      {"filename ended by a blank", false, "10.0.0.1 -filename a.ts -port 80", 5, "10.0.0.1", "80", "a.ts",
       "got -http_url 10.0.0.1\ngot  -filename a.ts\ngot  -port 80\n", 0, "10.0.0.1", "", "got is 10.0.0.1\n"},
      {"filename ended by a quote", false, "host -filename movie.ts\" -port 554", 5, "host", "554", "movie.ts",
       "got -http_url host\ngot  -filename movie.ts\ngot  -port 554\n", 0, "host", "", "got is host\n"},
      {"filename ended by the end", false, "host -port 80 -filename dir/movie.ts", 5, "host", "80", "dir/movie.ts",
       "got -http_url host\ngot  -port 80\ngot  -filename dir/movie.ts\n", 1, "host", "80",
       "got is host\ngot -port is 80\n"},
      {"over-long filename is cut to 254 characters", false, "host -filename " + kLongName, 3, "host", "",
       kLongName.substr(0, 254), "got -http_url host\ngot  -filename " + kLongName.substr(0, 254) + "\n", 0, "host",
       "", "got is host\n"},
      {"unknown option stops the reading", false, "host -channel 3 -port 80", 5, "host", "", "",
       "got -http_url host\n", 0, "host", "", "got is host\n"},
      {"option without a leading word", false, "-port   42", 2, "", "42", "", "got  -port 42\n", 1, "", "42",
       "got -port is 42\n"},
      {"option without its value", false, "host -port -filename a.ts", 4, "host", "", "a.ts",
       "got -http_url host\ngot  -port \ngot  -filename a.ts\n", 1, "host", "", "got is host\ngot -port is \n"},
  };
}

TEST(CommandText, ReadersGiveEveryOutValueAndLine) {
  for (const TextCase& c : cases()) {
    SCOPED_TRACE(c.name);
    const char* text = c.null ? nullptr : c.text.c_str();

    // Filled beforehand, so a case that expects an empty value fails if the reader leaves its
    // buffer untouched, also for null and empty texts.
    char url[kCommandUrlSize] = "x", port[kCommandPortSize] = "x", filename[kCommandFilenameSize] = "x";
    testing::internal::CaptureStdout();
    zelMPLAY_parse_url_command(text, url, port, filename);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.urlPrinted);
    EXPECT_EQ(url, c.url);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(filename, c.filename);

    char word[kCommandWordSize] = "x", digits[kCommandDigitsSize] = "x";
    testing::internal::CaptureStdout();
    // The return value tells that the option was found, not that it had a number: "host -port
    // -filename a.ts" gives 1 with empty digits.
    EXPECT_EQ(zelMPLAY_parse_word_and_option(text, "-port", word, digits), c.found);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.wordPrinted);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(digits, c.digits);

    // The splitter writes into the text it is given, so it gets a copy and the table's string
    // stays whole.
    std::string line = c.text;
    std::vector<char*> words;
    testing::internal::CaptureStdout();
    EXPECT_EQ(zelMPLAY_split_command_text(c.null ? nullptr : line.data(), words), c.words);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the splitter prints nothing
    EXPECT_EQ(static_cast<int>(words.size()), c.words);
  }
}

// The length says how many characters of the option's name are compared, and the number is
// expected right behind them. With length 2, "-pX 7" matches "-port" on "-p", but the X that
// follows is no digit, so the option is found with an empty number.
TEST(CommandText, OptionNumberMatchesTheGivenLengthOfTheName) {
  struct Row {
    const char* text;
    const char* option;
    int length;
    int found;
    const char* digits;
    const char* printed;
  };
  // A length of 0 finds nothing, and 99 is held to the name's own length. Digits end at the first
  // other character, so "12a3" gives "12", and at most five are kept, so "1234567" gives "12345".
  const Row rows[] = {
      {"-port 8080", "-port", 5, 1, "8080", "got -port is 8080\n"},
      {"-portal 12", "-port", 5, 1, "", "got -port is \n"},  // the name's first characters decide
      {"-pX 7", "-port", 2, 1, "", "got -port is \n"},
      {"port 8080", "port", 4, 0, "", ""},  // no leading "-"
      {"-sound 1234567", "-sound", 6, 1, "12345", "got -sound is 12345\n"},
      {"-sound 12a3", "-sound", 6, 1, "12", "got -sound is 12\n"},
      {"-port 80", "-port", 0, 0, "", ""},
      {"-port 80", "-port", 99, 1, "80", "got -port is 80\n"},  // never read past the name
      {nullptr, "-port", 5, 0, "", ""},
      {"-port 80", nullptr, 5, 0, "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text ? r.text : "(null)");
    // Holds "x" at first, so the rows that return 0 also prove that the digits are emptied.
    char digits[kCommandDigitsSize] = "x";
    testing::internal::CaptureStdout();
    EXPECT_EQ(zelMPLAY_parse_option_number(r.text, r.option, r.length, digits), r.found);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), r.printed);
    EXPECT_STREQ(digits, r.digits);
  }
}

TEST(CommandText, SplitterCutsInPlaceAndKeepsOneEmptyWordAfterTwoBlanks) {
  struct Row {
    const char* text;
    std::vector<std::string> words;
  };
  // Blanks in front of a word are skipped, however many. At the end of the text one blank adds
  // nothing, while two or more add a single empty word; a text of blanks alone gives just that
  // empty word.
  const Row rows[] = {
      {"./tvHostApp_qjnbox -filename a.ts", {"./tvHostApp_qjnbox", "-filename", "a.ts"}},
      {"  a   b", {"a", "b"}},
      {"a b ", {"a", "b"}},
      {"a b  ", {"a", "b", ""}},
      {"   ", {""}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::string line = r.text;
    std::vector<char*> words;
    // An assertion that stops the test, because with a wrong count the loop below could index
    // r.words past its end.
    ASSERT_EQ(zelMPLAY_split_command_text(line.data(), words), static_cast<int>(r.words.size()));
    for (size_t i = 0; i < words.size(); ++i) {
      EXPECT_EQ(words[i], r.words[i]);
      EXPECT_GE(words[i], line.data());  // points into the line itself
      // Equality is allowed because an empty last word may point at the line's terminating null.
      // As the words point into the line, they are valid only as long as it is.
      EXPECT_LE(words[i], line.data() + line.size());
    }
  }
}

}  // namespace
