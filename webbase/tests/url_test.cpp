/*
 * Checks how _URL splits an address, resolves a link against a base, copies, compares and reads an
 * address from the settings. Most tests run a table: a row's text goes through one _URL entry
 * point, and check() compares the resulting type, part and strings with the row's Expect. The type
 * and part presence are compared before the part is read, since a refused address has type 26 and
 * no part. The settings test needs a fixture, because its store must be set up before an item can
 * be written.
 */
#include "webbase/url/URL.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "toolkit/device/HardwareInit.h"
#include "toolkit/device/Setup.h"
#include "toolkit/tests/support/BoxRootWorkdir.h"

namespace {

const char* kNone = "<null>";

std::string orNone(const char* s) { return s ? s : kNone; }
// Copies by length, so the text is not cut at a NUL inside it; a String without data becomes "".
std::string str(const String& s) { return s.data() ? std::string(s.data(), s.length()) : ""; }

// Rows fill this by position: type, part, host, port, path, query, fragment, complete. Strings
// left out stay kNone, so {26, false} is a full expectation for a refused address.
struct Expect {
  int type;
  bool part;
  std::string host = kNone, port = kNone, path = kNone, query = kNone, fragment = kNone,
              complete = kNone;
};

void check(const _URL& url, const Expect& want, const std::string& label) {
  EXPECT_EQ(url.getType(), want.type) << label;
  // A fatal assertion leaves only check(), so the calling loop still goes on to its next row. It
  // has to stand before the part is dereferenced.
  ASSERT_EQ(url.getPart() != nullptr, want.part) << label;
  if (!want.part) return;
  const _SchemePart* part = url.getPart();
  EXPECT_EQ(orNone(part->host()), want.host) << label;
  EXPECT_EQ(orNone(part->path()), want.path) << label;
  EXPECT_EQ(orNone(part->complete()), want.complete) << label;
  // Port, query and fragment exist only on the HTTP part. Where getHTTPPart() gives null, those
  // three expectations are not compared.
  if (const _HTTPSchemePart* http = url.getHTTPPart()) {
    EXPECT_EQ(orNone(http->port()), want.port) << label;
    EXPECT_EQ(orNone(http->query()), want.query) << label;
    EXPECT_EQ(orNone(http->fragment()), want.fragment) << label;
  }
}

TEST(URLParse, Table) {
  struct Case {
    const char* text;
    Expect want;
  };
  const Case cases[] = {
      // No scheme: an HTTP address; a name before ':' that is no scheme: nothing.
      {"host1/a", {1, true, "host1", "80", "/a", kNone, kNone, "HTTP://host1/a"}},
      {"host1:8080/a", {26, false}},
      {"ab:cd", {26, false}},
      {"c://d", {26, false}},
      {"ab://c", {25, true, kNone, kNone, kNone, kNone, kNone, "ab://c"}},
      {"", {26, false}},
      // HTTP-like addresses.
      {"http://h:8080/p?q#f", {1, true, "h", "8080", "/p", "q#f", kNone, "HTTP://h:8080/p?q#f"}},
      {"http://h/p#f", {1, true, "h", "80", "/p", kNone, "f", "HTTP://h/p#f"}},
      {"http://h", {1, true, "h", "80", "/", kNone, kNone, "HTTP://h/"}},
      {"http://h:80/", {1, true, "h", "80", "/", kNone, kNone, "HTTP://h/"}},
      {"http://h:81?q", {1, true, "h", "81", "/q", kNone, kNone, "HTTP://h:81/q"}},
      {"http://h?x=1", {1, true, "h", "80", "/", "x=1", kNone, "HTTP://h/?x=1"}},
      {"https://secure.example/", {10, true, "secure.example", "443", "/", kNone, kNone, "HTTPS://secure.example/"}},
      {"RTSP://h/s", {15, true, "h", "554", "/s", kNone, kNone, "RTSP://h/s"}},
      {"rtp://h", {16, true, "h", "9001", "/", kNone, kNone, "RTP://h/"}},
      {"udp://239.1.1.1:1234", {27, true, "239.1.1.1", "1234", "/", kNone, kNone, "UDP://239.1.1.1:1234/"}},
      {"mms://m/v.asf", {17, true, "m", "80", "/v.asf", kNone, kNone, "MMS://m/v.asf"}},
      {"QJTCP://h:8000/v", {24, true, "h", "8000", "/v", kNone, kNone, "RTP_TCPVOD://h:8000/v"}},
      {"qjtcp://h/v", {24, true, "h", "80", "/v", kNone, kNone, "RTP_TCPVOD://h/v"}},
      // A port from 1 to 65535, else no address at all (never a wrapped one).
      {"http://127.0.0.1:105617/", {26, false}},
      {"http://h:65536/", {26, false}},
      {"http://h:0/", {26, false}},
      {"http://h:/x", {26, false}},
      {"http://h:8o/", {26, false}},
      {"http://h:-1/", {26, false}},
      {"rtsp://h:99999/s", {26, false}},
      {"udp://239.1.1.1:4294967377", {26, false}},
      {"http://h:65535/", {1, true, "h", "65535", "/", kNone, kNone, "HTTP://h:65535/"}},
      {"http://h:1", {1, true, "h", "1", "/", kNone, kNone, "HTTP://h:1/"}},
      // A scheme's ":" comes before any "/", "?" or "#"; without one the
      // text is an HTTP address however many "://" its query holds.
      {"login?next=http://h/x", {1, true, "login", "80", "/", "next=http://h/x", kNone,
                                 "HTTP://login/?next=http://h/x"}},
      {"h/a:b", {1, true, "h", "80", "/a:b", kNone, kNone, "HTTP://h/a:b"}},
      {"a+b-c.d://x", {25, true, kNone, kNone, kNone, kNone, kNone, "a+b-c.d://x"}},
      {"1ab://x", {26, false}},
      // CR and LF never belong to an address.
      {"http://h/a\r\nb?c\nd", {1, true, "h", "80", "/ab", "cd", kNone, "HTTP://h/ab?cd"}},
      {"http://\nh\r:8\n0/\r\r\n\na\n#f?g\r", {1, true, "h", "80", "/a", kNone, "f?g", "HTTP://h/a#f?g"}},
      {"\r\nh:81?x#y\n", {1, true, "h", "81", "/x", kNone, "y", "HTTP://h:81/x#y"}},
      // File addresses keep the path behind the "file://".
      {"file:///mnt/a.htm", {8, true, "", kNone, "//mnt/a.htm", kNone, kNone, "file:///mnt/a.htm"}},
      {"FILE://x", {8, true, "", kNone, "/x", kNone, kNone, "file://x"}},
      {"file:/x", {8, true, kNone, kNone, kNone, kNone, kNone, kNone}},
      // Plain parts keep the whole text.
      {"javascript:go(1)", {11, true, kNone, kNone, kNone, kNone, kNone, "javascript:go(1)"}},
      {"igmp://224.1.1.3", {18, true, kNone, kNone, kNone, kNone, kNone, "igmp://224.1.1.3"}},
      // The plain parse never reads a setting.
      {"flash_env:epgurl", {26, false}},
      {"flash_env://x", {25, true, kNone, kNone, kNone, kNone, kNone, "flash_env://x"}},
  };
  for (const auto& c : cases) {
    _URL url{String(c.text)};
    check(url, c.want, c.text);
  }
}

// One object is parsed three times, so that leftovers of an earlier address would show: a file
// address, then an HTTP one, then one that is refused.
TEST(URLParse, FilePathAndReparse) {
  _URL url{String("file:///mnt/a.htm")};
  ASSERT_NE(url.getFILEPart(), nullptr);
  // getPath() has one slash less than path(), which is "//mnt/a.htm" for the same address in the
  // table above.
  EXPECT_EQ(str(url.getFILEPart()->getPath()), "/mnt/a.htm");

  url = String("http://other/x");
  EXPECT_EQ(url.getType(), 1);
  EXPECT_EQ(url.getFILEPart(), nullptr);
  EXPECT_EQ(str(url.getHref()), "HTTP://other/x");
  // A refused address must also clear the part of the address before it, not just change the type.
  url.setHref("ab:cd");
  EXPECT_EQ(url.getType(), 26);
  EXPECT_EQ(url.getPart(), nullptr);
}

// The path a file address names: escapes decoded once, always from the root.
TEST(URLParse, FileSystemPath) {
  // `named` is the expected result of getFileSystemPath(). Decoding is a single pass: "%2520"
  // becomes "%20" and not a blank. A "%" without two hex digits behind it stays as it is, as in
  // "100%.htm%" or "%g1". ".." segments are kept, not followed. An escaped NUL refuses the whole
  // path, since a C string would end there.
  const struct {
    const char* url;
    bool named;
    const char* path;
  } cases[] = {
      {"file:///mnt/a%20b.htm", true, "/mnt/a b.htm"},
      {"file:///mnt/a%2520b%2Fc%2e%2E%41%7a", true, "/mnt/a%20b/c..Az"},
      {"file:///mnt/100%.htm%", true, "/mnt/100%.htm%"},
      {"file:///mnt/x%4", true, "/mnt/x%4"},
      {"file:///mnt/x%g1", true, "/mnt/x%g1"},
      {"file://../up", true, "/../up"},
      {"file://%2e%2e%2fup", true, "/../up"},
      {"file:///a%00b", false, ""},
  };
  for (const auto& c : cases) {
    _URL url{String(c.url)};
    ASSERT_NE(url.getFILEPart(), nullptr) << c.url;
    // The old content shows that the call overwrites its output even when it refuses: the "%00"
    // row expects an empty path, not "junk".
    std::string path = "junk";
    EXPECT_EQ(url.getFILEPart()->getFileSystemPath(path), c.named) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
  }
}

TEST(URLResolve, Table) {
  struct Case {
    const char* base;
    const char* target;
    Expect want;
  };
  // The folder of this base is "/a/", which relative links are appended to. Its query "x=1" must
  // not turn up in a result.
  const char* b = "http://h/a/b.html?x=1";
  // Only dot segments at the start of a link are followed: "../c.html" climbs from "/a/" to
  // "/c.html", while "x/../y" keeps its dots. Climbing stops at the root, so "../../x" from
  // "/a/b.html" gives "/x". A link counts as absolute only with a scheme that is recognised;
  // "mailto:x" is therefore appended like a file name, and "//g/x" replaces the path but not the
  // host. A bad port in either the base or an absolute link leaves no address.
  const Case cases[] = {
      {b, "c.html", {1, true, "h", "80", "/a/c.html", kNone, kNone, "HTTP://h/a/c.html"}},
      {b, "../c.html", {1, true, "h", "80", "/c.html", kNone, kNone, "HTTP://h/c.html"}},
      {b, "./d/e.html", {1, true, "h", "80", "/a/d/e.html", kNone, kNone, "HTTP://h/a/d/e.html"}},
      {b, "/f", {1, true, "h", "80", "/f", kNone, kNone, "HTTP://h/f"}},
      {b, "#top", {1, true, "h", "80", "/a/b.html", kNone, "top", "HTTP://h/a/b.html#top"}},
      {b, "?y=2", {1, true, "h", "80", "/a/", "y=2", kNone, "HTTP://h/a/?y=2"}},
      {b, "", {1, true, "h", "80", "/a/", kNone, kNone, "HTTP://h/a/"}},
      {b, "http://g/z", {1, true, "g", "80", "/z", kNone, kNone, "HTTP://g/z"}},
      {b, "QJTCP://v:8000/m", {24, true, "v", "8000", "/m", kNone, kNone, "RTP_TCPVOD://v:8000/m"}},
      {b, "d/e?k=v#f", {1, true, "h", "80", "/a/d/e", "k=v#f", kNone, "HTTP://h/a/d/e?k=v#f"}},
      {b, "c\r\n.html", {1, true, "h", "80", "/a/c.html", kNone, kNone, "HTTP://h/a/c.html"}},
      {b, "//g/x", {1, true, "h", "80", "//g/x", kNone, kNone, "HTTP://h//g/x"}},
      {b, "mailto:x", {1, true, "h", "80", "/a/mailto:x", kNone, kNone, "HTTP://h/a/mailto:x"}},
      // "://" in a relative link's query or fragment makes it no absolute one.
      {b, "login?next=http://h/x", {1, true, "h", "80", "/a/login", "next=http://h/x", kNone,
                                    "HTTP://h/a/login?next=http://h/x"}},
      {b, "?u=http://g/y", {1, true, "h", "80", "/a/", "u=http://g/y", kNone, "HTTP://h/a/?u=http://g/y"}},
      // A fragment with a "/" keeps the base path's folder only; one
      // without keeps the whole base path (as "#top" above).
      {b, "#go=http://g/y", {1, true, "h", "80", "/a/", kNone, "go=http://g/y", "HTTP://h/a/#go=http://g/y"}},
      {"http://h/a/b", "#x/y", {1, true, "h", "80", "/a/", kNone, "x/y", "HTTP://h/a/#x/y"}},
      {"http://h/a/b", "#x", {1, true, "h", "80", "/a/b", kNone, "x", "HTTP://h/a/b#x"}},
      {"http://h/a/b", "?q=/z#x/y", {1, true, "h", "80", "/a/", "q=/z#x/y", kNone, "HTTP://h/a/?q=/z#x/y"}},
      {b, "x.cgi?a=b:c", {1, true, "h", "80", "/a/x.cgi", "a=b:c", kNone, "HTTP://h/a/x.cgi?a=b:c"}},
      {b, "d/e:f", {1, true, "h", "80", "/a/d/e:f", kNone, kNone, "HTTP://h/a/d/e:f"}},
      {b, "https://g:8443/z?u=http://x/", {10, true, "g", "8443", "/z", "u=http://x/", kNone,
                                           "HTTPS://g:8443/z?u=http://x/"}},
      {b, "http://g:70000/z", {26, false}},
      {"http://h:70000/a/", "b.html", {26, false}},
      {"http://h:8080/a/b.html", "../../x", {1, true, "h", "8080", "/x", kNone, kNone, "HTTP://h:8080/x"}},
      {"http://h/a/b/c.html", "x/../y", {1, true, "h", "80", "/a/b/x/../y", kNone, kNone, "HTTP://h/a/b/x/../y"}},
      // A dot segment that cannot be followed ends at the root, and the
      // complete text says so too.
      {b, ".hidden/x", {1, true, "h", "80", "/", kNone, kNone, "HTTP://h/"}},
      {b, "./..x/y", {1, true, "h", "80", "/", kNone, kNone, "HTTP://h/"}},
      // File bases: a query stays part of the path.
      {"file:///mnt/a/b.htm", "c.htm", {8, true, "", kNone, "//mnt/a/c.htm", kNone, kNone, "file:///mnt/a/c.htm"}},
      {"file:///mnt/a/b.htm", "c.htm?q=1", {8, true, "", kNone, "//mnt/a/c.htm?q=1", kNone, kNone, "file:///mnt/a/c.htm?q=1"}},
      {"file:///mnt/a/b.htm", "../up.htm", {8, true, "", kNone, "//mnt/up.htm", kNone, kNone, "file:///mnt/up.htm"}},
      // No base to resolve against: nothing.
      {"", "a.html", {26, false}},
      {"ab:cd", "a.html", {26, false}},
  };
  for (const auto& c : cases) {
    _URL url{String(c.base), String(c.target)};
    // Both texts go into the label, because many rows share the same base.
    check(url, c.want, std::string(c.base) + " + " + c.target);
  }
}

// Parsing keeps blanks as they are; copying is what escapes them. The original is checked first to
// show that the change comes from the copy constructor.
TEST(URLCopy, BlanksBecomePercent20AndTrailingBlanksGo) {
  _URL original{String("http://h/my file.ts  ?a b")};
  ASSERT_NE(original.getHTTPPart(), nullptr);
  EXPECT_STREQ(original.getPart()->path(), "/my file.ts  ");

  _URL copied(original);
  ASSERT_NE(copied.getHTTPPart(), nullptr);
  EXPECT_EQ(copied.getType(), 1);
  EXPECT_STREQ(copied.getPart()->path(), "/my%20file.ts");
  EXPECT_STREQ(copied.getHTTPPart()->query(), "a%20b");
  EXPECT_STREQ(copied.getHTTPPart()->port(), "80");
  // The two blanks before the "?" are gone from the copied path but remain here as "%20%20", so
  // the complete text is not simply the copied fields joined together.
  EXPECT_STREQ(copied.getPart()->complete(), "HTTP://h/my%20file.ts%20%20?a%20b");

  // Copying from an address without a part must leave the target in the same state: type 26 and a
  // null part.
  _URL target;
  target.copy(_URL());  // nothing to copy
  EXPECT_EQ(target.getType(), 26);
  EXPECT_EQ(target.getPart(), nullptr);

  // File parts go through the same escaping, here with a blank inside a folder name.
  _URL file{String("file:///a b/c.htm")};
  _URL fileCopy(file);
  ASSERT_NE(fileCopy.getFILEPart(), nullptr);
  EXPECT_STREQ(fileCopy.getPart()->path(), "//a%20b/c.htm");
}

// Equality needs more than the same input text: two identical RTSP addresses, or two refused ones,
// compare as unequal.
TEST(URLEquality, Table) {
  struct Case {
    const char* a;
    const char* b;
    // 1 or 0, compared directly with what operator== returns.
    int equal;
  };
  const Case cases[] = {
      {"http://h/x", "http://h/x", 1},
      {"http://h/x", "HTTP://h/x", 1},  // the complete text is rebuilt
      {"http://H/x", "http://h/x", 0},  // hosts match, complete texts do not
      {"http://h/x", "https://h/x", 0},
      {"rtsp://h/s", "rtsp://h/s", 0},  // only HTTP and file addresses compare
      {"file:///a", "FILE:///a", 1},
      {"file:///a", "file:///b", 0},
      {"ab:cd", "ab:cd", 0},
  };
  for (const auto& c : cases) {
    _URL a{String(c.a)}, b{String(c.b)};
    EXPECT_EQ(a == b, c.equal) << c.a << " == " << c.b;
  }
}

// The settings store needs the hardware record: a headless box in a
// temporary root.
class URLSettings : public BoxRootWorkdir {
 protected:
  // The base fixture goes first because config.ini is a relative path and belongs in the root it
  // prepares. Its fatal failures would otherwise not stop this function, hence the wrapper.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BoxRootWorkdir::SetUp());
    // The stream is a temporary, destroyed at the end of this statement, so the file is written
    // and closed before the hardware is initialised.
    std::ofstream("config.ini") << "[screen]\nwidth=320\nheight=240\nvisible=0\n";
    zelGUI_hardware_init(100);
    ASSERT_NE(zeldrv_getSysData(), nullptr);
  }
  // Undoes SetUp() in reverse: the hardware is released while the temporary root is still there.
  void TearDown() override {
    zelGUI_hardware_release();
    BoxRootWorkdir::TearDown();
  }
};

// The same "flash_env:" text is given to setHrefFromSettings(), to the plain constructor and to
// the resolving one; only the first may look up a setting.
TEST_F(URLSettings, FlashEnvNamesASettingOnlyThroughTheSettingsEntry) {
  // Item 17 holds the address that both "epgurl" rows expect back, split into its fields.
  ASSERT_EQ(zelSetup_SetItem(17, "http://epg.example:8000/media/ylm/ylm.xml", -1), 1);
  // The value is itself a well-formed address, so if a row reached it, the host "secret" would
  // appear in place of the empty result.
  ASSERT_EQ(zelSetup_SetItem(9, "http://secret/", -1), 1);

  struct Case {
    const char* text;
    Expect want;
  };
  // A failed lookup differs from a refused parse: it has type 1 and an HTTP part with port "80"
  // and path "/", but a null host and a null complete text.
  const Expect empty{1, true, kNone, "80", "/", kNone, kNone, kNone};
  const Case cases[] = {
      {"flash_env:epgurl", {1, true, "epg.example", "8000", "/media/ylm/ylm.xml", kNone, kNone,
                            "HTTP://epg.example:8000/media/ylm/ylm.xml"}},
      {"FLASH_ENV://epgurl", {1, true, "epg.example", "8000", "/media/ylm/ylm.xml", kNone, kNone,
                              "HTTP://epg.example:8000/media/ylm/ylm.xml"}},
      {"flash_env:epg", empty},        // a prefix of a key is no key
      {"flash_env:password", empty},   // secrets never stand behind an address
      {"flash_env:pincode", empty},
      {"flash_env:nosuch", empty},
      {"flash_env:netmode", empty},    // no text value
      {"http://plain/x", {1, true, "plain", "80", "/x", kNone, kNone, "HTTP://plain/x"}},
  };
  for (const auto& c : cases) {
    _URL url;
    url.setHrefFromSettings(String(c.text));
    check(url, c.want, c.text);
  }

  // To the plain parse, "flash_env" is just a name before ":" that is no scheme, so the address is
  // refused even though the setting exists.
  _URL plain{String("flash_env:epgurl")};
  EXPECT_EQ(plain.getType(), 26);
  EXPECT_EQ(plain.getPart(), nullptr);
  // As a link it is a relative name, appended to the base folder "/a/" with its colon.
  _URL resolved{String("http://h/a/"), String("flash_env:epgurl")};
  EXPECT_EQ(str(resolved.getHref()), "HTTP://h/a/flash_env:epgurl");
}

}  // namespace
