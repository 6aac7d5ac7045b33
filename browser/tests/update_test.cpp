// The firmware update's pieces that need no screen: the version file's
// lines, names and hash lines, the progress texts, the signature check and
// the writes below the update folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "browser/update/UpdateInternal.h"
#include "platform/TempBoxRoot.h"

namespace {

// Binary mode keeps CR and LF as they are on disk. A path that cannot be opened gives an empty
// string, so a missing file shows up as a failed comparison and not as an exception.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the body with the update state set (drawing and printing are off
// while it is 0) and standard output captured.
template <class Body>
std::string printed(Body body) {
  // The body must not start a capture of its own, because gtest allows one capture of standard
  // output at a time. An ASSERT that fails inside a lambda body leaves just that lambda, so the
  // state is still set back and the capture still ended.
  g_nUpdateState = kUpdateOpen;
  ::testing::internal::CaptureStdout();
  body();
  g_nUpdateState = kUpdateIdle;
  return ::testing::internal::GetCapturedStdout();
}

// Each call hands back where the next one starts and takes what it consumed off the remaining
// count, comments and blank lines included. Data without a meaningful line still gives one empty
// line, which is how a reader meets the end.
TEST(UpdateLines, LinesOfTheVersionFile) {
  const std::string longLine(300, 'x');
  const struct {
    const char* what;
    std::string data;
    std::vector<std::string> lines;
  } cases[] = {
      {"comments before the version", "; one\n; two\n1.2\n", {"1.2"}},
      {"CR LF runs and blank lines", "\r\n\r\n  \t\r\n1.2\r\n\r\n\n+ a\r", {"1.2", "+ a"}},
      {"a 300-character line goes on as the next", longLine + "\nz", {std::string(255, 'x'), std::string(45, 'x'), "z"}},
      {"only comments", ";a\n;b\n", {""}},
      {"nothing", "", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int remaining = static_cast<int>(c.data.size());
    const char* at = c.data.data();
    // Room for 255 characters and the terminator, which is why the 300-character line arrives as
    // 255 and then 45.
    char line[256];
    for (const std::string& want : c.lines) {
      at = getUpdateLine(at, &remaining, line);
      EXPECT_EQ(line, want);
    }
    // The last expected line must also use up what trails it: after "+ a" the lone CR is gone too,
    // so a loop on the remaining count ends here.
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(at, c.data.data() + c.data.size());
  }
}

// Four entries come out of the text: "plain line" has no plus sign and the bare "+" has no name,
// so neither is listed. Spaces and tabs between the plus sign and the name are dropped.
TEST(UpdateLines, ListedNamesTakeTheirHashLines) {
  const std::string h1(64, 'a'), h2(64, 'B'), h3(64, 'c');
  const std::string text = "qjnbox-update\n; note\n1.2\n+a/b.bin\nplain line\n+ \t c.txt\n+\n+d\n+e\n"
                           "; sha256 " + h1 + " a/b.bin\n; sha256 " + h2 + " c.txt\n; sha256 " + h3 +
                           " e\n; sha256 " + h1 + " e\n";
  const update::VersionFile file = update::readVersionFile(text.data(), static_cast<int>(text.size()));
  EXPECT_TRUE(file.magic);
  EXPECT_EQ(file.version, "1.2");
  ASSERT_EQ(file.files.size(), 4u);
  EXPECT_EQ(file.files[0].name, "a/b.bin");
  EXPECT_EQ(file.files[0].sha256, h1);
  EXPECT_EQ(file.files[1].name, "c.txt");
  // The hash was written in capitals and comes back in small letters, the form sha256Hex gives, so
  // the two can be compared as plain strings.
  EXPECT_EQ(file.files[1].sha256, std::string(64, 'b'));
  EXPECT_EQ(file.files[2].sha256, "");  // no hash line
  EXPECT_EQ(file.files[3].sha256, "");  // two lines that disagree
  // Twelve bytes stop one short of the 13-character first word. The full word with no line end
  // after it is refused as well, and so is the word in other letter case.
  EXPECT_FALSE(update::readVersionFile("qjnbox-updat", 12).magic);
  EXPECT_FALSE(update::readVersionFile("qjnbox-update", 13).magic);
  EXPECT_FALSE(update::readVersionFile("QJNBOX-update\n1", 15).magic);
}

TEST(UpdateNames, OnlyNamesThatStayInsideTheFolder) {
  // A backslash separates folders just as a slash does, so "a\\..\\b" is refused like its slash
  // form. The length limit lies between 181 and 182 characters. The literal "a\x01" "b" is split
  // because the b would otherwise be read as another hex digit.
  const struct {
    std::string name;
    bool allowed;
  } cases[] = {
      {"a/b.bin", true},          {"c.txt", true},          {"a\\b", true},
      {"../../tmp/evil", false},  {"/abs", false},          {"a/./b", false},
      {"a\\..\\b", false},        {"a//b", false},          {"a/", false},
      {"..", false},              {".", false},             {"", false},
      {"a\x01" "b", false},       {"a\x7f", false},         {std::string(181, 'n'), true},
      {std::string(182, 'n'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(update::updateNameAllowed(c.name), c.allowed) << c.name;
}

TEST(UpdateProgress, TextsOfTheProgressLines) {
  // With the flag set the count stays in bytes whatever its size. Without it, 1024 is still bytes,
  // while 5000 becomes 5000 / 1024 = 4 K and 5000 * 100 / 10000 = 50%. A length of 0 leaves the
  // percentage out, as there is nothing to divide by.
  EXPECT_EQ(update::dataProgressText(true, 5000, 10000), " 5000 bytes");
  EXPECT_EQ(update::dataProgressText(false, 1024, 10000), " 1024 bytes");
  EXPECT_EQ(update::dataProgressText(false, 5000, 10000), " 4 K (50%)");
  EXPECT_EQ(update::dataProgressText(false, 5000, 0), " 4 K");
  // 64 MiB times 100 does not fit 32 bits.
  EXPECT_EQ(update::dataProgressText(false, 64 << 20, 64 << 20), " 65536 K (100%)");
  // Of the 30 characters the last 20 are shown, so the end of a long name stays readable.
  EXPECT_EQ(update::shownName(std::string("0123456789") + "abcdefghijklmnopqrst"), "abcdefghijklmnopqrst");
  EXPECT_EQ(update::shownName("short.bin"), "short.bin");
}

TEST(UpdateProgress, APackageEndingBeforeItsLengthIsNotKept) {
  _HTTPPackage* package = new _HTTPPackage;
  package->m_Status = String("200");
  package->m_lContentLength = 10000;
  package->m_lTotal = 5000;
  update::UpdateRequest request;
  // The callback prints nothing while the state is idle, so a running state is set before the
  // first event.
  g_nUpdateState = kUpdateScript;
  ::testing::internal::CaptureStdout();
  package->m_nEvent = HTTP_EVT_DATA;
  updateHTTPCallBack(&request, package);  // first data event
  updateHTTPCallBack(&request, package);
  package->m_nEvent = HTTP_EVT_DONE;
  updateHTTPCallBack(&request, package);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" 4 K (50%)\n"), std::string::npos);
  EXPECT_NE(out.find("total 5000 byetes, 10000 byetes\n"), std::string::npos);
  // 5000 of 10000 bytes is a broken transfer even though the done event came: no package is kept
  // and the state does not move on to complete.
  EXPECT_EQ(request.kept, nullptr);
  EXPECT_EQ(g_nUpdateState.load(), kUpdateScript);
  // The whole body is kept with one reference of its own.
  package->m_lTotal = 10000;
  ::testing::internal::CaptureStdout();
  updateHTTPCallBack(&request, package);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("...download ok"), std::string::npos);
  // The request holds the same object, not a copy. That makes two references, the one from new and
  // the one taken here, and the two deRef calls below give them back.
  EXPECT_EQ(request.kept, package);
  EXPECT_EQ(g_nUpdateState.load(), kUpdateComplete);
  g_nUpdateState = kUpdateIdle;
  package->deRef();
  package->deRef();
}

TEST(UpdateProgress, LinesWrapBackToTheFourth) {
  update::ProgressArea& a = update::progressArea();
  // The area is shared by all callers, so it is reset first; a line position left from earlier
  // printing would shift every value below.
  a = update::ProgressArea{};
  a.area = zelRect(0, 10, 99, 109);  // ten lines of 10
  a.lineHeight = 10;
  std::vector<int> tops;
  printed([&] {
    for (int i = 0; i < 12; ++i) {
      printUpdateLine(0, "line", 0, 0);
      tops.push_back(a.lineTop);
    }
  });
  // The position is noted after each line: it climbs by 10 up to 80 with the eighth, and the ninth
  // goes back to 30 instead of on to 90.
  EXPECT_EQ(tops, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 30, 40, 50, 60}));
  EXPECT_EQ(printed([] { printUpdateLine(0, "+ c.txt", 0, 0); }), "+ c.txt\n");
  ::testing::internal::CaptureStdout();
  printUpdateLine(0, "not while idle", 0, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(UpdateSignature, OnlyTheKeyHoldersSignatureOfTheseBytes) {
  // sodium_init gives 0 the first time, 1 when it was already done and -1 on failure, so a
  // repeated call in the same process passes.
  ASSERT_GE(sodium_init(), 0);
  unsigned char pk[32], sk[64], other[32], otherSk[64];
  crypto_sign_keypair(pk, sk);
  crypto_sign_keypair(other, otherSk);
  const std::string data = "qjnbox-update\n1.2\n";
  unsigned char sig[64];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(), sk);
  char hex[129];
  sodium_bin2hex(hex, sizeof hex, sig, sizeof sig);
  std::string flipped = hex;
  // Swapping between 0 and 1 makes sure the digit really changes and is still hex, so the refusal
  // comes from the signature check and not from the parsing.
  flipped[10] = flipped[10] == '0' ? '1' : '0';
  const struct {
    const char* what;
    const unsigned char* key;
    std::string data;
    std::string sig;
    bool valid;
  } cases[] = {
      {"valid, line end after it", pk, data, std::string(hex) + "\n", true},
      {"another key", other, data, hex, false},
      {"other bytes", pk, data + "+evil\n", hex, false},
      {"a changed digit", pk, data, flipped, false},
      {"too short", pk, data, std::string(hex, 126), false},
      {"not hex", pk, data, std::string(128, 'g'), false},
      {"empty", pk, data, "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(update::signatureValid(c.key, c.data.data(), c.data.size(), c.sig), c.valid) << c.what;
  // The well-known SHA-256 test value for "abc".
  EXPECT_EQ(update::sha256Hex("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A line end after the digits is accepted, but 66 digits are refused and not cut to 64. With no
// key file at all the read fails too.
TEST(UpdateSignature, TheBoxKeyMustBe64HexDigits) {
  platform::TempBoxRoot root;
  std::filesystem::create_directories(root.host("/qjnbox"));
  unsigned char key[32];
  EXPECT_FALSE(update::readPublicKey(key));
  const struct {
    std::string text;
    bool ok;
  } cases[] = {{std::string(64, 'a') + "\n", true}, {std::string(63, 'a'), false}, {std::string(66, 'a'), false},
               {std::string(64, 'z'), false}};
  for (const auto& c : cases) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // key is read.
    std::ofstream(root.host("/qjnbox/update.pub"), std::ios::trunc) << c.text;
    EXPECT_EQ(update::readPublicKey(key), c.ok) << c.text;
  }
}

class UpdateFolderTest : public ::testing::Test {
 protected:
  std::string host(const std::string& p) { return root_.host(p); }
  platform::TempBoxRoot root_;
};

TEST_F(UpdateFolderTest, FilesGoOnlyBelowTheStagingFolderAndSwapInWhole) {
  std::filesystem::create_directories(host("/qjnbox/update"));
  std::filesystem::create_directories(host("/outside"));
  std::ofstream(host("/qjnbox/update/old.bin")) << "old";
  // A link planted as the staging folder and one inside the old folder.
  ASSERT_EQ(symlink(host("/outside").c_str(), host("/qjnbox/update.new").c_str()), 0);
  // Committing removes the old folder, and this link has to go as a link: the file "keep" behind
  // it must survive.
  ASSERT_EQ(symlink(host("/outside").c_str(), host("/qjnbox/update/link").c_str()), 0);
  std::ofstream(host("/outside/keep")) << "keep";
  update::UpdateFolder folder;
  // Opening must put a real folder in place of the planted link, otherwise the writes below would
  // land in "/outside".
  ASSERT_TRUE(folder.open());
  EXPECT_EQ(printed([&] { EXPECT_EQ(writeUpdateFile(0, folder.staging(), "bb", 2, "a/b.bin"), 0); }),
            " writing...\n ok\n");
  // The backslash becomes a folder step, so this file joins b.bin in "a", a folder that already
  // exists by now.
  EXPECT_EQ(writeUpdateFile(0, folder.staging(), "cc", 2, "a\\c.txt"), 0);
  const char* refused[] = {"../escape", "/abs", "a/../x", "a//x", "a/", ""};
  for (const char* name : refused) EXPECT_EQ(writeUpdateFile(0, folder.staging(), "x", 1, name), 1) << name;
  // Never over what is there: the same name twice fails.
  EXPECT_EQ(writeUpdateFile(0, folder.staging(), "bb", 2, "a/b.bin"), 1);
  ASSERT_TRUE(folder.commit());
  EXPECT_EQ(slurp(host("/qjnbox/update/a/b.bin")), "bb");
  EXPECT_EQ(slurp(host("/qjnbox/update/a/c.txt")), "cc");
  EXPECT_FALSE(std::filesystem::exists(host("/qjnbox/update/old.bin")));
  // symlink_status looks at the link itself; a plain exists would follow it and miss one whose
  // target is gone.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(host("/qjnbox/update.new"))));
  EXPECT_EQ(slurp(host("/outside/keep")), "keep");
  EXPECT_EQ(std::filesystem::directory_iterator(host("/outside"))->path().filename(), "keep");
  struct stat st;
  ASSERT_EQ(stat(host("/qjnbox/update/a/b.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(stat(host("/qjnbox/update/a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(UpdateFolderTest, ALinkOnTheWayIsNotFollowedAndADiscardLeavesTheOldFolder) {
  std::filesystem::create_directories(host("/qjnbox/update"));
  std::filesystem::create_directories(host("/outside"));
  std::ofstream(host("/qjnbox/update/v")) << "1.0";
  update::UpdateFolder folder;
  ASSERT_TRUE(folder.open());
  const std::string staging = host("/qjnbox/update.new");
  // The links go in after the open, inside the fresh staging folder: "d" stands for a folder on
  // the way and "f" for the file itself. "/outside/f" does not exist, so a write that followed the
  // link would create it and the folder would no longer be empty.
  ASSERT_EQ(symlink(host("/outside").c_str(), (staging + "/d").c_str()), 0);
  ASSERT_EQ(symlink(host("/outside/f").c_str(), (staging + "/f").c_str()), 0);
  EXPECT_EQ(writeUpdateFile(0, folder.staging(), "x", 1, "d/x"), 1);
  EXPECT_EQ(writeUpdateFile(0, folder.staging(), "x", 1, "f"), 1);
  folder.discard();
  EXPECT_TRUE(std::filesystem::is_empty(host("/outside")));
  EXPECT_FALSE(std::filesystem::exists(staging));
  EXPECT_EQ(slurp(host("/qjnbox/update/v")), "1.0");
}

TEST_F(UpdateFolderTest, TheInstalledVersionIsTheSecondMeaningfulLine) {
  std::filesystem::create_directories(host("/qjnbox"));
  EXPECT_EQ(readInstalledVersion(), nullptr);
  // The first meaningful line is the format word; the comment and the blank lines do not count, so
  // "1.0" is second, and its CR is cut off.
  std::ofstream(host("/qjnbox/qjn_sh.txt")) << "qjnbox-update\r\n; c\n\n  \n1.0\r\n+ a\n";
  ASSERT_NE(readInstalledVersion(), nullptr);
  EXPECT_STREQ(readInstalledVersion(), "1.0");
}

}  // namespace
