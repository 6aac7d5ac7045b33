// Which pages are trusted (fixed when the page is made) and the views a top
// page and the pages inside it may make.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "document/page/HTMLPage.h"
#include "layout/tree/BrowserConfig.h"
#include "platform/TempBoxRoot.h"
#include "document/page/PageTrust.h"

namespace {

// The settings are static buffers that outlive a test, so TearDown puts back the user folder and
// the error page for the tests that follow. As a member, root exists before SetUp fills it and
// until TearDown is done.
class PageTrust : public testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(_BrowserConfig::m_szHomeURLStr, "file:///index.htm");
    std::strcpy(_BrowserConfig::m_szErrorPage, "file:///errors/error.htm");
    std::strcpy(_BrowserConfig::m_szUserFolder, "/user");
    for (const char* dir : {"/setup", "/media", "/errors", "/tmp", "/user", "/pages"})
      std::filesystem::create_directories(root.host(dir));
    // The link below needs a real file to lead to. /setup/m.htm is never written, so trust does
    // not depend on the page's file existing.
    std::ofstream(root.host("/media/a.htm")) << "x";
    // A link in a page folder that leads into the mirror.
    ASSERT_EQ(symlink(root.host("/media/a.htm").c_str(), root.host("/setup/link.htm").c_str()), 0);
  }
  void TearDown() override {
    std::strcpy(_BrowserConfig::m_szUserFolder, "/");
    std::strcpy(_BrowserConfig::m_szErrorPage, "file:///error.htm");
  }
  platform::TempBoxRoot root;
};

TEST_F(PageTrust, OnlyFilePagesInPageFoldersAreTrusted) {
  // Trust goes by folder: /errors/other.htm passes although the setting names error.htm. It does
  // not spread down from the home page's folder, or /pages/x.htm would pass too. A dot segment is
  // enough to lose it, even in /setup/./m.htm, which names the same file as the first row.
  struct Case {
    const char* url;
    PageKind kind;
    bool trusted;
  } cases[] = {
      {"file:///setup/m.htm", PageKind::Html, true},
      {"file:///index.htm", PageKind::Html, true},
      {"file:///errors/other.htm", PageKind::Html, true},
      {"file:///pages/x.htm", PageKind::Html, false},
      {"file:///media/a.htm", PageKind::Html, false},
      {"file:///user/x.htm", PageKind::Html, false},
      {"file:///tmp/x.htm", PageKind::Html, false},
      {"file:///qjnbox/x.htm", PageKind::Html, false},
      {"file:///setup/../tmp/x.htm", PageKind::Html, false},
      {"file:///setup/./m.htm", PageKind::Html, false},
      {"file:///setup/link.htm", PageKind::Html, false},
      {"http://box/setup/m.htm", PageKind::Html, false},
      {"file:///setup/m.htm", PageKind::Text, false},
      {"file:///setup/m.htm", PageKind::Image, false},
      {"file:///setup/m.htm", PageKind::Feed, false},
      {"meida-rss://box/setup/m.htm", PageKind::Html, false},
  };
  for (const auto& c : cases) {
    _HTMLPage page(nullptr, String(""), String(c.url), String(), nullptr, c.kind);
    EXPECT_EQ(page.isTrusted(), c.trusted) << c.url << " kind " << static_cast<int>(c.kind);
  }
}

// The box's settings name the mirror; here it is given.
TEST_F(PageTrust, NeverInTheMediaMirror) {
  // Moving the home page into /media makes that a page folder, so the mirror argument alone
  // decides between the three results below.
  std::strcpy(_BrowserConfig::m_szHomeURLStr, "file:///media/index.htm");
  EXPECT_TRUE(isTrustedPageURL(String("file:///media/a.htm"), ""));
  EXPECT_FALSE(isTrustedPageURL(String("file:///media/a.htm"), "/media"));
  EXPECT_FALSE(isTrustedPageURL(String("file:///media/a.htm"), "/media/"));
  std::strcpy(_BrowserConfig::m_szHomeURLStr, "file:///index.htm");
}

TEST_F(PageTrust, APageInsideAnUntrustedPageIsUntrusted) {
  _HTMLPage web(nullptr, String(""), String("http://box/a.htm"), String());
  // The same address is trusted as a top page; here the page around it, the fifth argument, takes
  // that away.
  _HTMLPage inWeb(nullptr, String(""), String("file:///setup/m.htm"), String(), &web);
  EXPECT_FALSE(inWeb.isTrusted());
  _HTMLPage setup(nullptr, String(""), String("file:///setup/m.htm"), String());
  _HTMLPage inSetup(nullptr, String(""), String("file:///setup/n.htm"), String(), &setup);
  EXPECT_TRUE(inSetup.isTrusted());
}

TEST(PageRefusal, OneLineNamesWhatWasRefused) {
  testing::internal::CaptureStdout();
  refuseOnUntrustedPage("setup://save");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "refused on an untrusted page: setup://save\n");
}

TEST(PageViews, ATopPageMakesAtMost64ViewsInAll) {
  _HTMLPage top(nullptr, String(""), String("http://box/"), String());
  _HTMLPage inner(nullptr, String(""), String("http://box/f.htm"), String(), &top);
  testing::internal::CaptureStdout();
  int made = 0;
  // Both pages draw on one count: even turns ask the top page, odd turns the inner one. Turns 0 to
  // 63 succeed, 32 for each page, and 64 to 69 are refused with one line each.
  for (int i = 0; i < 70; ++i) made += (i % 2 ? inner : top).takeViewSlot("OBJECT") ? 1 : 0;
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(made, 64);
  std::string six;
  for (int i = 0; i < 6; ++i) six += "view limit reached, not shown: OBJECT\n";
  EXPECT_EQ(out, six);
  // A view that goes gives its slot back.
  inner.giveBackViewSlot();
  EXPECT_TRUE(top.takeViewSlot("EMBED"));
}

TEST(PageViews, TheNinthPageDeepMakesNone) {
  // Held by pointer, so a page keeps its address while the vector grows; the next page is given
  // that address.
  std::vector<std::unique_ptr<_HTMLPage>> pages;
  for (int depth = 0; depth < 9; ++depth)
    pages.push_back(std::make_unique<_HTMLPage>(nullptr, String(""), String("http://box/"), String(),
                                                pages.empty() ? nullptr : pages.back().get()));
  // pages[0] is the top page, so pages[7] is the eighth deep and pages[8] the ninth. Only this one
  // slot is taken, so the refusal below comes from the depth, not from the limit of 64.
  EXPECT_TRUE(pages[7]->takeViewSlot("IFRAME"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(pages[8]->takeViewSlot("IFRAME"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "view limit reached, not shown: IFRAME\n");
}

}  // namespace
