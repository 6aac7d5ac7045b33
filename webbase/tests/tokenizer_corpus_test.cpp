// The tokenizers over every HTML page of Debian's Python documentation: no
// fault (the suite runs under AddressSanitizer), and the texts and tokens
// cover each page in order, except where an unterminated tag at the end is
// dropped or an unclosed "<%"/"<?" gives its "<" back as text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PythonDocPages.h"
#include "webbase/markup/HTMLAttr.h"
#include "webbase/markup/HTMLSourStream.h"
#include "webbase/markup/HTMLSource.h"
#include "webbase/markup/TagNames.h"

namespace {

String readFile(const std::string& path) {
  const std::string bytes = pythondoc::readPage(path);
  if (bytes.empty()) return String();
  return String(bytes.data(), 0, static_cast<long>(bytes.size()));
}

struct Page {
  std::string path;
  String text;
};

// Loaded once for both passes.
class TokenizerCorpus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pages_ = new std::vector<Page>();
    for (const std::string& path : pythondoc::pagePaths()) pages_->push_back({path, readFile(path)});
  }
  static void TearDownTestSuite() {
    delete pages_;
    pages_ = nullptr;
  }
  void SetUp() override {
    // The test command installs python3.11-doc; without its pages the corpus
    // check would pass having read nothing.
    ASSERT_FALSE(pages_->empty()) << "python3.11-doc is not installed";
  }
  static std::vector<Page>* pages_;
};

std::vector<Page>* TokenizerCorpus::pages_ = nullptr;

// Walks an attribute text the way element readers do.
void readAttributes(const String& attr) {
  long pos = 0, end = 0;
  while (_HTMLAttr::getLToken(pos, end, attr)) {
    long at = end, number = 0;
    String value;
    _HTMLAttr::parseString(at, attr, value);
    at = end;
    _HTMLAttr::parsePercentage(at, attr, number);
    pos = end + 1;
  }
}

// Tokenises one page with _HTMLSource and checks that the spans meet end to
// end. Returns the token ids; `problem` gets the first fault found.
std::vector<int> coverPage(const String& page, std::string& problem) {
  std::vector<int> ids;
  _HTMLSource src(page, tagName2ID);
  const char* s = page.data();
  const long len = page.length();
  long cursor = 0;
  _TagInfor tag;
  auto fail = [&](const char* what) {
    problem = std::string(what) + " at byte " + std::to_string(cursor);
    return ids;
  };
  for (;;) {
    tag.m_fClose = 0;
    const int found = src.getNextTag(&tag);
    if (src.m_lTextStart < src.m_lTagStart) {
      if (src.m_lTextStart != cursor) return fail("text does not start where the last token ended");
      cursor = src.m_lTagStart;
    }
    if (!found) {
      if (cursor < len && s[cursor] != '<') return fail("text left over that is no dropped tag");
      if (!src.isEmpty()) return fail("not empty at the end");
      return ids;
    }
    if (src.m_lTagStart != cursor) return fail("token does not start where the text ended");
    ids.push_back(tag.m_nTagID);
    if (src.m_lTagStart == src.m_lTagEnd) {
      // An unclosed "<%" or "<?": its "<" was handed back as text.
      if (s[cursor - 1] != '<') return fail("a given-back token that is no \"<\"");
      continue;
    }
    if (s[cursor] != '<') return fail("token without \"<\"");
    if (src.m_lNameLen > 0) {
      const long nameAt = src.m_lTagStart + 1 + (tag.m_fClose ? 1 : 0);
      if (tag.m_nTagID != tagName2ID(s + nameAt, src.m_lNameLen)) return fail("id is not the name's");
      const long attrAt = nameAt + src.m_lNameLen;
      if (attrAt < src.m_lTagEnd) readAttributes(page.subString(attrAt, src.m_lTagEnd));
    }
    if (src.m_lTagEnd >= len) {
      // A comment or quoted value that runs to the end of the page.
      if (src.getNextTag(&tag) != 0) return fail("token after the end");
      return ids;
    }
    if (s[src.m_lTagEnd] != '>') return fail("token without \">\"");
    cursor = src.m_lTagEnd + 1;
  }
}

TEST_F(TokenizerCorpus, CoversEveryPythonDocPage) {
  long tokens = 0;
  for (const Page& p : *pages_) {
    const std::string& path = p.path;
    const String& page = p.text;
    std::string problem;
    const std::vector<int> ids = coverPage(page, problem);
    ASSERT_EQ(problem, "") << path;
    tokens += static_cast<long>(ids.size());
  }
  EXPECT_GT(tokens, 100000);
}

// The parser's stream with the raw scans a parser runs at SCRIPT, STYLE and
// TITLE.
TEST_F(TokenizerCorpus, StreamFindsEveryScriptStyleAndTitleEnd) {
  long scripts = 0;
  for (const Page& p : *pages_) {
    const std::string& path = p.path;
    _HTMLSourStream stream;
    stream.add(p.text);
    _TagInfor tag;
    while (stream.getNextTag(&tag)) {
      if (tag.m_fClose) continue;
      String raw;
      if (tag.m_nTagID == TAG_SCRIPT) {
        ++scripts;
        EXPECT_EQ(stream.getScriptUntil("/SCRIPT", 7, raw), 1) << path;
      } else if (tag.m_nTagID == TAG_STYLE) {
        EXPECT_EQ(stream.getScriptUntil("/STYLE", 6, raw), 1) << path;
      } else if (tag.m_nTagID == TAG_TITLE) {
        EXPECT_EQ(stream.getNextUntilSkipMask("/TITLE", 6, raw), 1) << path;
        EXPECT_EQ(raw.indexOf('<'), -1) << path;
      }
    }
    EXPECT_EQ(tag.m_nTagID, TAG_STREAM_END) << path;
    EXPECT_EQ(stream.m_lsSource.m_nCount, 0) << path;
    if (HasFailure()) break;
  }
  EXPECT_GT(scripts, 0);
}

}  // namespace
