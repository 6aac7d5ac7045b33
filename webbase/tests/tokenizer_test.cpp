// The markup tokenizers: tokens and the texts between them, the HTML parser's
// two-chunk stream, the raw scans for script/title text and the tag names.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "webbase/markup/HTMLSourStream.h"
#include "webbase/markup/HTMLSource.h"
#include "webbase/markup/TagNames.h"

namespace {

std::string str(const String& s) { return s.isEmpty() ? std::string() : std::string(s.data(), s.length()); }

std::string cut(const std::string& text, long from, long to) {
  const long len = static_cast<long>(text.size());
  if (to > len) to = len;
  if (from < 0 || from >= to) return std::string();
  return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

// Renders what a reader sees: "T:<text>" for each non-empty text and
// "<id>[ /]<name>[<attr>]" for each token.
std::vector<std::string> tokenize(const std::string& text) {
  _HTMLSource src(String(text.data(), 0, static_cast<long>(text.size())), tagName2ID);
  std::vector<std::string> out;
  _TagInfor tag;
  for (int guard = 0; guard < 100; ++guard) {
    tag.m_fClose = 0;
    const int found = src.getNextTag(&tag);
    const std::string before = cut(text, src.m_lTextStart, src.m_lTagStart);
    if (!before.empty()) out.push_back("T:" + before);
    if (!found) return out;
    std::string tok = std::to_string(tag.m_nTagID);
    if (tag.m_fClose) tok += " /";
    if (src.m_lNameLen > 0) {
      const long nameAt = src.m_lTagStart + 1 + (tag.m_fClose ? 1 : 0);
      tok += " " + cut(text, nameAt, nameAt + src.m_lNameLen);
      const std::string attr = cut(text, nameAt + src.m_lNameLen, src.m_lTagEnd);
      if (!attr.empty()) tok += "[" + attr + "]";
    }
    out.push_back(tok);
  }
  ADD_FAILURE() << "no end of text";
  return out;
}

struct TokenCase {
  const char* text;
  std::vector<std::string> expected;
};

class TokenizerCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerCases, GivesTokensAndTextsInOrder) {
  EXPECT_EQ(tokenize(GetParam().text), GetParam().expected) << "text: " << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Markup, TokenizerCases,
    ::testing::Values(
        TokenCase{"abc<b>bold</b> tail", {"T:abc", "29 b", "T:bold", "29 / b", "T: tail"}},
        TokenCase{"", {}},
        // A ">" inside a double-quoted value does not end the tag; single
        // quotes mean nothing.
        TokenCase{"<a href=\"x>y\">z", {"16 a[ href=\"x>y\"]", "T:z"}},
        TokenCase{"<a href='x>y'>z", {"16 a[ href='x]", "T:y'>z"}},
        TokenCase{"<a \"x>y\">", {"16 a[ \"x]", "T:y\">"}},
        TokenCase{"<a b= \"1>2\" c=\"3\">d", {"16 a[ b= \"1>2\" c=\"3\"]", "T:d"}},
        // A backslash takes the next byte, even a quote; a lead byte takes
        // only a trail byte (0x40 or more), so the quote after an accented
        // Latin-1 or UTF-8 letter closes the value.
        TokenCase{"<a t=\"\\\">\">x", {"16 a[ t=\"\\\">\"]", "T:x"}},
        TokenCase{"<a t=\"\xB0\">\">x", {"16 a[ t=\"\xB0\"]", "T:\">x"}},
        TokenCase{"<a t=\"\xB0\\\">\">x", {"16 a[ t=\"\xB0\\\"]", "T:\">x"}},
        TokenCase{"<a t=\"\xC3\xA9\">\">x", {"16 a[ t=\"\xC3\xA9\"]", "T:\">x"}},
        TokenCase{"<a b= >c>", {"16 a[ b= ]", "T:c>"}},
        TokenCase{"<a b=>c", {"16 a[ b=]", "T:c"}},
        TokenCase{"<a b==\"x>y\">", {"16 a[ b==\"x]", "T:y\">"}},
        // A value left open runs to the end, and the tag is still returned.
        TokenCase{"t<a href=\"x>y", {"T:t", "16 a[ href=\"x>y]"}},
        TokenCase{"<a t=\"\xB0", {"16 a[ t=\"\xB0]"}},
        // A "<" that cannot start a token is text.
        TokenCase{"< b>", {"T:< b>"}},
        TokenCase{"<1>", {"T:<1>"}},
        TokenCase{"a<</b>", {"T:a<", "29 / b"}},
        TokenCase{"x<", {"T:x<"}},
        TokenCase{"<br/>", {"-1 br/"}},
        TokenCase{"</>", {"-1 /"}},
        TokenCase{"</ b>", {"-1 /"}},
        TokenCase{"<!DOCTYPE html>", {"-1 !DOCTYPE[ html]"}},
        TokenCase{"<TD\nwidth=1>", {"72 TD[\nwidth=1]"}},
        // Comments.
        TokenCase{"<!-- c -- >x-->y", {"100", "T:y"}},
        TokenCase{"<!---->y", {"100", "T:y"}},
        TokenCase{"<!-->y", {"100", "T:y"}},
        TokenCase{"<!--->y", {"100", "T:y"}},
        TokenCase{"<!-- a > b", {"100", "T: b"}},
        TokenCase{"<!-- \"a > b\" > c", {"100", "T: c"}},
        TokenCase{"<!-- abc", {"100"}},
        // Blocks; one that never closes gives its "<" back as text.
        TokenCase{"<%>%>", {"101"}},
        TokenCase{"<%%>x", {"101", "T:x"}},
        TokenCase{"<?\?>", {"102"}},
        TokenCase{"<?xml version=\"1.0\"?>\n<p>", {"102", "T:\n", "61 p"}},
        TokenCase{"<%x", {"T:<", "-1", "T:%x"}},
        TokenCase{"<?x<b>y", {"T:<", "-1", "T:?x", "29 b", "T:y"}},
        // An unterminated tag at the end is dropped.
        TokenCase{"x<p", {"T:x"}},
        TokenCase{"x<p a=\"1\" b", {"T:x"}}));

TEST(Tokenizer, UnterminatedTagLeavesTheSourceEmpty) {
  _HTMLSource src(String("x<p"), tagName2ID);
  _TagInfor tag;
  EXPECT_EQ(src.getNextTag(&tag), 0);
  EXPECT_TRUE(src.isEmpty());
  EXPECT_EQ(src.getNextTag(&tag), 0);
}

TEST(Tokenizer, ReaderWithItsOwnResolver) {
  auto resolver = [](const char* name, long length) -> int {
    return std::string(name, static_cast<size_t>(length)) == "item" ? 7 : -1;
  };
  _HTMLSource src(String("<item a=1>x</item><ITEM>"), resolver);
  _TagInfor tag;
  std::vector<int> ids;
  while (src.getNextTag(&tag)) ids.push_back(tag.m_nTagID);
  EXPECT_EQ(ids, (std::vector<int>{7, 7, -1}));
}

// --- The parser's stream -----------------------------------------------------

struct StreamToken {
  int result;
  int id;
  std::string text;
  std::string attr;
};

StreamToken next(_HTMLSourStream& stream) {
  _TagInfor tag;
  tag.m_nTagID = 12345;
  const int r = stream.getNextTag(&tag);
  return {r, tag.m_nTagID, str(tag.m_strText), str(tag.m_strAttr)};
}

void expectToken(const StreamToken& got, int result, int id, const std::string& text, const std::string& attr = "") {
  EXPECT_EQ(got.result, result);
  EXPECT_EQ(got.id, id);
  EXPECT_EQ(got.text, text);
  EXPECT_EQ(got.attr, attr);
}

TEST(TokenizerStream, InsertedTextIsReadBeforeTheRestOfThePage) {
  _HTMLSourStream stream;
  stream.add(String("x<p>y<i>z"));
  expectToken(next(stream), 1, TAG_P, "x");
  stream.add(String("<b>w"));
  expectToken(next(stream), 1, TAG_B, "");
  stream.add(String("<u x=1>"));
  EXPECT_EQ(stream.m_lsSource.m_nCount, 2);
  expectToken(next(stream), 1, TAG_U, "w", " x=1");
  expectToken(next(stream), 1, TAG_I, "y");
  expectToken(next(stream), 0, TAG_STREAM_END, "z");
  EXPECT_EQ(stream.m_lsSource.m_nCount, 0);
  // Empty until the next add; the id is then left as it was.
  expectToken(next(stream), 0, 12345, "");
}

// One tag read over a whole page: after the first token its texts move
// within the page without counter changes, and every token reads as with a
// fresh tag.
TEST(TokenizerStream, ReusedTagGivesWhatAFreshTagGives) {
  const std::string text =
      "lead<p class=\"a b\" id=x>one<br><i>two</i><!-- c --><a href='u' title=\"t\">three</a><b>tail";
  const String page(text.data(), 0, static_cast<long>(text.size()));
  {
    _HTMLSourStream reused;
    reused.add(page);
    _TagInfor tag;
    ASSERT_EQ(reused.getNextTag(&tag), 1);
    const int count = page.getRep()->m_lCount.load();
    while (reused.getNextTag(&tag)) EXPECT_EQ(page.getRep()->m_lCount.load(), count);
  }
  _HTMLSourStream reused, fresh;
  reused.add(page);
  fresh.add(page);
  _TagInfor tag;
  int tokens = 0;
  for (;;) {
    _TagInfor own;
    tag.m_fClose = 0;  // comments leave it as it was
    const int a = reused.getNextTag(&tag);
    const int b = fresh.getNextTag(&own);
    ASSERT_EQ(a, b);
    EXPECT_EQ(tag.m_nTagID, own.m_nTagID) << tokens;
    EXPECT_EQ(tag.m_fClose, own.m_fClose) << tokens;
    EXPECT_EQ(str(tag.m_strText), str(own.m_strText)) << tokens;
    EXPECT_EQ(str(tag.m_strAttr), str(own.m_strAttr)) << tokens;
    if (!a) break;
    ++tokens;
  }
  EXPECT_EQ(tokens, 8);
  EXPECT_EQ(str(tag.m_strText), "tail");
}

// Where a tag ends, checked byte by byte against the rule over many made-up
// tags: the first ">" that is not inside a double-quoted value (a quote
// counts only right after "=" and its blanks; inside, a backslash takes the
// next byte along, and so does a byte of 0x80 or more when that next byte is
// 0x40 or more, a double-byte character's trail); a value left open runs to the
// end; no ">" at all drops the tag. Lengths vary so that every byte falls on
// every place of a scanned word.
long tagEndByTheRule(const std::string& s) {
  const long len = static_cast<long>(s.size());
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  long j = 1;
  for (;;) {
    while (j < len && s[j] != '=' && s[j] != '>') ++j;
    if (j >= len) return -1;
    if (s[j] == '>') return j;
    ++j;
    while (j < len && blank(s[j])) ++j;
    if (j >= len) return -1;
    if (s[j] == '>') return j;
    if (s[j] != '"') {
      ++j;
      continue;
    }
    ++j;
    while (j < len && s[j] != '"') {
      const unsigned char c = static_cast<unsigned char>(s[j]);
      const bool trail = j + 1 < len && static_cast<unsigned char>(s[j + 1]) >= 0x40;
      j += (c == '\\' || (c >= 0x80 && trail)) ? 2 : 1;
    }
    if (j >= len) return len;
    ++j;
  }
}

TEST(Tokenizer, TagEndsFollowTheRuleWhereverTheBytesFall) {
  const char alphabet[] = {'a', 'b', '=', '"', '\\', '>', ' ', '\'', '<', '\x81', '\xFF', '\n'};
  std::mt19937 random(31);
  int dropped = 0, open = 0, ended = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string s = "<a";
    const int length = static_cast<int>(random() % 40);
    for (int k = 0; k < length; ++k) s += alphabet[random() % sizeof alphabet];
    const long want = tagEndByTheRule(s);
    _HTMLSource src(String(s.data(), 0, static_cast<long>(s.size())), tagName2ID);
    _TagInfor tag;
    const int found = src.getNextTag(&tag);
    if (want < 0) {
      EXPECT_EQ(found, 0) << s;
      ++dropped;
    } else {
      ASSERT_EQ(found, 1) << s;
      EXPECT_EQ(src.m_lTagEnd, want) << s;
      ++(want == static_cast<long>(s.size()) ? open : ended);
    }
  }
  EXPECT_GT(dropped, 100);
  EXPECT_GT(open, 100);
  EXPECT_GT(ended, 1000);
}

// A tag's name and id, checked against the rule over many made-up tags: the
// name runs from after "<" (or "</") to the first blank or the tag's end; a
// blank first gives no name. Control bytes, NUL and "=" are name bytes.
// Lengths vary so that every byte falls on every place of a scanned block.
TEST(Tokenizer, TagNamesFollowTheRuleWhereverTheBytesFall) {
  const char alphabet[] = {'a', 'b', 'r', 't', 'd', 'B', '1', '=', '"', '>', ' ', '\t', '\r', '\n',
                           '\0', '\x01', '\x1F', '!', '/', '\x81'};
  const char* const starts[] = {"<", "</", "<b", "</t", "<!"};
  std::mt19937 random(47);
  int named = 0, unnamed = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string s = starts[random() % 5];
    const int length = static_cast<int>(random() % 40);
    for (int k = 0; k < length; ++k) s += alphabet[random() % sizeof alphabet];
    if (s.size() < 2 || s.compare(0, 4, "<!--") == 0) continue;
    const bool close = s[1] == '/';
    const long nameAt = close ? 2 : 1;
    if (!close && !isalpha(static_cast<unsigned char>(s[1])) && s[1] != '!') continue;  // no token
    const long gt = tagEndByTheRule(s);
    _HTMLSource src(String(s.data(), 0, static_cast<long>(s.size())), tagName2ID);
    _TagInfor tag;
    const int found = src.getNextTag(&tag);
    ASSERT_EQ(found, gt < 0 ? 0 : 1) << s;
    if (!found) continue;
    long end = nameAt;
    while (end < gt && s[end] != ' ' && s[end] != '\t' && s[end] != '\r' && s[end] != '\n') ++end;
    EXPECT_EQ(tag.m_fClose, close ? 1 : 0) << s;
    EXPECT_EQ(src.m_lNameLen, end - nameAt) << s;
    const int id = end > nameAt ? tagName2ID(s.data() + nameAt, end - nameAt) : -1;
    EXPECT_EQ(tag.m_nTagID, id) << s;
    ++(end > nameAt ? named : unnamed);
  }
  EXPECT_GT(named, 5000);
  EXPECT_GT(unnamed, 100);
}

// The same rules for a tag read right after another one, over a run of text
// and with more text behind it: the tag's place, end, name, flag and id,
// whatever the resolver, wherever the bytes fall against the scanned blocks
// and the text's end.
TEST(Tokenizer, TagsAfterATagFollowTheRuleWhereverTheBytesFall) {
  const char alphabet[] = {'a', 'b', 'r', 't', 'd', 'B', '1', '=', '"', '\\', '>', '<', ' ', '\t', '\r', '\n',
                           '\0', '\x01', '\x1F', '!', '/', '\x81'};
  const char* const starts[] = {"<", "</", "<b", "</t", "<span"};
  const char* const texts[] = {"", "x", "< ", "<1", "text that runs on"};
  auto ownResolver = [](const char* name, long length) -> int { return static_cast<int>(length) * 1000 + name[0]; };
  const TagName2IDFunc resolvers[] = {tagName2ID, ownResolver, nullptr};
  std::mt19937 random(53);
  int tags = 0, named = 0, dropped = 0;
  for (int n = 0; n < 30000; ++n) {
    std::string tagText = starts[random() % 5];
    for (int k = static_cast<int>(random() % 24); k > 0; --k) tagText += alphabet[random() % sizeof alphabet];
    const bool close = tagText[1] == '/';
    if (!close && !isalpha(static_cast<unsigned char>(tagText[1]))) continue;  // no token
    std::string s = "<p>";
    for (int k = static_cast<int>(random() % 3); k > 0; --k) s += texts[random() % 5];
    const long at = static_cast<long>(s.size());
    s += tagText + std::string(random() % 24, 'w');
    const TagName2IDFunc resolver = resolvers[random() % 3];
    const long gt = tagEndByTheRule(s.substr(static_cast<size_t>(at)));
    _HTMLSource src(String(s.data(), 0, static_cast<long>(s.size())), resolver);
    _TagInfor tag;
    ASSERT_EQ(src.getNextTag(&tag), 1);
    tag.m_nTagID = 12345;
    const int found = src.getNextTag(&tag);
    ASSERT_EQ(found, gt < 0 ? 0 : 1) << s;
    if (!found) {
      ++dropped;
      continue;
    }
    const long nameAt = at + (close ? 2 : 1);
    long end = nameAt;
    while (end < at + gt && s[end] != ' ' && s[end] != '\t' && s[end] != '\r' && s[end] != '\n') ++end;
    EXPECT_EQ(src.m_lTextStart, 3) << s;
    EXPECT_EQ(src.m_lTagStart, at) << s;
    EXPECT_EQ(src.m_lTagEnd, at + gt) << s;
    EXPECT_EQ(tag.m_fClose, close ? 1 : 0) << s;
    EXPECT_EQ(src.m_lNameLen, end - nameAt) << s;
    const int id = end > nameAt && resolver ? resolver(s.data() + nameAt, end - nameAt) : -1;
    EXPECT_EQ(tag.m_nTagID, id) << s;
    ++tags;
    named += end > nameAt ? 1 : 0;
  }
  EXPECT_GT(tags, 8000);
  EXPECT_GT(named, 7000);
  EXPECT_GT(dropped, 1000);
}

TEST(TokenizerStream, TrailingInsertedTextJoinsTheFollowingPageText) {
  _HTMLSourStream stream;
  stream.add(String("a<p>b<i>c"));
  next(stream);
  stream.add(String("X"));
  expectToken(next(stream), 1, TAG_I, "Xb");
  // The used-up inserted chunk stays: new text goes into it, read first.
  EXPECT_EQ(stream.m_lsSource.m_nCount, 2);
  stream.add(String("<br>"));
  expectToken(next(stream), 1, TAG_BR, "");
  expectToken(next(stream), 0, TAG_STREAM_END, "c");
}

TEST(TokenizerStream, TextAddedToAUsedUpInsertedChunkKeepsEveryByte) {
  _HTMLSourStream stream;
  stream.add(String("a<p>b<u>c"));
  expectToken(next(stream), 1, TAG_P, "a");
  stream.add(String("<i>"));
  expectToken(next(stream), 1, TAG_I, "");
  expectToken(next(stream), 1, TAG_U, "b");  // the inserted chunk is used up
  stream.add(String(">q"));
  stream.add(String("<br>"));
  expectToken(next(stream), 1, TAG_BR, ">q");
  // A "<" given back as text resumes at the byte after it.
  stream.add(String("<%x"));
  expectToken(next(stream), 1, -1, "<");
  stream.add(String("%><b>"));
  expectToken(next(stream), 1, TAG_B, "%x%>");
  expectToken(next(stream), 0, TAG_STREAM_END, "c");
}

// Many small writes, read as they come or all at once: every byte arrives
// once and in order, and texts handed out earlier stay intact.
TEST(TokenizerStream, ManyWritesArriveWholeAndInOrder) {
  const int writes = 3000;
  std::string page = "<p>";
  for (int i = 0; i < writes; ++i) page += "<u>";
  page += "P";
  for (const int readEvery : {1, 7, writes}) {
    _HTMLSourStream stream;
    stream.add(String(page.data(), 0, static_cast<long>(page.size())));
    expectToken(next(stream), 1, TAG_P, "");
    std::vector<String> texts;  // kept: views of chunks since dropped
    std::string expected;
    int inserted = 0, fromPage = 0;
    auto read = [&]() {
      _TagInfor tag;
      const int r = stream.getNextTag(&tag);
      texts.push_back(tag.m_strText);
      if (r) ++(tag.m_nTagID == TAG_I ? inserted : fromPage);
      return r;
    };
    for (int i = 0; i < writes; ++i) {
      const std::string piece = "<i>" + std::to_string(i) + (i % 2 ? ">" : "");
      expected += piece.substr(3);
      stream.add(String(piece.c_str()));
      if (i % readEvery == 0) read();
    }
    while (read()) {
    }
    expected += "P";
    std::string got;
    for (const String& t : texts) got += str(t);
    EXPECT_EQ(got, expected) << "read every " << readEvery;
    EXPECT_EQ(inserted, writes) << "read every " << readEvery;
    EXPECT_EQ(fromPage, writes) << "read every " << readEvery;
    EXPECT_EQ(stream.m_lsSource.m_nCount, 0);
  }
}

// Script writes read as they come, all at the end, or with the reader
// falling further behind each write: every byte arrives once and in order,
// and the bytes the stream copies stay a small multiple of the bytes written
// (a stream that copied its unread backlog on every read would copy about
// writes squared / 2 times a write's size in the lagging patterns).
TEST(TokenizerStream, AppendsCostTheirOwnBytesWhateverTheReadPattern) {
  struct Pattern {
    const char* name;
    int tokensPerWrite;  // each write is "<b>" + its number, once or twice
    int writesPerRead;   // 0: no reads until every write is in
  } patterns[] = {
      {"no reads until the end", 1, 0},
      {"one read per write", 1, 1},
      {"one read per write of two tokens: the reader lags", 2, 1},
      {"the parser reads once every three writes", 1, 3},
  };
  const int writes = 20000;
  for (const auto& pat : patterns) {
    _HTMLSourStream stream;
    stream.add(String("<p><u>P"));
    ASSERT_EQ(next(stream).id, TAG_P);
    std::string expected, got;
    size_t written = 0;
    int inserted = 0;
    auto read = [&]() {
      _TagInfor tag;
      const int r = stream.getNextTag(&tag);
      got += str(tag.m_strText);
      if (r && tag.m_nTagID == TAG_B) ++inserted;
      return r;
    };
    for (int i = 0; i < writes; ++i) {
      std::string piece;
      for (int t = 0; t < pat.tokensPerWrite; ++t) piece += "<b>" + std::to_string(i) + (t ? "y" : "x");
      for (int t = 0; t < pat.tokensPerWrite; ++t) expected += std::to_string(i) + (t ? "y" : "x");
      written += piece.size();
      stream.add(String(piece.data(), 0, static_cast<long>(piece.size())));
      if (pat.writesPerRead && i % pat.writesPerRead == 0) read();
    }
    while (read()) {
    }
    expected += "P";
    EXPECT_TRUE(got == expected) << pat.name;
    EXPECT_EQ(inserted, writes * pat.tokensPerWrite) << pat.name;
    EXPECT_LE(stream.bytesCopied(), 8 * written) << pat.name;
  }
}

TEST(TokenizerStream, ClosingTagAttributeTextSkipsTheSlash) {
  _HTMLSourStream stream;
  stream.add(String("</td x>"));
  expectToken(next(stream), 1, TAG_TD, "", " x");
}

// --- Raw scans ---------------------------------------------------------------

struct RawCase {
  const char* page;  // starts with the tag that opens the raw text
  bool script;
  int found;
  const char* raw;
  const char* after;  // text before the next token (or the end)
};

void PrintTo(const RawCase& c, std::ostream* os) { *os << c.page; }

class RawScanCases : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawScanCases, HandsOutTheRawText) {
  const RawCase& c = GetParam();
  _HTMLSourStream stream;
  stream.add(String(c.page));
  ASSERT_EQ(next(stream).result, 1);
  String raw;
  const bool style = std::string(c.page).rfind("<style", 0) == 0;
  const int found = !c.script ? stream.getNextUntilSkipMask("/TITLE", 6, raw)
                    : style   ? stream.getScriptUntil("/STYLE", 6, raw)
                              : stream.getScriptUntil("/SCRIPT", 7, raw);
  EXPECT_EQ(found, c.found) << c.page;
  EXPECT_EQ(str(raw), c.raw) << c.page;
  EXPECT_EQ(next(stream).text, c.after) << c.page;
}

INSTANTIATE_TEST_SUITE_P(
    Script, RawScanCases,
    ::testing::Values(
        // The first end tag ends the text, whatever quotes or comments come
        // before it.
        RawCase{"<script><!-- a</script>b --></script>after", true, 1, "<!-- a", "b -->"},
        RawCase{"<script>/* don't */ x=1</script><p>rest", true, 1, "/* don't */ x=1", ""},
        RawCase{"<style>/* don't */ p{}</style><p>rest", true, 1, "/* don't */ p{}", ""},
        RawCase{"<style>a{content:\"</style>\"}</style>z", true, 1, "a{content:\"", "\"}"},
        RawCase{"<style>/* it's */</script></STYLE>z", true, 1, "/* it's */</script>", "z"},
        RawCase{"<script><!-- x --></script>z", true, 1, "<!-- x ", "z"},
        RawCase{"<script><!-->x</script>z", true, 1, "<!-->x", "z"},
        RawCase{"<script>x</SCRIPT >y", true, 1, "x", "y"},
        RawCase{"<script>x</script\n type>y", true, 1, "x", "y"},
        RawCase{"<script>x</scriptx>y", true, 0, "x</scriptx>y", ""},
        RawCase{"<script>x</script", true, 0, "x</script", ""},
        RawCase{"<script>a=\"</script>\";</script>z", true, 1, "a=\"", "\";"},
        RawCase{"<script>a='</script>';</script>z", true, 1, "a='", "';"},
        RawCase{"<script>a='\\'</script>';</script>z", true, 1, "a='\\'", "';"},
        RawCase{"<script>s=\"open</script>", true, 1, "s=\"open", ""},
        RawCase{"<script>// x </script>z", true, 1, "// x ", "z"},
        RawCase{"<script>// it's\nq=1</script>z", true, 1, "// it's\nq=1", "z"},
        RawCase{"<script>a\n--> b</script>z", true, 1, "a\n", "z"},
        RawCase{"<script><!-- a\nb</script>z", true, 1, "<!-- a\nb", "z"}));

INSTANTIATE_TEST_SUITE_P(
    Title, RawScanCases,
    ::testing::Values(
        RawCase{"<title>a<!-- </title> -->b</title>c", false, 1, "a<!-- </title> -->b", "c"},
        RawCase{"<title>a<b>c</TITLE >d", false, 1, "a<b>c", "d"},
        RawCase{"<title>\"</title>\"", false, 1, "\"", "\""},
        RawCase{"<title>a<!-- x</title>", false, 0, "a<!-- x</title>", ""},
        RawCase{"<title>a</title", false, 0, "a</title", ""}));

TEST(RawScan, RunsOverBothChunks) {
  _HTMLSourStream stream;
  stream.add(String("<p>rest</title>tail"));
  next(stream);
  stream.add(String("<title>ins"));
  next(stream);  // the title tag, from the inserted chunk
  String raw;
  EXPECT_EQ(stream.getNextUntilSkipMask("/title", 6, raw), 1);
  EXPECT_EQ(str(raw), "insrest");
  expectToken(next(stream), 0, TAG_STREAM_END, "tail");
}

// Script text that a write splits right after its start tag reads as it
// does when it comes whole, also when it opens with "-->".
TEST(RawScan, ScriptTextSplitByAWriteReadsAsWhole) {
  for (const char* rest : {"-->x</script>after", "x-->y</script>after", "x</script>after"}) {
    _HTMLSourStream whole;
    whole.add(String((std::string("<script>") + rest).c_str()));
    ASSERT_EQ(next(whole).id, TAG_SCRIPT);
    String wholeRaw;
    const int wholeFound = whole.getScriptUntil("/SCRIPT", 7, wholeRaw);

    _HTMLSourStream split;
    split.add(String("<p>"));
    next(split);
    split.add(String("<script>"));
    ASSERT_EQ(next(split).id, TAG_SCRIPT) << rest;
    split.add(String(rest));
    String splitRaw;
    EXPECT_EQ(split.getScriptUntil("/SCRIPT", 7, splitRaw), wholeFound) << rest;
    EXPECT_EQ(str(splitRaw), str(wholeRaw)) << rest;
    EXPECT_EQ(next(split).text, next(whole).text) << rest;
  }
}

// --- Tag names ---------------------------------------------------------------

TEST(TagNames, ResolveByTable) {
  EXPECT_EQ(initPaser(), 83);
  struct {
    const char* name;
    int id;
  } cases[] = {{"td", 72},     {"TD", 72},   {"menu", 52},  {"DIR", 52},       {"ul", 52},    {"html", -1},
               {"h1", 46},     {"a", 16},    {"ADDRESS", 68}, {"blockquote", 65}, {"marquee", 24}, {"video", 27},
               {"tbody", -1},  {"label", -1}, {"button", -1}, {"optgroup", -1},  {"tdx", -1},   {"t", -1},
               {"1", -1},      {"!doctype", -1}, {"br/", -1},  {"", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(tagName2ID(c.name, static_cast<long>(std::string(c.name).size())), c.id) << c.name;
  // Only `length` bytes are read.
  EXPECT_EQ(tagName2ID("tdxyz", 2), 72);
}

TEST(TagNames, EveryRowResolvesToItsId) {
  // Each id's name, looked up in lower case, gives the id back.
  int rows = 0;
  for (int id = 0; id < 100; ++id) {
    const std::string name = tagID2Name(id);
    if (name == "TAG_NODEFINE") continue;
    ++rows;
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(tolower(c));
    EXPECT_EQ(tagName2ID(lower.c_str(), static_cast<long>(lower.size())), (id == 55 || id == 56) ? 52 : id) << name;
  }
  EXPECT_EQ(rows, 83);
  EXPECT_STREQ(tagID2Name(100), "<!-- ..->");
  EXPECT_STREQ(tagID2Name(101), "<% ..%>");
  EXPECT_STREQ(tagID2Name(102), "<? ..?>");
  EXPECT_STREQ(tagID2Name(-1), "TAG_UNKNOW");
  EXPECT_STREQ(tagID2Name(3), "TAG_NODEFINE");
}

// Names one byte away from a row's (any byte in any place, one byte more or
// less) resolve as a comparison with the table says: the row whose name is
// the same once ASCII letters are upper-cased, else -1. Only ASCII letters
// fold: a byte of 0x80 or more, "@" or "[" never stands for a letter.
TEST(TagNames, NamesNextToARowResolveByTheTable) {
  std::map<std::string, int> rows;
  for (int id = 0; id < 100; ++id) {
    const std::string name = tagID2Name(id);
    if (name != "TAG_NODEFINE") rows[name] = (id == 55 || id == 56) ? 52 : id;
  }
  ASSERT_EQ(rows.size(), 83u);
  auto byTable = [&rows](const std::string& name) {
    std::string folded = name;
    for (char& c : folded)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    const auto it = rows.find(folded);
    return it == rows.end() ? -1 : it->second;
  };
  auto check = [&byTable](const std::string& name) {
    // A copy of exactly the name's bytes, so a read past them is caught.
    const std::vector<char> bytes(name.begin(), name.end());
    EXPECT_EQ(tagName2ID(bytes.data(), static_cast<long>(bytes.size())), byTable(name)) << name;
    // The same name as the tokenizer meets it, after a tag and with text
    // behind it, when it is a whole tag name.
    if (name.empty() || !isalpha(static_cast<unsigned char>(name[0]))) return;
    for (char c : name)
      if (static_cast<unsigned char>(c) <= ' ' || c == '=' || c == '>') return;
    const std::string page = "<p><" + name + ">" + std::string(20, ' ');
    _HTMLSource src(String(page.data(), 0, static_cast<long>(page.size())), tagName2ID);
    _TagInfor tag;
    src.getNextTag(&tag);
    ASSERT_EQ(src.getNextTag(&tag), 1) << name;
    EXPECT_EQ(src.m_lNameLen, static_cast<long>(name.size())) << name;
    EXPECT_EQ(tag.m_nTagID, byTable(name)) << name;
  };
  int matches = 0;
  for (const auto& [row, id] : rows) {
    for (size_t k = 0; k <= row.size(); ++k) {
      for (int b = 0; b < 256; ++b) {
        std::string changed = row, longer = row;
        if (k < row.size()) changed[k] = static_cast<char>(b);
        longer.insert(k, 1, static_cast<char>(b));
        check(changed);
        check(longer);
        matches += byTable(changed) >= 0 ? 1 : 0;
      }
      if (k < row.size()) check(std::string(row).erase(k, 1));
    }
  }
  EXPECT_GT(matches, 83 * 2);  // each row in both cases at least
}

}  // namespace
