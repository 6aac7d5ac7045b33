// Pages in the character sets a box meets, read as the HTML parser reads
// them: each tag's attributes as its element walks them, the texts between,
// and script and style text. A quoted value that ends in an accented letter
// must close at its quote, and a double-byte character keeps its trail byte
// whatever that byte is.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "webbase/markup/HTMLAttr.h"
#include "webbase/markup/HTMLSourStream.h"
#include "webbase/markup/TagNames.h"

namespace {

std::string str(const String& s) { return s.isEmpty() ? std::string() : std::string(s.data(), s.length()); }

// "T:<text>" for each text, "<id>" plus " name=value" for each attribute of
// each tag, "S:<raw>" for the text of a script or style.
std::vector<std::string> readPage(const std::string& bytes) {
  _HTMLSourStream stream;
  stream.add(String(bytes.data(), 0, static_cast<long>(bytes.size())));
  std::vector<std::string> out;
  _TagInfor tag;
  for (int guard = 0; guard < 200; ++guard) {
    const int found = stream.getNextTag(&tag);
    if (!str(tag.m_strText).empty()) out.push_back("T:" + str(tag.m_strText));
    if (!found) return out;
    std::string token = std::to_string(tag.m_nTagID);
    const String& attr = tag.m_strAttr;
    long pos = 0, end = 0;
    while (_HTMLAttr::getLToken(pos, end, attr)) {
      const std::string name(attr.data() + pos, static_cast<size_t>(end - pos));
      String value;
      _HTMLAttr::parseString(end, attr, value);
      token += " " + name + "=" + str(value);
      pos = end + 1;
    }
    out.push_back(token);
    if (!tag.m_fClose && (tag.m_nTagID == TAG_SCRIPT || tag.m_nTagID == TAG_STYLE)) {
      String raw;
      const bool script = tag.m_nTagID == TAG_SCRIPT;
      stream.getScriptUntil(script ? "/SCRIPT" : "/STYLE", script ? 7 : 6, raw);
      out.push_back("S:" + str(raw));
    }
  }
  ADD_FAILURE() << "no end of page";
  return out;
}

struct CharsetPage {
  const char* charset;
  const char* page;
  std::vector<std::string> read;
};

void PrintTo(const CharsetPage& c, std::ostream* out) { *out << c.charset << " page"; }

class CharsetPages : public ::testing::TestWithParam<CharsetPage> {};

// Each page is read as it stands and behind text runs of every length up to
// a block and more, so its tags fall on every place of the sixteen-byte
// scans.
TEST_P(CharsetPages, ValuesCloseAtTheirQuoteAndTheRestOfThePageStays) {
  const CharsetPage& c = GetParam();
  for (int shift = 0; shift <= 17; ++shift) {
    const std::string lead(static_cast<size_t>(shift), 'x');
    std::vector<std::string> want = c.read;
    if (shift > 0) {
      if (!want.empty() && want[0].compare(0, 2, "T:") == 0)
        want[0].insert(2, lead);
      else
        want.insert(want.begin(), "T:" + lead);
    }
    EXPECT_EQ(readPage(lead + c.page), want) << c.charset << " page behind " << shift << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Markup, CharsetPages,
    ::testing::Values(
        // Latin-1: a title or alt that ends in an accented letter.
        CharsetPage{"latin1",
                    "<a href=m.htm title=\"Men\xFC\">menu</a> and more text.<img src=c.png alt=\"Caf\xE9\"><p>rest",
                    {"16 href=m.htm title=Men\xFC", "T:menu", "16", "T: and more text.",
                     "17 src=c.png alt=Caf\xE9", "61", "T:rest"}},
        // Latin-1 form: the field after such a value keeps its own value.
        CharsetPage{"latin1 form",
                    "<form action=/s><input type=hidden name=h value=\"caf\xE9\"><input type=hidden name=k "
                    "value=\"2\"><input type=submit value=\"Send\"></form>",
                    {"73 action=/s", "74 type=hidden name=h value=caf\xE9", "74 type=hidden name=k value=2",
                     "74 type=submit value=Send", "73"}},
        // UTF-8: the euro sign's last byte (0xAC) and a two-byte letter
        // right before the quote; a four-byte character, then a backslash.
        CharsetPage{"utf-8",
                    "<input name=p value=\"5 \xE2\x82\xAC\"><input name=q value=\"Men\xC3\xBC\">after"
                    "<a title=\"\xF0\x9F\x98\x80\" href=x>y</a>",
                    {"74 name=p value=5 \xE2\x82\xAC", "74 name=q value=Men\xC3\xBC", "T:after",
                     "16 title=\xF0\x9F\x98\x80 href=x", "T:y", "16"}},
        // GB2312: every byte of a character is 0xA1 or more.
        CharsetPage{"gb2312",
                    "<a title=\"\xD6\xD0\xCE\xC4\" href=a.htm>\xD6\xD0</a><img alt=\"\xB2\xE2\xCA\xD4\" src=b.png>z",
                    {"16 title=\xD6\xD0\xCE\xC4 href=a.htm", "T:\xD6\xD0", "16",
                     "17 alt=\xB2\xE2\xCA\xD4 src=b.png", "T:z"}},
        // Big5: a trail byte may be a backslash (0x5C), which the character
        // keeps, so the quote after it still closes the value.
        CharsetPage{"big5",
                    "<a title=\"\xA5\x5C\xAF\xE0\" href=a.htm>x</a><input value=\"\xB3\x5C\" name=n>y",
                    {"16 title=\xA5\x5C\xAF\xE0 href=a.htm", "T:x", "16", "74 value=\xB3\x5C name=n", "T:y"}},
        // Shift_JIS: trail bytes from 0x40 on, the backslash among them.
        CharsetPage{"shift_jis",
                    "<img alt=\"\x95\x5C\" src=h.png><a title=\"\x83\x5C\x83\x74\x83\x67\" href=s>t</a>",
                    {"17 alt=\x95\x5C src=h.png", "16 title=\x83\x5C\x83\x74\x83\x67 href=s", "T:t", "16"}},
        // Script and style text ends at its end tag whatever letters its
        // strings end in.
        CharsetPage{"latin1 script",
                    "<script>var s=\"caf\xE9\";</script>after<style>p{content:\"\xE9\"}</style>end",
                    {"15", "S:var s=\"caf\xE9\";", "T:after", "10", "S:p{content:\"\xE9\"}", "T:end"}}),
    [](const ::testing::TestParamInfo<CharsetPage>& info) {
      std::string name;
      for (const char* c = info.param.charset; *c; ++c) name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

}  // namespace
