// Which links the full-screen player takes by their extension.
#include <gtest/gtest.h>

#include "browser/entry/PluginNames.h"
#include "browser/view/HtmlDocView.h"
#include "layout/tree/BrowserConfig.h"

namespace {

TEST(MediaLinks, ExtensionsOfThePlayerList) {
  _ObList list;
  list.addTail(new _BrNameString("mp", 2));
  list.addTail(new _BrNameString("ts", 2));
  _BrowserConfig::m_plsPginPlayer_filetype = &list;
  struct Row {
    const char* path;
    int place;
  } rows[] = {
      {"/a.mpg", 1}, {"/a.MP4", 1}, {"/b/c.ts", 2}, {"/a.txt", 0}, {"/a.htm", 0},
      // No extension: an http link of this kind is loaded as a page.
      {"/live", -1}, {"/", -1}, {"", -1},
  };
  for (const Row& r : rows) EXPECT_EQ(brIsWMPPlayerFileType(r.path, -1), r.place) << r.path;
  EXPECT_EQ(brIsWMPPlayerFileType("/a.mpg.txt", 6), 1);
  _BrowserConfig::m_plsPginPlayer_filetype = nullptr;
  EXPECT_EQ(brIsWMPPlayerFileType("/a.mpg", -1), 0);
  EXPECT_EQ(brIsWMPPlayerFileType(nullptr, -1), -1);
  while (_Object* o = list.removeHead()) delete o;
}

}  // namespace
