// The channel-list reader over a sample list written from the document
// format: every kind of channel, the running texts, the message file, the
// logo and the buffering notice, read as if fetched from
// "http://127.0.0.1:8080/list.ylm" on a 1280x720 screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "signage/documents/ChannelTable.h"
#include "signage/documents/HostCache.h"
#include "signage/documents/YLMReader.h"
#include "signage/tests/support/ChannelDump.h"
#include "signage/tests/support/DocumentBox.h"
#include "toolkit/draw/Colors.h"

namespace {

// Opens in binary mode so that the golden comparison sees the bytes as they are on disk. A file
// that cannot be opened reads as an empty string, so a caller that needs the contents has to check
// for that, as SetUp does.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sample list and its golden dump both live here, and the golden update writes here too, so it
// changes the copy in the source tree.
const std::string kData = std::string(QJN_SOURCE_DIR) + "/signage/tests/data/";

// The list holds untyped pointers, so the cast is unchecked: the caller names the type that was
// really stored. Positions count from 0, and the tests assert the list's count before they rely on
// fixed positions.
template <typename T>
T* nth(const _ObList& list, int index) {
  return static_cast<T*>(list.getAt(list.getIDPosition(index)));
}

// A String may hold a null pointer, which std::string must not be built from, so it becomes the
// empty text. Passing the length compares the whole String, not just the part up to a first zero
// byte.
std::string str(const String& s) { return s.data() ? std::string(s.data(), s.length()) : std::string(); }

class SampleList : public DocumentBox {
 protected:
  void SetUp() override {
    // A fatal failure inside the base SetUp returns only from that function. The wrapper makes
    // this one stop as well, before anything is read in a half-built box.
    ASSERT_NO_FATAL_FAILURE(DocumentBox::SetUp());
    text_ = readFile(kData + "sample_list.ylm");
    ASSERT_FALSE(text_.empty());
    // Cleared before parsing, so the counts cover only this list's reading. The host cache itself
    // is not cleared, and an earlier test may have filled it.
    testdouble::hostLookups().clear();
    list_.reset(parse_Main_YLM(text_.data(), static_cast<int>(text_.size()), &url_));
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    // Members are destroyed only after TearDown, so the list is released by hand while the box it
    // was read in is still up.
    list_.reset();
    DocumentBox::TearDown();
  }

  _RSSChannelItem* item(int i) { return nth<_RSSChannelItem>(list_->m_listItems, i); }
  // Valid only for positions 1 to 7 of the sample. Positions 0 and 8 hold a VOD menu and a
  // playlist, and this cast would read their memory as the wrong class.
  _RSSChannelVIDEO& video(int i) { return static_cast<_RSSChannelIPTV*>(item(i)->m_pContent)->m_Video; }

  std::string text_;
  _URL url_{String("http://127.0.0.1:8080/list.ylm")};
  std::unique_ptr<_RSSChannelXML> list_;
};

// m_nType tells which class m_pContent points to: 0 for the VOD menu, 1 for the live channels, 2
// for the playlist. The casts in the other tests depend on this. Channel numbers are one more than
// the position, so position 8 is channel 9.
TEST_F(SampleList, ChannelsKeepTheirKindsNumbersAndNames) {
  struct Row {
    int type, number;
    const char* name;
  };
  const Row rows[] = {
      {0, 1, "Movies"}, {1, 2, "HTTP TV"}, {1, 3, "UDP"}, {1, 4, "RTP"}, {1, 5, "RTSP"},
      {1, 6, "VOD over TCP"}, {1, 7, "QJTCP"}, {1, 8, "MMS"}, {2, 9, "Lobby"},
  };
  ASSERT_EQ(list_->m_listItems.m_nCount, 9);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(item(i)->m_nType, rows[i].type);
    EXPECT_EQ(item(i)->m_nChannelNo, rows[i].number);
    EXPECT_STREQ(item(i)->m_pszName, rows[i].name);
    EXPECT_NE(item(i)->m_pContent, nullptr);
  }
}

TEST_F(SampleList, LiveChannelsResolveTheirHostsOnceAndFillTheTable) {
  struct Row {
    int stream;
    const char *ip, *host;
    int port;
    const char* path;
    int aspect;
  };
  const Row rows[] = {
      {8, "10.1.2.3", "tv.example", 8000, "live/one.ts", 2},
      {10, "239.1.1.3", "239.1.1.3", 5000, nullptr, 0},
      {9, "239.1.1.4", "239.1.1.4", 5004, nullptr, 1},  // unknown aspect: the video setting's
      {11, "127.0.0.1", "127.0.0.1", 554, "live/five", 0},  // "@": the list's own host
      {7, "10.0.0.6", "10.0.0.6", 7000, "vod/six", 0},
      {7, "10.1.2.3", "tv.example", 80, "seven", 0},  // the scheme's default port
      {0, nullptr, nullptr, 80, nullptr, 0},  // MMS is no live stream
  };
  // The table has its own free function, so that is the deleter. It goes at the end of the test
  // body, before TearDown releases the list whose texts it points to.
  std::unique_ptr<HTTPChannelList, void (*)(HTTPChannelList*)> table(zelYLMChannel_MakeTable(list_.get()),
                                                                     zelYLMChannel_FreeTable);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->count, 9);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i + 1);
    const _RSSChannelVIDEO& v = video(i + 1);
    EXPECT_EQ(v.m_nStreamType, rows[i].stream);
    EXPECT_STREQ(v.m_pszIP, rows[i].ip);
    EXPECT_STREQ(v.m_pszHost, rows[i].host);
    EXPECT_EQ(v.m_nPort, rows[i].port);
    // EXPECT_STREQ takes two null pointers as equal, so a nullptr row demands that the path is
    // missing, not that it is empty.
    EXPECT_STREQ(v.m_pszPath, rows[i].path);
    EXPECT_EQ(v.m_nAspectRatio, rows[i].aspect);
    // Row i of the table is the channel at position i + 1.
    EXPECT_EQ(table->types[i + 1], v.m_nStreamType);
    // On char pointers EXPECT_EQ compares addresses, not characters. The table lends out the
    // channel's own texts without copying them, so it must not be used once those texts are gone.
    EXPECT_EQ(table->addresses[i + 1], v.m_pszIP);
    EXPECT_EQ(table->hosts[i + 1], v.m_pszHost);
    EXPECT_EQ(table->ports[i + 1], v.m_nPort);
    EXPECT_EQ(table->paths[i + 1], v.m_pszPath);
  }
  // The VOD and the playlist channel leave their rows empty.
  for (int i : {0, 8}) {
    EXPECT_EQ(table->types[i], 0);
    EXPECT_EQ(table->addresses[i], nullptr);
    EXPECT_EQ(table->hosts[i], nullptr);
    EXPECT_EQ(table->ports[i], 0);
    EXPECT_EQ(table->paths[i], nullptr);
  }
  // One cache node serves both channels on tv.example, looked up once,
  // whatever earlier tests of this program asked.
  EXPECT_EQ(video(1).m_pszIP, video(6).m_pszIP);
  EXPECT_EQ(video(1).m_pszHost, video(6).m_pszHost);
  // At most one, not exactly one: if an earlier test already put tv.example in the cache, reading
  // this list asks for it zero times.
  EXPECT_LE(testdouble::hostLookups()["tv.example"], 1);
  // count() is used because operator[] would add the very entry whose absence is checked.
  EXPECT_EQ(testdouble::hostLookups().count("mms"), 0u);
}

TEST_F(SampleList, RootSettingsRunningTextsLogoAndNotice) {
  // These five values differ from the defaults of 40, 20, 594, 1260 and 640 that an empty list
  // gets, so they show that the list's own settings were taken.
  EXPECT_EQ(list_->m_nMsgFontSize, 32);
  EXPECT_EQ(list_->m_nMsgLeft, 40);
  EXPECT_EQ(list_->m_nMsgTop, 600);
  EXPECT_EQ(list_->m_nMsgRight, 1240);
  EXPECT_EQ(list_->m_nMsgBottom, 660);

  ASSERT_NE(list_->m_pLogo, nullptr);
  EXPECT_EQ(urlText(list_->m_pLogo->m_urlSrc), "(1) HTTP://127.0.0.1/pictures/logo.png");  // port not carried
  EXPECT_EQ(list_->m_pLogo->m_nX, 1100);

  const _RSSChannelVIDEOSETTING& vs = list_->m_VideoSetting;
  // This is also the value the RTP channel gets in the live channel test, where its own aspect
  // ratio is unknown.
  EXPECT_EQ(vs.m_nAspectRatio, 1);
  EXPECT_EQ(vs.m_nBitrate, 4000);
  EXPECT_EQ(vs.m_nDiskBuffering, 2);
  ASSERT_NE(vs.m_pBufferingOsd, nullptr);
  EXPECT_EQ(urlText(*vs.m_pBufferingOsd->m_pUrlSrc), "(1) HTTP://127.0.0.1:8080/pictures/buffering.gif");
  EXPECT_EQ(str(vs.m_pBufferingOsd->m_strAlt), "Loading...");
  EXPECT_EQ(vs.m_pBufferingOsd->m_nFontSize, 48);
  EXPECT_EQ(vs.m_pBufferingOsd->m_nX, 600);
  EXPECT_EQ(vs.m_pBufferingOsd->m_nY, -1);  // missing: the default

  const _RSSChannelPLAYLIST_MARQUEE* first = list_->m_pMarquee[0];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_nColor, 0x0000FFu);
  EXPECT_EQ(first->m_nDirection, 2);
  EXPECT_EQ(first->m_nScrollDelay, 10);  // 5 is raised to the least delay
  EXPECT_EQ(urlText(first->m_urlSrc), "(1) HTTP://127.0.0.1:8080/runningtext/news.txt");
  const _RSSChannelPLAYLIST_MARQUEE* second = list_->m_pMarquee[1];
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->m_nDirection, 4);
  EXPECT_EQ(second->m_nColor, zelYELLOW);
  EXPECT_EQ(second->m_nFontSize, 40);
  // Already above the least delay of 10, so it is kept as given.
  EXPECT_EQ(second->m_nScrollDelay, 30);
  EXPECT_EQ(second->m_nScrollAmount, 2);
  EXPECT_EQ(second->m_urlSrc.getType(), URL_TYPE_FILE);  // inside the media mirror: kept

  const _RSSChannelIPTV_MSG* msg = static_cast<_RSSChannelIPTV*>(item(1)->m_pContent)->m_pMsg;
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(urlText(msg->m_urlSrc), "(1) HTTP://127.0.0.1:8080/iptvmsg/two.txt");
  EXPECT_EQ(msg->m_nInterval, 60);
  EXPECT_EQ(msg->m_bUTF8, 1);
}

TEST_F(SampleList, VodRowsIconsAndTheirLinks) {
  auto* vod = static_cast<_RSSChannelVODUI*>(item(0)->m_pContent);
  EXPECT_EQ(vod->m_listRows.m_nCount, 3);
  EXPECT_EQ(vod->m_nVisibleRows, 3);
  EXPECT_EQ(vod->m_nCurRow, 1);
  // The row number and the list position name the same row, here the second one, so code that
  // moves the selection has to change both together.
  EXPECT_EQ(vod->m_posCurRow, vod->m_listRows.getIDPosition(1));
  struct Icon {
    int row, column;
    const char *src, *href, *title;
  };
  // In reading order, row by row, with columns starting again at 0 in each row. The bracketed
  // number goes with the kind of address: 1 for HTTP, 8 for a file, 15 for RTSP, 26 where no
  // address is left. Delta's title keeps the characters &amp; and is not turned into a bare
  // ampersand.
  const Icon icons[] = {
      {0, 0, "(1) HTTP://127.0.0.1:8080/vod/pictures/a.jpg", "(1) HTTP://vod.example/new/a.xml", "Alpha"},
      {0, 1, "(1) HTTP://127.0.0.1:8080/vod/pictures/b.jpg", "(1) HTTP://vod.example/new/b.mpg", "Beta"},
      {0, 2, "(1) HTTP://cdn.example/c.jpg", "(15) RTSP://127.0.0.1/c", "Gamma"},
      {1, 0, "(1) HTTP://127.0.0.1:8080/vod/pictures/d.jpg", "(1) HTTP://127.0.0.1:8080/vod/d.xml", "Delta &amp; Co"},
      // A file under the mirror is kept; one outside it leaves no address.
      {2, 0, "(8) file:///media/pictures/e.jpg", "(26) -", "Echo"},
      {2, 1, "(26) -", "(26) -", "Foxtrot"},
  };
  // Runs on across the rows and is not reset, so it indexes the flat table above: 3 icons, then 1,
  // then 2.
  int n = 0;
  for (const _ListNode* r = vod->m_listRows.m_pFirst; r; r = r->m_pNext) {
    for (const _ListNode* i = static_cast<_RSSChannelVODUI_ROW*>(r->m_pObject)->m_listIcons.m_pFirst; i;
         i = i->m_pNext, ++n) {
      // Stops before a seventh icon could index past the table. The check after the loops catches
      // the opposite case, too few icons.
      ASSERT_LT(n, 6);
      SCOPED_TRACE(icons[n].title);
      auto* icon = static_cast<_RSSChannelVODUI_IMG*>(i->m_pObject);
      EXPECT_EQ(icon->m_nRow, icons[n].row);
      EXPECT_EQ(icon->m_nColumn, icons[n].column);
      EXPECT_EQ(urlText(icon->m_urlSrc), icons[n].src);
      EXPECT_EQ(urlText(icon->m_urlHref), icons[n].href);
      EXPECT_EQ(str(icon->m_strTitle), icons[n].title);
    }
  }
  EXPECT_EQ(n, 6);
}

TEST_F(SampleList, PlaylistFramesSortTimedAndLoopEntries) {
  auto* p = static_cast<_RSSChannelPLAYLIST*>(item(8)->m_pContent);
  ASSERT_NE(p->m_pVideoList, nullptr);
  const _RSSChannelPLAYLIST_VIDEOLIST* f = p->m_pVideoList;
  EXPECT_EQ(f->m_nRight, 959);
  // Entries with a time of day and entries of the loop are kept in two separate lists, so
  // positions count within each list and not across the frame.
  ASSERT_EQ(f->m_listTimed.m_nCount, 2);
  ASSERT_EQ(f->m_listLoop.m_nCount, 3);
  auto* morning = nth<_RSSChannelPLAYLIST_VIDEOIMG>(f->m_listTimed, 0);
  EXPECT_EQ(morning->m_nKind, 1);
  // Times of day are stored as seconds since midnight: 08:00 is 28800 and 09:00 is 32400.
  EXPECT_EQ(morning->m_nFrom, 8 * 3600);
  EXPECT_EQ(morning->m_nTo, 9 * 3600);
  auto* intro = nth<_RSSChannelPLAYLIST_VIDEOIMG>(f->m_listLoop, 0);
  EXPECT_EQ(urlText(intro->m_urlSrc), "(8) file:///media/videos/intro.mpg");
  auto* welcome = nth<_RSSChannelPLAYLIST_VIDEOIMG>(f->m_listLoop, 1);
  EXPECT_EQ(welcome->m_nKind, 0);
  EXPECT_EQ(welcome->m_nTo, 10);
  EXPECT_EQ(urlText(welcome->m_urlSrc), "(1) HTTP://127.0.0.1/pictures/welcome.jpg");
  // The entry loses its address but stays in the loop, which is why the count above is 3. Code
  // walking the loop has to expect entries without an address.
  auto* shadow = nth<_RSSChannelPLAYLIST_VIDEOIMG>(f->m_listLoop, 2);
  EXPECT_EQ(urlText(shadow->m_urlSrc), "(26) -");  // a file outside the mirror
  ASSERT_NE(p->m_pImgList[0], nullptr);
  ASSERT_NE(p->m_pImgList[1], nullptr);
  EXPECT_EQ(p->m_pImgList[0]->m_listImages.m_nCount, 2);
  EXPECT_EQ(p->m_pImgList[0]->m_nTime, 8);
  EXPECT_EQ(p->m_pImgList[1]->m_nTime, -1);
  EXPECT_EQ(p->m_pImgList[1]->m_nTop, 360);
}

TEST_F(SampleList, EveryFieldMatchesTheReviewedDump) {
  std::unique_ptr<HTTPChannelList, void (*)(HTTPChannelList*)> table(zelYLMChannel_MakeTable(list_.get()),
                                                                     zelYLMChannel_FreeTable);
  const std::string dump = dumpList(list_.get()) + dumpTable(table.get());
  const std::string golden = kData + "sample_list.golden";
  // Any value of the variable, even an empty one, rewrites the golden. The temporary stream closes
  // at the end of this statement, so the next line reads the finished file and compares the dump
  // with itself. Such a run passes whatever the dump holds; only the file's diff shows what
  // changed.
  if (getenv("QJN_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << dump;
  EXPECT_EQ(dump, readFile(golden));
}

// A list without its items still sets the name window from the screen size.
TEST_F(DocumentBox, DefaultNameWindowFollowsTheScreen) {
  const char text[] = "<ylm>";
  _URL url(String("http://127.0.0.1:8080/list.ylm"));
  // The root element is never closed, yet the reader still returns a list. sizeof counts the
  // terminating zero, so 1 is taken off and 5 characters are passed.
  std::unique_ptr<_RSSChannelXML> list(parse_Main_YLM(text, sizeof text - 1, &url));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->m_listItems.m_nCount, 0);
  EXPECT_EQ(list->m_nMsgFontSize, 40);
  EXPECT_EQ(list->m_nMsgLeft, 20);
  // On the 1280x720 screen the top is 594. The right edge, 1260, leaves the same 20 pixels as the
  // left, and the bottom, 640, lies 80 above the screen's end.
  EXPECT_EQ(list->m_nMsgTop, 720 - 126);
  EXPECT_EQ(list->m_nMsgRight, 1260);
  EXPECT_EQ(list->m_nMsgBottom, 640);
  EXPECT_EQ(zelYLMChannel_MakeTable(list.get()), nullptr);  // no channels, no table
}

// A host that cannot be resolved is asked again next time and meanwhile
// reads as "0.0.0.0", never as a missing text.
TEST_F(DocumentBox, FailedLookUpKeepsNothing) {
  testdouble::hostLookups().clear();
  const char* name = nullptr;
  // The name comes back even when the look-up fails, so a caller can store both texts without a
  // null check.
  EXPECT_STREQ(zel_GetHostIP("nowhere.invalid", &name), "0.0.0.0");
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(zel_GetHostIP("nowhere.invalid", nullptr), "0.0.0.0");
  // Two calls gave two look-ups, so the failure was not cached. Exactly 2 can be asked for because
  // the counts were cleared above.
  EXPECT_EQ(testdouble::hostLookups()["nowhere.invalid"], 2);
  const char* cached = nullptr;
  const char* first = zel_GetHostIP("cdn.example", &cached);
  EXPECT_STREQ(first, "10.9.9.9");
  EXPECT_STREQ(cached, "cdn.example");
  // The same pointer, not just the same text: the second call is answered from the cached entry.
  EXPECT_EQ(zel_GetHostIP("cdn.example", nullptr), first);
  EXPECT_LE(testdouble::hostLookups()["cdn.example"], 1);
}

// A list of live channels on `hosts` distinct dotted addresses, 10.a.b.c
// counted from `first`.
std::string liveList(int first, int hosts) {
  std::string s = "<?xml version=\"1.0\"?>\n<ylm>\n";
  for (int i = first; i < first + hosts; ++i) {
    // The shift binds tighter than the mask, so i >> 8 & 255 takes the second lowest byte. For i =
    // 1000 that gives 3, and the lowest byte is 232, so the address is 10.0.3.232.
    s += "<item><channel>" + std::to_string(i) + " - Live</channel><iptv><livevideo>http://10." +
         std::to_string(i >> 16 & 255) + "." + std::to_string(i >> 8 & 255) + "." + std::to_string(i & 255) +
         ":8000/live.ts</livevideo></iptv></item>\n";
  }
  return s + "</ylm>\n";
}

// Like SampleList::video, but for a list passed in, since these tests have no list_ member. It
// likewise expects the item to be a live channel.
_RSSChannelVIDEO& liveVideo(_RSSChannelXML* list, int index) {
  return static_cast<_RSSChannelIPTV*>(nth<_RSSChannelItem>(list->m_listItems, index)->m_pContent)->m_Video;
}

// Reloads keep the hosts of the list being read and of the one it replaces,
// never more: a box reloading its list for months holds a bounded cache, and
// the list still in use while its successor is read keeps valid texts.
TEST_F(DocumentBox, HostCacheHoldsTheLastTwoListsHosts) {
  _URL url{String("http://127.0.0.1:8080/list.ylm")};
  // The two ranges, 0 to 299 and 1000 to 1049, share no host. Repeats show that reading the same
  // list adds nothing, and the switches in both directions show the moment when two different sets
  // must be held at once.
  const struct {
    int first, hosts;
  } reloads[] = {{0, 300}, {0, 300}, {0, 300}, {1000, 50}, {1000, 50}, {0, 300}, {0, 300},
                 {0, 300}, {0, 300}, {0, 300}, {0, 300}, {0, 300}};
  // Lives outside the loop so that the previous list is still alive while the next one is parsed,
  // as in a running box.
  std::unique_ptr<_RSSChannelXML> before;
  int beforeFirst = 0;
  for (const auto& r : reloads) {
    const std::string text = liveList(r.first, r.hosts);
    std::unique_ptr<_RSSChannelXML> list(parse_Main_YLM(text.data(), static_cast<int>(text.size()), &url));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_listItems.m_nCount, r.hosts);
    // The worst case is a switch: 300 hosts of one list plus 50 of the other make 350. A cache
    // that never dropped anything would pass this too, so the final check asks for exactly 300.
    EXPECT_LE(zel_HostCacheSize(), static_cast<size_t>(300 + 50)) << r.first;
    // Every seventh channel is enough of a sample: 43 of 300, or 8 of 50.
    for (int i = 0; i < r.hosts; i += 7) {
      const int n = r.first + i;
      const std::string dotted = "10." + std::to_string(n >> 16 & 255) + "." + std::to_string(n >> 8 & 255) + "." +
                                 std::to_string(n & 255);
      EXPECT_STREQ(liveVideo(list.get(), i).m_pszIP, dotted.c_str());
      EXPECT_STREQ(liveVideo(list.get(), i).m_pszHost, dotted.c_str());
      // Pointer equality shows that the channel's text is the cache's own and no copy, so dropping
      // the entry would leave the channel with a dangling pointer. The call asks only for a host
      // already held, so it does not change the size being tested.
      EXPECT_EQ(zel_GetHostIP(dotted.c_str(), nullptr), liveVideo(list.get(), i).m_pszIP);
    }
    // The replaced list's texts are still whole (ASan reads them).
    if (before) {
      // Has to come before the move below, which frees this older list. Two bytes are enough
      // because both start values are below 65536.
      const std::string dotted = "10.0." + std::to_string(beforeFirst >> 8 & 255) + "." + std::to_string(beforeFirst & 255);
      EXPECT_STREQ(liveVideo(before.get(), 0).m_pszHost, dotted.c_str());
    }
    // Frees the list from two rounds back and leaves `list` empty, so this comes after all checks
    // of the round.
    before = std::move(list);
    beforeFirst = r.first;
  }
  // The same list read again and again holds just its own hosts.
  EXPECT_EQ(zel_HostCacheSize(), 300u);
}

}  // namespace
