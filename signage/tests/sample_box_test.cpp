// The sample box's demo content, prepared by scripts/prepare-box.sh into a
// fresh copy and read the way the box reads it: its own settings file, the
// channel list named by its "epgurl", the VOD page its menu links, and every
// file those documents name, found in the media mirror and decoded.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/BoxRoot.h"
#include "signage/documents/MediaMirror.h"
#include "signage/documents/VODPageReader.h"
#include "signage/documents/YLMReader.h"
#include "signage/tests/support/ChannelDump.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/device/Setup.h"
#include "toolkit/winsys/WinSys.h"
#include "webbase/image/Image.h"

namespace {

const std::string kSource = QJN_SOURCE_DIR;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

template <typename T>
T* nth(const _ObList& list, int index) {
  return static_cast<T*>(list.getAt(list.getIDPosition(index)));
}

std::string str(const String& s) { return s.data() ? std::string(s.data(), s.length()) : std::string(); }

std::string setting(const char* key) {
  char value[256] = {0};
  if (!zelSetup_GetItem_ByString(key, static_cast<int>(strlen(key)), value, sizeof value - 1)) return "";
  return value;
}

// The file on this machine a document's URL names, after checking that
// the box may read it: a file URL into the media mirror, of a regular,
// non-empty file. Empty when it may not.
std::string hostFile(const _URL& url) {
  std::string boxPath;
  const _FILESchemePart* part = url.getFILEPart();
  if (url.getType() != URL_TYPE_FILE || !part || !part->getFileSystemPath(boxPath)) {
    ADD_FAILURE() << urlText(url) << " is no file URL";
    return "";
  }
  if (!isInsideMediaMirror(boxPath)) {
    ADD_FAILURE() << boxPath << " is outside the media mirror";
    return "";
  }
  const std::string host = platform::resolvePath(boxPath);
  struct stat st;
  if (lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    ADD_FAILURE() << boxPath << " is missing, empty or no plain file";
    return "";
  }
  return host;
}

// Decodes a picture the way the box does; its size, or 0 x 0.
std::pair<int, int> pictureSize(const _URL& url) {
  const std::string bytes = readFile(hostFile(url));
  _Image image;
  const int ok = image.create(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<long>(bytes.size()));
  std::pair<int, int> size{0, 0};
  if (ok == 1 && image.isValid()) size = {image.m_lWidth, image.m_lHeight};
  image.remove();
  return size;
}

class SampleBox : public ::testing::Test {
 protected:
  // One prepared copy for the whole suite: making the clips and pictures is
  // the slow part.
  static void SetUpTestSuite() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qjnbox-sample-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    std::filesystem::copy_file(kSource + "/box/setup_value.ini", dir_ + "/setup_value.ini");
    // The sample's settings, on a headless screen of the sample's size.
    std::ofstream(dir_ + "/config.ini") << "[screen]\nwidth=1280\nheight=720\nvisible=0\n"
                                           "[system]\nflash=\"0\"\nsetup_file=\"setup_value.ini\"\n";
    const std::string log = dir_ + "/prepare.log";
    const std::string cmd = "bash '" + kSource + "/scripts/prepare-box.sh' '" + dir_ + "' >'" + log + "' 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << readFile(log);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  void SetUp() override {
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    oldCwd_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    platform::setBoxRootForTest(dir_ + "/root");
    zelGUI_hardware_init(100);
    winSys_ = std::make_unique<WinSys>(WinSys::kCoreOnly);
  }
  void TearDown() override {
    winSys_.reset();
    zelGUI_hardware_release();
    platform::setBoxRootForTest("");
    ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
  }

  // The channel list as the box finds it: at the file URL "epgurl" names.
  std::unique_ptr<_RSSChannelXML> readList() {
    _URL url{String(setting("epgurl").c_str())};
    const std::string text = readFile(hostFile(url));
    return std::unique_ptr<_RSSChannelXML>(parse_Main_YLM(text.data(), static_cast<int>(text.size()), &url));
  }

  static std::string dir_;
  std::string oldCwd_;
  std::unique_ptr<WinSys> winSys_;
};

std::string SampleBox::dir_;

TEST_F(SampleBox, SettingsNameAListInsideTheMirrorAndNoOtherHost) {
  EXPECT_EQ(setting("epgurl"), "file:///media/disk/ylm/list.ylm");
  EXPECT_EQ(setting("local_path"), "/media/disk/");
  // The control server is looked for on this machine only, and the media
  // sync stays off: the sample box talks to nothing beyond loopback.
  EXPECT_EQ(setting("magm_server"), "127.0.0.1");
  EXPECT_EQ(setting("auto_sync"), "0");
}

TEST_F(SampleBox, ChannelsAreLobbyHallAndMovies) {
  auto list = readList();
  ASSERT_NE(list, nullptr);
  struct Row {
    int type, number;
    const char* name;
  };
  const Row rows[] = {
      {XMLCHANNEL_TYPE_PLAYLIST, 1, "Lobby"},
      {XMLCHANNEL_TYPE_PLAYLIST, 2, "Hall"},
      {XMLCHANNEL_TYPE_VODUI, 3, "Movies"},
  };
  ASSERT_EQ(list->m_listItems.m_nCount, 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i].name);
    const auto* item = nth<_RSSChannelItem>(list->m_listItems, i);
    EXPECT_EQ(item->m_nType, rows[i].type);
    EXPECT_EQ(item->m_nChannelNo, rows[i].number);
    EXPECT_STREQ(item->m_pszName, rows[i].name);
    EXPECT_NE(item->m_pContent, nullptr);
  }
}

TEST_F(SampleBox, PlaylistFramesShowPicturesSizedToTheirWindowsAndClips) {
  auto list = readList();
  ASSERT_NE(list, nullptr);
  // An entry of a video frame: a picture with its delay and size, or a clip
  // (size 0 x 0).
  struct Entry {
    int kind, delay;
    const char* path;
    int width, height;
  };
  struct Frame {
    int channel;
    int left, top, right, bottom;
    std::vector<Entry> entries;
  };
  const Frame frames[] = {
      {0, 0, 0, 959, 539,
       {{0, 8, "/media/disk/pictures/welcome.jpg", 960, 540},
        {1, -1, "/media/disk/videos/clip1.ts", 0, 0},
        {1, -1, "/media/disk/videos/clip2.ts", 0, 0}}},
      {1, 0, 0, 1279, 719,
       {{1, -1, "/media/disk/videos/clip1.ts", 0, 0}, {1, -1, "/media/disk/videos/clip2.ts", 0, 0}}},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.channel);
    const auto* playlist =
        static_cast<_RSSChannelPLAYLIST*>(nth<_RSSChannelItem>(list->m_listItems, f.channel)->m_pContent);
    const _RSSChannelPLAYLIST_VIDEOLIST* video = playlist->m_pVideoList;
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->m_nLeft, f.left);
    EXPECT_EQ(video->m_nTop, f.top);
    EXPECT_EQ(video->m_nRight, f.right);
    EXPECT_EQ(video->m_nBottom, f.bottom);
    EXPECT_EQ(video->m_listTimed.m_nCount, 0);
    ASSERT_EQ(video->m_listLoop.m_nCount, static_cast<int>(f.entries.size()));
    for (size_t i = 0; i < f.entries.size(); ++i) {
      const Entry& e = f.entries[i];
      SCOPED_TRACE(e.path);
      const auto* entry = nth<_RSSChannelPLAYLIST_VIDEOIMG>(video->m_listLoop, static_cast<int>(i));
      EXPECT_EQ(entry->m_nKind, e.kind);
      EXPECT_EQ(entry->m_nTo, e.delay);
      EXPECT_EQ(urlText(entry->m_urlSrc), std::string("(8) file://") + e.path);
      if (e.kind == 0) {
        EXPECT_EQ(pictureSize(entry->m_urlSrc), std::make_pair(e.width, e.height));
      } else {
        // A transport stream, as the decoder takes it: whole 188-byte
        // packets, each starting with the sync byte.
        const std::string ts = readFile(hostFile(entry->m_urlSrc));
        ASSERT_FALSE(ts.empty());
        EXPECT_EQ(ts.size() % 188, 0u);
        for (size_t at = 0; at < ts.size(); at += 188)
          if (ts[at] != 0x47) {
            ADD_FAILURE() << "no sync byte at " << at;
            break;
          }
      }
    }
  }

  // The Lobby's two slide-shows: pictures of their windows' sizes, the
  // first one turning every 6 s, the second one held.
  struct Slides {
    int index;
    int left, top, right, bottom, time;
    std::vector<const char*> paths;
  };
  const Slides slides[] = {
      {0, 960, 0, 1279, 359, 6,
       {"/media/disk/pictures/slide1.jpg", "/media/disk/pictures/slide2.png", "/media/disk/pictures/slide3.gif"}},
      {1, 960, 360, 1279, 639, -1, {"/media/disk/pictures/today.png"}},
  };
  const auto* lobby = static_cast<_RSSChannelPLAYLIST*>(nth<_RSSChannelItem>(list->m_listItems, 0)->m_pContent);
  for (const Slides& s : slides) {
    SCOPED_TRACE(s.index);
    const _RSSChannelPLAYLIST_IMGLIST* frame = lobby->m_pImgList[s.index];
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_nLeft, s.left);
    EXPECT_EQ(frame->m_nTop, s.top);
    EXPECT_EQ(frame->m_nRight, s.right);
    EXPECT_EQ(frame->m_nBottom, s.bottom);
    EXPECT_EQ(frame->m_nTime, s.time);
    ASSERT_EQ(frame->m_listImages.m_nCount, static_cast<int>(s.paths.size()));
    for (size_t i = 0; i < s.paths.size(); ++i) {
      SCOPED_TRACE(s.paths[i]);
      const auto* picture = nth<_RSSChannelPLAYLIST_SMALL_IMG>(frame->m_listImages, static_cast<int>(i));
      EXPECT_EQ(urlText(picture->m_urlSrc), std::string("(8) file://") + s.paths[i]);
      EXPECT_EQ(pictureSize(picture->m_urlSrc), std::make_pair(s.right + 1 - s.left, s.bottom + 1 - s.top));
    }
  }
  const auto* hall = static_cast<_RSSChannelPLAYLIST*>(nth<_RSSChannelItem>(list->m_listItems, 1)->m_pContent);
  EXPECT_EQ(hall->m_pImgList[0], nullptr);
  EXPECT_EQ(hall->m_pImgList[1], nullptr);
}

TEST_F(SampleBox, RunningTextScrollsTheUtf16NewsAlongTheBottom) {
  auto list = readList();
  ASSERT_NE(list, nullptr);
  const _RSSChannelPLAYLIST_MARQUEE* marquee = list->m_pMarquee[0];
  ASSERT_NE(marquee, nullptr);
  EXPECT_EQ(list->m_pMarquee[1], nullptr);
  EXPECT_EQ(urlText(marquee->m_urlSrc), "(8) file:///media/disk/runningtext/news.txt");
  EXPECT_EQ(marquee->m_nLeft, 0);
  EXPECT_EQ(marquee->m_nTop, 660);
  EXPECT_EQ(marquee->m_nRight, 1279);
  EXPECT_EQ(marquee->m_nBottom, 710);
  EXPECT_EQ(marquee->m_nDirection, 1);  // scrolling left
  EXPECT_GT(marquee->m_nScrollAmount, 0);
  // Fits the band.
  EXPECT_LE(marquee->m_nFontSize, marquee->m_nBottom + 1 - marquee->m_nTop);
  // The text is the committed news, as UTF-16 little-endian behind its mark.
  const std::string text = readFile(hostFile(marquee->m_urlSrc));
  const std::string news = readFile(kSource + "/box/content/runningtext/news.txt");
  ASSERT_FALSE(news.empty());
  ASSERT_EQ(text.size(), 2 + 2 * news.size());
  EXPECT_EQ(text.substr(0, 2), std::string("\xFF\xFE", 2));
  for (size_t i = 0; i < news.size(); ++i) {
    ASSERT_EQ(text[2 + 2 * i], news[i]) << i;
    ASSERT_EQ(text[3 + 2 * i], '\0') << i;
  }
}

TEST_F(SampleBox, ChannelNameWindowCoversNoOtherWindow) {
  auto list = readList();
  ASSERT_NE(list, nullptr);
  struct Rect {
    const char* what;
    int left, top, right, bottom;
  };
  const Rect name{"name", list->m_nMsgLeft, list->m_nMsgTop, list->m_nMsgRight, list->m_nMsgBottom};
  std::vector<Rect> others;
  for (int i = 0; i < list->m_listItems.m_nCount; ++i) {
    const auto* item = nth<_RSSChannelItem>(list->m_listItems, i);
    if (item->m_nType != XMLCHANNEL_TYPE_PLAYLIST) continue;
    const auto* playlist = static_cast<_RSSChannelPLAYLIST*>(item->m_pContent);
    const _RSSChannelPLAYLIST_VIDEOLIST* v = playlist->m_pVideoList;
    // A full-screen frame lies under everything by design.
    if (v && !(v->m_nLeft == 0 && v->m_nTop == 0 && v->m_nRight == 1279 && v->m_nBottom == 719))
      others.push_back({"video frame", v->m_nLeft, v->m_nTop, v->m_nRight, v->m_nBottom});
    for (const _RSSChannelPLAYLIST_IMGLIST* f : playlist->m_pImgList)
      if (f) others.push_back({"slide-show", f->m_nLeft, f->m_nTop, f->m_nRight, f->m_nBottom});
  }
  for (const _RSSChannelPLAYLIST_MARQUEE* m : list->m_pMarquee)
    if (m) others.push_back({"running text", m->m_nLeft, m->m_nTop, m->m_nRight, m->m_nBottom});
  ASSERT_EQ(others.size(), 4u);
  EXPECT_LE(list->m_nMsgFontSize, name.bottom + 1 - name.top);
  for (const Rect& o : others) {
    SCOPED_TRACE(o.what);
    const bool apart = name.right < o.left || o.right < name.left || name.bottom < o.top || o.bottom < name.top;
    EXPECT_TRUE(apart) << o.left << "," << o.top << "," << o.right << "," << o.bottom;
  }
}

// A VOD menu's rows: title, and per icon its picture, link and title.
struct Icon {
  const char* picture;
  const char* link;
  const char* title;
};
struct Row {
  const char* title;
  std::vector<Icon> icons;
};

void expectMenu(const _RSSChannelVODUI* menu, const std::vector<Row>& rows) {
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->m_listRows.m_nCount, static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(rows[r].title);
    const auto* row = nth<_RSSChannelVODUI_ROW>(menu->m_listRows, static_cast<int>(r));
    EXPECT_EQ(str(row->m_strTitle), rows[r].title);
    ASSERT_EQ(row->m_listIcons.m_nCount, static_cast<int>(rows[r].icons.size()));
    for (size_t i = 0; i < rows[r].icons.size(); ++i) {
      const Icon& want = rows[r].icons[i];
      SCOPED_TRACE(i);
      const auto* icon = nth<_RSSChannelVODUI_IMG>(row->m_listIcons, static_cast<int>(i));
      EXPECT_EQ(urlText(icon->m_urlSrc), std::string("(8) file://") + want.picture);
      EXPECT_EQ(urlText(icon->m_urlHref), std::string("(8) file://") + want.link);
      EXPECT_EQ(str(icon->m_strTitle), want.title);
    }
  }
}

// Every picture and link of a menu can be read, and every picture decodes.
void expectMenuFilesUsable(const _RSSChannelVODUI* menu) {
  for (int r = 0; r < menu->m_listRows.m_nCount; ++r) {
    const auto* row = nth<_RSSChannelVODUI_ROW>(menu->m_listRows, r);
    for (int i = 0; i < row->m_listIcons.m_nCount; ++i) {
      const auto* icon = nth<_RSSChannelVODUI_IMG>(row->m_listIcons, i);
      SCOPED_TRACE(urlText(icon->m_urlSrc));
      EXPECT_NE(pictureSize(icon->m_urlSrc), std::make_pair(0, 0));
      EXPECT_FALSE(hostFile(icon->m_urlHref).empty());
    }
  }
}

const _RSSChannelVODUI_IMG* selectedIcon(const _RSSChannelVODUI* menu) {
  const auto* row = static_cast<_RSSChannelVODUI_ROW*>(menu->m_listRows.getAt(menu->m_posCurRow));
  return row ? static_cast<_RSSChannelVODUI_IMG*>(row->m_listIcons.getAt(row->m_posCurIcon)) : nullptr;
}

TEST_F(SampleBox, MoviesMenuOpensOnItsSecondPageWhoseFilesAreThere) {
  auto list = readList();
  ASSERT_NE(list, nullptr);
  const auto* menu = static_cast<_RSSChannelVODUI*>(nth<_RSSChannelItem>(list->m_listItems, 2)->m_pContent);
  const Icon clip1{"/media/disk/vod/pics/clip1.jpg", "/media/disk/videos/clip1.ts", "Test card 2.99"};
  const Icon clip2{"/media/disk/vod/pics/clip2.png", "/media/disk/videos/clip2.ts", "Bars 1.99"};
  const Icon more{"/media/disk/vod/pics/more.gif", "/media/disk/vod/page2.xml", "More films"};
  ASSERT_NO_FATAL_FAILURE(expectMenu(menu, {{"New this week", {clip1, clip2}}, {"All films", {clip1, more, clip2}}}));
  // The menu opens on the lower row's middle icon: the second page.
  EXPECT_EQ(menu->m_nVisibleRows, 2);
  EXPECT_EQ(menu->m_nCurRow, 1);
  const _RSSChannelVODUI_IMG* selected = selectedIcon(menu);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(urlText(selected->m_urlHref), "(8) file:///media/disk/vod/page2.xml");
  expectMenuFilesUsable(menu);
  ASSERT_NE(list->m_pLogo, nullptr);
  EXPECT_NE(pictureSize(list->m_pLogo->m_urlSrc), std::make_pair(0, 0));

  // The second page, read from where the icon leads.
  _URL pageUrl;
  pageUrl.copy(selected->m_urlHref);
  const std::string text = readFile(hostFile(pageUrl));
  std::unique_ptr<_RSSChannelVOD_YLM> page(parse_XML_VODUI(text.data(), static_cast<int>(text.size()), &pageUrl));
  ASSERT_NE(page, nullptr);
  ASSERT_NO_FATAL_FAILURE(
      expectMenu(page->m_pVodUI, {{"Classics",
                                   {{"/media/disk/vod/pics/page2a.png", "/media/disk/videos/clip2.ts", "Bars 0.99"},
                                    {"/media/disk/vod/pics/page2b.jpg", "/media/disk/videos/clip1.ts", "Test card 0.99"},
                                    {"/media/disk/vod/pics/page2c.gif", "/media/disk/videos/clip2.ts", "Bars 0.99"}}}}));
  expectMenuFilesUsable(page->m_pVodUI);
  ASSERT_NE(page->m_pLogo, nullptr);
  // Its own logo, so a viewer sees the page change.
  EXPECT_EQ(urlText(page->m_pLogo->m_urlSrc), "(8) file:///media/disk/vod/pics/logo2.png");
  EXPECT_NE(pictureSize(page->m_pLogo->m_urlSrc), std::make_pair(0, 0));
}

TEST_F(SampleBox, PreparingAgainKeepsWhatIsThere) {
  // A re-run makes only what is missing: a clip is not made anew.
  const std::string clip = dir_ + "/root/media/disk/videos/clip1.ts";
  const std::string before = readFile(clip);
  ASSERT_FALSE(before.empty());
  std::ofstream(clip, std::ios::app) << "kept";
  std::filesystem::remove(dir_ + "/root/media/disk/pictures/today.png");
  const std::string log = dir_ + "/prepare-again.log";
  const std::string cmd = "bash '" + kSource + "/scripts/prepare-box.sh' '" + dir_ + "' >'" + log + "' 2>&1";
  ASSERT_EQ(system(cmd.c_str()), 0) << readFile(log);
  EXPECT_EQ(readFile(clip), before + "kept");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ + "/root/media/disk/pictures/today.png"));
  // Leave the copy as it was for the other cases.
  std::filesystem::resize_file(clip, before.size());
}

}  // namespace
