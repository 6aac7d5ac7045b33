// Multipart bodies: exact bytes, the size pass equal to the bytes written,
// the file parts and every file that must not be sent, and Python's email
// package reading each body back into the same names, file names and bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "layout/forms/Multipart.h"
#include "layout/tests/support/FormPage.h"
#include "layout/tests/support/MultipartParts.h"
#include "layout/tree/BrowserConfig.h"
#include "platform/BoxRoot.h"

namespace {

// Builds small pages with a multipart FORM and compares what they send, byte for byte, with bodies
// put together here from textPart, filePart and kClosing. The fixture first fills a user folder
// with ordinary files and with ones that must be refused, since what a file field sends depends on
// that folder and on doc->trusted. Tests open the form, add fields, close it and then submit
// through body(); the last one calls the field's size and write steps itself. Two of them also let
// Python split the same body into its parts.
const std::string kDelim = "-----------------------------7d134813f5c";
const std::string kClosing = kDelim + "--\r\n\r\n";

std::string textPart(const std::string& name, const std::string& value) {
  return kDelim + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}
std::string filePart(const std::string& name, const std::string& folder, const std::string& file,
                     const std::string& type, const std::string& bytes) {
  std::string s = kDelim + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + folder + "/" +
                  file + "\"\r\n";
  // With no file name the part ends at the blank line: no Content-Type, no payload and no line end
  // of its own, so the next delimiter follows directly.
  if (file.empty()) return s + "\r\n";
  return s + "Content-Type: " + type + "\r\n\r\n" + bytes + "\r\n";
}

// Starts with the eight-byte PNG signature and is stored under a name without a picture extension,
// yet its part is expected to carry the image type.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a picture";

class Multipart : public FormPage {
 protected:
  void SetUp() override {
    // A fatal failure inside the base SetUp only returns from that function; the macro stops this
    // one too, before doc is used.
    ASSERT_NO_FATAL_FAILURE(FormPage::SetUp());
    doc->trusted = true;
    strcpy(_BrowserConfig::m_szUserFolder, "/user");
    write("/user/pic.bin", kPng);
    // The explicit 14 keeps the NUL and the 0xFF after it; taken from the literal alone the string
    // would end after 12 bytes.
    write("/user/notes.txt", std::string("hello\r\nworld\x00\xff", 14));
    write("/user/tiny", "12345");
    write("/user/q\"uote", "quoted");
    write("/x", "outside the user folder");
    // This file and /x do exist, so "a/b" and "../x" are refused for their paths and not because
    // nothing is there.
    write("/user/a/b", "in a sub-folder");
    // The target is a good file inside the folder, so a refusal can only be due to the link
    // itself.
    ASSERT_EQ(symlink(root_.host("/user/notes.txt").c_str(), root_.host("/user/link").c_str()), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, so a plain open of this
    // name could hang the test.
    ASSERT_EQ(mkfifo(root_.host("/user/fifo").c_str(), 0644), 0);
    write("/user/huge", "");
    // Extends the empty file to 16777217 bytes, one more than 16 MiB, without writing them.
    ASSERT_EQ(truncate(root_.host("/user/huge").c_str(), (16 << 20) + 1), 0);
  }
  void TearDown() override {
    // The folder is static and outlives the fixture, so it is put back for the tests that follow.
    strcpy(_BrowserConfig::m_szUserFolder, "/");
    FormPage::TearDown();
  }

  // Submits a multipart POST; the body, checked to fill what was reserved.
  std::string body(_TagFORM* f, _TagBeh* pressed) {
    // An ASSERT cannot be used in a function that returns a string, so a missing body gets its own
    // way out below.
    EXPECT_EQ(f->submit(pressed), 1);
    if (!f->m_pBuffer) return "<no body>";
    EXPECT_EQ(f->m_pBuffer->m_lSize, f->m_pBuffer->m_lCapacity) << "size pass and bytes written differ";
    return std::string(f->m_pBuffer->m_pData, static_cast<size_t>(f->m_pBuffer->m_lSize));
  }

  // Python's email package: (name, file name, payload) of each part.
  std::vector<MultipartPart> parse(const std::string& b) { return pythonMultipartParts(root_.path(), b); }
  _TagINPUT* file(const char* name, const char* chosen) {
    _TagINPUT* in = input((std::string("type=file name=") + name).c_str());
    type(in, chosen);
    return in;
  }
};

// Unlike in a query, the unticked checkbox and the nameless field still get a part. In a name the
// quote and the line break become %22%0D%0A, as raw ones would break the quoted header; the value
// of "t" keeps its line break.
TEST_F(Multipart, TextPartsExactly) {
  _TagFORM* f = form("method=post enctype=multipart/form-data");
  input("type=hidden name=a value=1");
  _TagINPUT* t = input("name=t");
  type(t, "x\r\ny");
  input("type=checkbox name=c");
  input("type=hidden name=\"\" value=v");
  _TagINPUT* go = input("type=submit name=go");
  input("type=submit name=other");
  input("type=reset name=r");
  input("type=hidden name=\"q&quot;&#13;&#10;n\" value=w");
  build->close(TAG_FORM);
  const std::string want = textPart("a", "1") + textPart("t", "x\r\ny") + textPart("c", "") + textPart("", "v") +
                           textPart("go", "submit") + textPart("r", "reset") + textPart("q%22%0D%0An", "w") + kClosing;
  const std::string got = body(f, go);
  EXPECT_EQ(got, want);
  const std::vector<std::tuple<std::string, std::string, std::string>> parts = {
      {"a", "", "1"}, {"t", "", "x\r\ny"}, {"c", "", ""}, {"", "", "v"}, {"go", "", "submit"}, {"r", "", "reset"},
      {"q%22%0D%0An", "", "w"}};
  EXPECT_EQ(parse(got), parts);
}

TEST_F(Multipart, NothingButTheClosing) {
  _TagFORM* f = form("method=post enctype=multipart/form-data");
  _TagINPUT* s = input("type=submit name=s");
  input("type=hidden name=h value=1");
  build->close(TAG_FORM);
  _TagFORM* g = form("method=post enctype=multipart/form-data");
  input("type=submit name=only");
  build->close(TAG_FORM);
  // The pressed button belongs to f, so g leaves its own button out; submit() still returns 1 with
  // a body of 46 bytes.
  EXPECT_EQ(body(g, s), kClosing);
  EXPECT_EQ(kClosing.size(), kMultipartClosingSize);
  EXPECT_EQ(body(f, s), textPart("s", "submit") + textPart("h", "1") + kClosing);
}

TEST_F(Multipart, FilePartsOfBothTypes) {
  _TagFORM* f = form("method=post enctype=multipart/form-data");
  file("p", "pic.bin");
  file("n", "notes.txt");
  file("t", "tiny");
  // With nothing chosen the part is still sent, its file name being the bare "/user/".
  file("e", "");
  file("q", "q\"uote");
  build->close(TAG_FORM);
  const std::string notes = std::string("hello\r\nworld\x00\xff", 14);
  const std::string want = filePart("p", "/user", "pic.bin", "image/gif, image/jpeg", kPng) +
                           filePart("n", "/user", "notes.txt", "text/plain", notes) +
                           filePart("t", "/user", "tiny", "text/plain", "12345") + filePart("e", "/user", "", "", "") +
                           filePart("q", "/user", "q%22uote", "text/plain", "quoted") + kClosing;
  const std::string got = body(f, nullptr);
  EXPECT_EQ(got, want);
  const std::vector<std::tuple<std::string, std::string, std::string>> parts = {
      {"p", "/user/pic.bin", kPng},
      {"n", "/user/notes.txt", notes},
      {"t", "/user/tiny", "12345"},
      {"e", "/user/", ""},
      {"q", "/user/q%22uote", "quoted"}};
  EXPECT_EQ(parse(got), parts);
}

TEST_F(Multipart, RefusedFilesSendTheEmptyPart) {
  for (const char* chosen : {"../x", "a/b", "link", "fifo", "huge", "missing", ".", "..", "a\\b"}) {
    _TagFORM* f = form("method=post enctype=multipart/form-data");
    file("f", chosen);
    build->close(TAG_FORM);
    const std::string got = body(f, nullptr);
    EXPECT_EQ(got, filePart("f", "/user", "", "", "") + kClosing) << chosen;
    // The part takes 105 bytes (name 1, folder 5, fixed text 99) and the closing 46, together 151.
    EXPECT_EQ(got.size(), 81 + 1 + 5 + 18 + 46u) << chosen;
  }
  // A page from the network sends no file at all.
  doc->trusted = false;
  // FilePartsOfBothTypes sends this same file whole, so only doc->trusted makes the difference
  // here.
  _TagFORM* f = form("method=post enctype=multipart/form-data");
  file("f", "notes.txt");
  build->close(TAG_FORM);
  EXPECT_EQ(body(f, nullptr), filePart("f", "/user", "", "", "") + kClosing);
}

TEST_F(Multipart, AFileThatGrewIsCutToWhatWasCounted) {
  _TagFORM* f = form("method=post enctype=multipart/form-data");
  _TagINPUT* in = file("f", "tiny");
  build->close(TAG_FORM);
  // The two passes are run by hand so that the file can change between them. With the five bytes
  // "12345" the part counts 142.
  const size_t counted = in->getMultipartDataSize(nullptr);
  write("/user/tiny", "1234567890");
  _Buffer b;
  ASSERT_TRUE(b.init(static_cast<long>(counted)));
  // The file now holds ten bytes, but only five were counted: "67890" is dropped and the part's
  // final line end still fits.
  in->addMultipartData(&b, nullptr);
  EXPECT_EQ(static_cast<size_t>(b.m_lSize), counted);
  EXPECT_EQ(std::string(b.m_pData, static_cast<size_t>(b.m_lSize)), filePart("f", "/user", "tiny", "text/plain", "12345"));
  (void)f;
}

}  // namespace
