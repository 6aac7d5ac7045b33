// The edge cases of the channel-list records, their attributes, the two
// readers and the channel state, as one table: each case reads its snippet
// (a channel list or a VOD page) and checks what it must give. ASan runs
// these with leak detection, so every case also proves that what a reader
// replaced or a record owned was freed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/BoxRoot.h"
#include "signage/documents/ChannelAttributes.h"
#include "signage/documents/ChannelState.h"
#include "signage/documents/ChannelTable.h"
#include "signage/documents/HostCache.h"
#include "signage/documents/VODPageReader.h"
#include "signage/documents/YLMReader.h"
#include "signage/tests/support/ChannelDump.h"
#include "signage/tests/support/DocumentBox.h"
#include "toolkit/device/Setup.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/image/Image.h"

namespace {

// Which reader the runner calls: kList goes through parse_Main_YLM, kPage through parse_XML_VODUI.
// kNothing calls neither, so its check gets two null pointers and does the whole case itself.
enum Kind { kList, kPage, kNothing };

// What the reader gave for one case, at most one pointer set. The runner deletes both after the
// check, so a check that deletes the list or hands it to the channel state must set the pointer to
// null, or it would be freed twice.
struct Read {
  _RSSChannelXML* list = nullptr;
  _RSSChannelVOD_YLM* page = nullptr;
};

// One row of the table. The fields are filled by position, so the order name, kind, text, check,
// url has to stay as it is.
struct Case {
  const char* name;
  Kind kind;
  std::string text;
  std::function<void(Read&)> check;
  // The address the snippet counts as read from: relative addresses and "@" are resolved against
  // it. It stands last so that a case can leave it out, and the few that need another base give it
  // after their check.
  const char* url = "http://127.0.0.1:8080/list.ylm";
};

// The index counts from 0, and a place the list does not have gives null. The cast is unchecked,
// so T must be the type the list really holds.
template <typename T>
T* nth(const _ObList& list, int index) {
  void* pos = list.getIDPosition(index);
  return pos ? static_cast<T*>(list.getAt(pos)) : nullptr;
}

// Copies by length, so a NUL inside the text would not cut it short. A String without data reads
// as empty.
std::string str(const String& s) { return s.data() ? std::string(s.data(), s.length()) : std::string(); }
// Lets a null name be compared and printed, and keeps it distinct from an empty one: null reads
// "(null)", "" stays "".
std::string cstr(const char* s) { return s ? s : "(null)"; }

_RSSChannelItem* item(Read& r, int i) { return nth<_RSSChannelItem>(r.list->m_listItems, i); }
// The content pointer means nothing without the item's type, so the type is checked before the
// cast. An item that is missing or of another kind gives null; the callers that use the result at
// once would crash on it.
_RSSChannelVODUI* vodOf(_RSSChannelItem* it) {
  return it && it->m_nType == XMLCHANNEL_TYPE_VODUI ? static_cast<_RSSChannelVODUI*>(it->m_pContent) : nullptr;
}
_RSSChannelIPTV* iptvOf(_RSSChannelItem* it) {
  return it && it->m_nType == XMLCHANNEL_TYPE_IPTV ? static_cast<_RSSChannelIPTV*>(it->m_pContent) : nullptr;
}
_RSSChannelPLAYLIST* playlistOf(_RSSChannelItem* it) {
  return it && it->m_nType == XMLCHANNEL_TYPE_PLAYLIST ? static_cast<_RSSChannelPLAYLIST*>(it->m_pContent)
                                                      : nullptr;
}
// Unlike the item helpers this one needs a real menu: a null v is dereferenced. Only a row number
// past the end gives null.
_RSSChannelVODUI_ROW* rowOf(_RSSChannelVODUI* v, int i) { return nth<_RSSChannelVODUI_ROW>(v->m_listRows, i); }
_RSSChannelVODUI_IMG* iconOf(_RSSChannelVODUI_ROW* r, int i) {
  return nth<_RSSChannelVODUI_IMG>(r->m_listIcons, i);
}

// (visible, selected) per row of a menu after init.
std::vector<std::pair<int, int>> rowSelections(_RSSChannelVODUI* v) {
  std::vector<std::pair<int, int>> out;
  for (_ListNode* n = v->m_listRows.m_pFirst; n; n = n->m_pNext) {
    auto* r = static_cast<_RSSChannelVODUI_ROW*>(n->m_pObject);
    out.emplace_back(r->m_nVisibleIcons, r->m_nCurIcon);
    // The selection is stored twice, as a number and as a list position. Each menu that passes
    // through here is also checked for the two agreeing, empty rows included.
    EXPECT_EQ(r->m_posCurIcon, r->m_listIcons.getIDPosition(r->m_nCurIcon));
  }
  return out;
}
using Selections = std::vector<std::pair<int, int>>;

// A vod of frames holding the given numbers of icons.
std::string vodFrames(std::initializer_list<int> icons, const char* open = "<vod>") {
  std::string s = open;
  // A count of 0 still writes its frame, so {0, 2} gives one empty row and then a row of two
  // icons.
  for (int n : icons) {
    s += "<frame>";
    for (int i = 0; i < n; ++i) s += "<icon src=\"p.jpg\">t</icon>";
    s += "</frame>";
  }
  return s + "</vod>";
}

// A message line that counts its own deletion.
int g_deletedLines = 0;
// Lets the setIPTVMsg cases count how many lines were really deleted, which a leak report alone
// would not tell at the point of the call.
class CountedTitle : public _RSSChannelTitle {
 public:
  // The text is a heap copy because the base takes it over: this class keeps no pointer to free it
  // by.
  CountedTitle() : _RSSChannelTitle(strdup("line"), -1) {}
  // The base destructor is virtual, so deleting a line through a base pointer still arrives here
  // and is counted.
  ~CountedTitle() override { ++g_deletedLines; }
};
// Gives a new list of n new lines. The caller owns both until it passes them to setIPTVMsg.
_ObList* linesOf(int n) {
  auto* lines = new _ObList();
  for (int i = 0; i < n; ++i) lines->addTail(new CountedTitle());
  return lines;
}

// Needs a list with a first marquee; neither pointer is checked.
std::string marqueeSrc(Read& r) { return urlText(r.list->m_pMarquee[0]->m_urlSrc); }

// The table is built once, at the first call, and its cases run in this order in one process. A
// case that changes shared state, such as the kept list or a setting, has to put it back before it
// ends, or later cases read the wrong thing.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // ---- channel state
      {"without a list the state answers null, 0 and 1", kNothing, "", [](Read&) {
         // These answers hold only while no list is kept. The index is the odd one: it answers 1,
         // the first row, where the pointers are null and the aspect ratio is 0.
         EXPECT_EQ(zelYLMChannel_GetList(), nullptr);
         EXPECT_EQ(_zel_get_channel_playlist(), nullptr);
         EXPECT_EQ(getIPTVMsg(), nullptr);
         EXPECT_EQ(zelYLMChannel_getIPTVBufferingOsd(), nullptr);
         EXPECT_EQ(zelYLMChannel_getIPTVaspectratio(), 0);
         EXPECT_EQ(_zel_get_channel_index(), 1);
         EXPECT_EQ(_zel_get_channel_marquee(), nullptr);
         EXPECT_EQ(zelXMLVODUI_CREATE_HOME(), nullptr);
       }},
      {"setIPTVMsg without a record deletes the lines and their list", kNothing, "", [](Read&) {
         g_deletedLines = 0;
         // With no record to take them, the lines would have no owner after the call, so the call
         // itself must free the list and its three lines.
         setIPTVMsg(linesOf(3), nullptr);
         EXPECT_EQ(g_deletedLines, 3);
       }},
      {"setIPTVMsg replaces the record's lines and resets its cursor", kNothing, "", [](Read&) {
         _RSSChannelIPTV_MSG msg;
         setIPTVMsg(linesOf(2), &msg);
         // The cursor is set on a node of the old list, which the next call frees. If it were not
         // reset to null it would point into freed memory.
         msg.m_nTickerValue = msg.m_pLines->m_pFirst;
         g_deletedLines = 0;
         _ObList* fresh = linesOf(1);
         setIPTVMsg(fresh, &msg);
         EXPECT_EQ(g_deletedLines, 2);
         // The same pointer, not an equal list: the record takes over the list it is given. Its
         // line is freed when msg goes out of scope, after the count was checked.
         EXPECT_EQ(msg.m_pLines, fresh);
         EXPECT_EQ(msg.m_nTickerValue, nullptr);
       }},
      {"a playlist then a live channel: table row 2 is the live one", kList,
       "<ylm><videosetting><buffering_logo alt=\"wait\"></buffering_logo></videosetting>"
       "<item><channel>4 - P</channel><playlist></playlist></item>"
       "<item><channel>9 - L</channel><iptv><livevideo aspectratio=\"4x3\">udp://239.0.0.9:1234</livevideo>"
       "<msg src=\"m.txt\"></msg></iptv></item></ylm>",
       [](Read& r) {
         // The table is made from the list first, because the next call hands both to the channel
         // state.
         HTTPChannelList* table = zelYLMChannel_MakeTable(r.list);
         zelYLMChannel_Keep(r.list, table);
         r.list = nullptr;  // the state owns it now
         ASSERT_EQ(zelYLMChannel_GetList(), table);
         // The playlist has a row too, with stream type 0, so the table's rows match the items one
         // for one and the live channel stands at array place 1.
         EXPECT_EQ(table->count, 2);
         EXPECT_EQ(table->types[0], 0);
         EXPECT_EQ(table->types[1], YLM_STREAM_UDP);
         EXPECT_STREQ(table->addresses[1], "239.0.0.9");
         // Two different numbers for the same channel: 4 comes from its text "4 - P", while the
         // index is its place in the list, counted from 1.
         EXPECT_EQ(_zel_get_channel(), 4);
         EXPECT_EQ(_zel_get_channel_index(), 1);
         EXPECT_NE(_zel_get_channel_playlist(), nullptr);
         EXPECT_EQ(getIPTVMsg(), nullptr);
         EXPECT_NE(zelYLMChannel_getIPTVBufferingOsd(), nullptr);
         // Moving the position to the last item is all that changes here; the getters below then
         // answer for that item. The playlist turns null, the message record appears, and the
         // index becomes 2.
         _zel_set_channel_position(zelYLMChannel_GetXML()->m_listItems.m_pLast);
         EXPECT_EQ(_zel_get_channel_index(), 2);
         EXPECT_EQ(_zel_get_channel_playlist(), nullptr);
         EXPECT_NE(getIPTVMsg(), nullptr);
         // 2 is the value of "4x3", taken from the live channel's own attribute.
         EXPECT_EQ(zelYLMChannel_getIPTVaspectratio(), 2);
         // Gives up the list and table, so the cases after this one again start without a list.
         // Neither pointer may be used from here on.
         zelYLMChannel_Drop();
         EXPECT_EQ(zelYLMChannel_GetList(), nullptr);
       }},
      {"the home page borrows the list's logo, setting and first menu", kList,
       "<ylm><logo src=\"l.png\"></logo><item><iptv></iptv></item><item></item>"
       "<item><vod><frame><icon>a</icon></frame></vod></item></ylm>",
       [](Read& r) {
         // A second pointer to the list is kept because r.list is cleared below, while the home
         // page's records must be compared with the list's own.
         _RSSChannelXML* list = r.list;
         zelYLMChannel_Keep(list, zelYLMChannel_MakeTable(list));
         r.list = nullptr;
         std::unique_ptr<_RSSChannelVOD_YLM> home(zelXMLVODUI_CREATE_HOME());
         ASSERT_NE(home, nullptr);
         EXPECT_EQ(home->m_pLogo, list->m_pLogo);
         EXPECT_EQ(home->m_pVideoSetting, &list->m_VideoSetting);
         // The menu is that of item 2: item 0 is a live channel and item 1 is empty, so both are
         // skipped in the search for a vod.
         EXPECT_EQ(home->m_pVodUI, vodOf(nth<_RSSChannelItem>(list->m_listItems, 2)));
         // One sum for three flags of 0 or 1: it reaches 3 only if each record is marked borrowed.
         EXPECT_EQ(home->m_bLogoBorrowed + home->m_bVideoSettingBorrowed + home->m_bVodUIBorrowed, 3);
         home.reset();  // must leave the list's records alive
         // Reads the menu after the home page is gone. Had the page freed it, ASan would stop
         // here.
         EXPECT_EQ(zelXMLVODUI_GET_HOME_VOD()->m_listRows.m_nCount, 1);
         zelYLMChannel_Drop();
       }},

      // ---- records
      {"init: rows of 0, 1, 2, 7 and 12 icons", kList, "<ylm><item>" + vodFrames({0, 1, 2, 7, 12}) + "</item>",
       [](Read& r) {
         _RSSChannelVODUI* v = vodOf(item(r, 0));
         ASSERT_NE(v, nullptr);
         // The five rows show as 3, and the current row is half of that rounded down, 3 / 2 = 1.
         EXPECT_EQ(v->m_nVisibleRows, 3);
         EXPECT_EQ(v->m_nCurRow, 1);
         EXPECT_EQ(v->m_posCurRow, v->m_listRows.getIDPosition(1));
         // Each pair follows one rule: at most 7 icons show, and the middle one is selected,
         // visible / 2 rounded down. So 2 icons give 1, while 7 and 12 both show 7 and give 3.
         EXPECT_EQ(rowSelections(v), (Selections{{0, 0}, {1, 0}, {2, 1}, {7, 3}, {7, 3}}));
       }},
      {"a page owns what its flags do not mark borrowed", kNothing, "", [](Read&) {
         // These records live on the stack and are destroyed at the end of the case, so a page
         // that deleted them would free memory that never came from new.
         _RSSChannelLOGO_IMG logo;
         _RSSChannelVIDEOSETTING setting;
         _RSSChannelVODUI menu;
         auto* borrowing = new _RSSChannelVOD_YLM();
         borrowing->m_pLogo = &logo;
         borrowing->m_pVideoSetting = &setting;
         borrowing->m_pVodUI = &menu;
         borrowing->m_bLogoBorrowed = borrowing->m_bVideoSettingBorrowed = borrowing->m_bVodUIBorrowed = 1;
         delete borrowing;  // a double free here would be caught
         // The flags are left as the constructor set them, which must mean owned. The buffering
         // notice is one level deeper: it is freed by the setting, which is freed by the page.
         auto* owning = new _RSSChannelVOD_YLM();
         owning->m_pLogo = new _RSSChannelLOGO_IMG();
         owning->m_pVideoSetting = new _RSSChannelVIDEOSETTING();
         owning->m_pVideoSetting->m_pBufferingOsd = new _RSSChanne_BUFFERING_OSD();
         owning->m_pVodUI = new _RSSChannelVODUI();
         delete owning;  // a leak here would be caught
       }},
      {"pictures and paint ports filled in later go with their records", kPage,
       "<ylm><logo></logo><vod><frame><icon src=\"a.jpg\">A</icon></frame></vod></ylm>", [](Read& r) {
         // The case stands in for the drawing code, which fills these pointers after the reading.
         // Nothing is freed here; the runner's delete of the page has to reach each of them.
         _RSSChannelVODUI_ROW* row = rowOf(r.page->m_pVodUI, 0);
         _RSSChannelVODUI_IMG* icon = iconOf(row, 0);
         row->m_pTitlePort = zelPaintPort_Create(8, 8);
         icon->m_pImagePort = zelPaintPort_Create(8, 8);
         icon->m_pTitlePort = zelPaintPort_Create(8, 8);
         icon->m_pImage = new _Image();
         r.page->m_pLogo->m_pImage = new _Image();
         // If no port had been made there would be nothing to leak, and the case would pass
         // without proving anything.
         ASSERT_NE(icon->m_pImagePort, nullptr);  // a leak on delete would be caught
       }},
      {"items without content, no logo, texts or notice are freed cleanly", kList,
       "<ylm><item></item><item><channel>3 - x</channel></item></ylm>", [](Read& r) {
         ASSERT_EQ(r.list->m_listItems.m_nCount, 2);
         // An item with only a channel text keeps type 0 and null content, and its delete must
         // cope with that.
         EXPECT_EQ(item(r, 1)->m_nType, 0);
         EXPECT_EQ(item(r, 1)->m_pContent, nullptr);
         EXPECT_EQ(r.list->m_pLogo, nullptr);
       }},
      {"deleting a live channel keeps the cached address and host", kList,
       "<ylm><item><iptv><livevideo>http://tv.example/a/b</livevideo></iptv></item></ylm>", [](Read& r) {
         // Taken from the record but read after the record is deleted, which works only because
         // the address belongs to the host cache. The list's text holds only the name, so the
         // number must come from a lookup.
         const char* ip = iptvOf(item(r, 0))->m_Video.m_pszIP;
         delete r.list;
         r.list = nullptr;
         EXPECT_STREQ(ip, "10.1.2.3");
         // Compares pointers: the cache gives back the very string the deleted record used.
         EXPECT_EQ(zel_GetHostIP("tv.example", nullptr), ip);
       }},

      // ---- attributes
      {"\"@\" gives the list's host without its port", kList,
       "<ylm><marquee src=\"rtsp://@/path\"></marquee><logo src=\"plain.png\"></logo></ylm>", [](Read& r) {
         EXPECT_EQ(marqueeSrc(r), "(15) RTSP://127.0.0.1/path");
         // Only "@" loses the port. A relative address is resolved against the whole base and
         // keeps 8080.
         EXPECT_EQ(urlText(r.list->m_pLogo->m_urlSrc), "(1) HTTP://127.0.0.1:8080/plain.png");
       }},
      {"without a host in the list's URL \"@\" stays", kNothing, "", [](Read&) {
         _URL noHost;
         String text("http://@/x");
         // The text is changed in place, and a base without a host must leave it as it was.
         transXMLAttribute_URL(text, &noHost);
         EXPECT_EQ(str(text), "http://@/x");
         _URL withHost(String("http://h.example:81/"));
         String userInfo("ftp://u@x/");
         transXMLAttribute_URL(userInfo, &withHost);
         EXPECT_EQ(str(userInfo), "ftp://uh.examplex/");  // the first "@", whatever it meant
       }},
      {"scroll delay, direction, numbers and colour", kList,
       "<ylm><marquee SCROLLDELAY=\"5\" DIRECTION=\"UP\" fontsize=\"-3\" color=\"nonsense\" scrollamount=\"24px\">"
       "</marquee><marquee scrolldelay=11 direction=sideways fontsize=24px></marquee></ylm>",
       [](Read& r) {
         // Attribute names match in either case. A delay of 5 is raised to 10 while 11 below
         // stays, a negative font size gives -1, an unreadable colour gives 0xFFFFFE, and "24px"
         // is read up to its digits' end.
         const _RSSChannelPLAYLIST_MARQUEE* a = r.list->m_pMarquee[0];
         const _RSSChannelPLAYLIST_MARQUEE* b = r.list->m_pMarquee[1];
         EXPECT_EQ(a->m_nScrollDelay, 10);
         EXPECT_EQ(a->m_nDirection, 4);
         EXPECT_EQ(a->m_nFontSize, -1);
         EXPECT_EQ(a->m_nColor, 0xFFFFFEu);
         EXPECT_EQ(a->m_nScrollAmount, 24);
         EXPECT_EQ(b->m_nScrollDelay, 11);
         EXPECT_EQ(b->m_nDirection, 4);  // an unknown word keeps the second text's default
         EXPECT_EQ(b->m_nFontSize, 24);
       }},
      {"delay and time: the later attribute decides the end", kList,
       "<ylm><item><playlist><frame>"
       "<img delay=\"10\" time=\"08:00:00~09:00:00\">a.jpg</img>"
       "<img time=\"08:00:00~09:00:00\" delay=\"10\">b.jpg</img></frame></playlist></item></ylm>",
       [](Read& r) {
         // A time puts an image in the timed list whichever attribute comes first, so both land
         // here.
         const _ObList& timed = playlistOf(item(r, 0))->m_pVideoList->m_listTimed;
         ASSERT_EQ(timed.m_nCount, 2);
         EXPECT_EQ(nth<_RSSChannelPLAYLIST_VIDEOIMG>(timed, 0)->m_nFrom, 8 * 3600);
         // The delay first set the end to 10, then the time overwrote it with 9 * 3600 = 32400.
         EXPECT_EQ(nth<_RSSChannelPLAYLIST_VIDEOIMG>(timed, 0)->m_nTo, 9 * 3600);
         EXPECT_EQ(nth<_RSSChannelPLAYLIST_VIDEOIMG>(timed, 1)->m_nFrom, 8 * 3600);
         // The other order: the time gave 28800 to 32400, then the delay overwrote just the end
         // with 10. The start keeps its 28800.
         EXPECT_EQ(nth<_RSSChannelPLAYLIST_VIDEOIMG>(timed, 1)->m_nTo, 10);
       }},
      {"livevideo aspect: the default only with attribute text", kList,
       "<ylm><videosetting aspectratio=\"4x3\"></videosetting>"
       "<item><iptv><livevideo other=\"1\">udp://1.2.3.4:1</livevideo></iptv></item>"
       "<item><iptv><livevideo>udp://1.2.3.4:1</livevideo></iptv></item></ylm>",
       [](Read& r) {
         // The list's "4x3" reaches this channel although its one attribute is not about the
         // aspect: having attributes at all is what brings in the default. The next channel has
         // none and stays at 0.
         EXPECT_EQ(iptvOf(item(r, 0))->m_Video.m_nAspectRatio, 2);
         EXPECT_EQ(iptvOf(item(r, 1))->m_Video.m_nAspectRatio, 0);
       }},
      {"charset utf-8 sticks; a second msg replaces the first", kList,
       "<ylm><item><iptv><msg src=\"old.txt\" interval=\"5\"></msg>"
       "<msg src=\"new.txt\" charset=\"UTF-8\" charset=\"big5\"></msg></iptv></item></ylm>",
       [](Read& r) {
         const _RSSChannelIPTV_MSG* m = iptvOf(item(r, 0))->m_pMsg;
         // Once "UTF-8" was seen, the later "big5" in the same tag does not clear the flag.
         EXPECT_EQ(m->m_bUTF8, 1);
         // 0 and not the 5 of the first msg: the second one starts from a new record, so nothing
         // of the old one is carried over.
         EXPECT_EQ(m->m_nInterval, 0);
         EXPECT_EQ(urlText(m->m_urlSrc), "(1) HTTP://127.0.0.1:8080/new.txt");
       }},
      {"a second buffering src replaces the first", kList,
       "<ylm><videosetting><buffering_logo src=\"a.gif\" src=\"b.gif\"></buffering_logo>"
       "<buffering_logo src=\"c.gif\"></buffering_logo></videosetting></ylm>",
       [](Read& r) {
         // Within one tag the later src wins, b.gif over a.gif. A second element is another
         // matter: its c.gif leaves the existing notice alone.
         EXPECT_EQ(urlText(*r.list->m_VideoSetting.m_pBufferingOsd->m_pUrlSrc),
                   "(1) HTTP://127.0.0.1:8080/b.gif");
       }},
      {"setting addresses are never taken from a list", kList,
       "<ylm><marquee src=\"flash_env://epgurl\"></marquee><logo src=\" FLASH_ENV:epgurl\"></logo></ylm>",
       [](Read& r) {
         // "(26) -" is how a refused address reads throughout this table. Neither upper case, a
         // leading blank nor missing slashes get a setting address past the check.
         EXPECT_EQ(marqueeSrc(r), "(26) -");
         EXPECT_EQ(urlText(r.list->m_pLogo->m_urlSrc), "(26) -");
       }},
      {"file URLs: inside the mirror kept, climbing or linked out refused", kList,
       "<ylm><item><playlist><frame><img>file:///media/pictures/a.jpg</img><img>file:///media/../etc/passwd</img>"
       "<img>file:///media/%2e%2e/etc/passwd</img><img>file:///media/link/passwd</img>"
       "<img>file:///mediaX/a.jpg</img><img>file:///media</img><img>/etc/passwd</img></frame></playlist></item>"
       "</ylm>",
       [](Read& r) {
         const _ObList& loop = playlistOf(item(r, 0))->m_pVideoList->m_listLoop;
         // Only the first lies below the mirror "/media". The others climb out of it, plainly or
         // percent-encoded, pass through a link, share just its first letters, name the directory
         // itself, or resolve outside it against the list's file address.
         const char* want[] = {"(8) file:///media/pictures/a.jpg", "(26) -", "(26) -", "(26) -", "(26) -",
                               "(26) -", "(26) -"};
         // Refused images stay in the list with an empty address, so all seven are counted and
         // keep their places.
         ASSERT_EQ(loop.m_nCount, 7);
         for (int i = 0; i < 7; ++i)
           EXPECT_EQ(urlText(nth<_RSSChannelPLAYLIST_VIDEOIMG>(loop, i)->m_urlSrc), want[i]) << i;
       },
       "file:///media/ylm/list.ylm"},

      {"without a media mirror setting every file URL is refused", kNothing, "", [](Read&) {
         ASSERT_EQ(zelSetup_SetItem_ByString("local_path", 10, "", -1), 1);
         // The reader is called by hand because the setting must be changed before the reading,
         // which the runner would do too early. The length passed leaves out the closing NUL.
         const char text[] = "<ylm><logo src=\"file:///media/a.png\"></logo>";
         _URL url(String("http://127.0.0.1:8080/list.ylm"));
         std::unique_ptr<_RSSChannelXML> list(parse_Main_YLM(text, sizeof text - 1, &url));
         // The setting is put back before the first check that could leave this function; later
         // cases need "/media" for their file addresses.
         EXPECT_EQ(zelSetup_SetItem_ByString("local_path", 10, "/media", -1), 1);
         ASSERT_NE(list, nullptr);
         EXPECT_EQ(urlText(list->m_pLogo->m_urlSrc), "(26) -");
       }},

      // ---- channel-list reader
      {"no root tag, or an empty text, gives no list", kList, "<item><channel>1</channel></item>",
       [](Read& r) {
         // An item without a root around it makes no list. The runner lets this null through
         // because the text has no "<ylm>".
         EXPECT_EQ(r.list, nullptr);
         _URL url;
         EXPECT_EQ(parse_Main_YLM("", 0, &url), nullptr);
         // A null text is refused even when a length comes with it.
         EXPECT_EQ(parse_Main_YLM(nullptr, 5, &url), nullptr);
       }},
      {"channel texts: number, minus sign and name", kList,
       "<ylm><item><channel>12 - News</channel></item><item><channel>12-News</channel></item>"
       "<item><channel>News</channel></item><item><channel> 7 Sports</channel></item>"
       "<item><channel> \r\n </channel></item><item><channel>99999999999 - Big</channel></item>"
       "<channel>5 - outside</channel></ylm>",
       [](Read& r) {
         const struct {
           int number;
           const char* name;
         } want[] = {{12, "News"}, {12, "News"}, {-1, ""}, {7, "Sports"}, {0, nullptr}, {INT_MAX, "Big"}};
         // Six, not seven: the last channel text stands outside an item and makes none.
         ASSERT_EQ(r.list->m_listItems.m_nCount, 6);
         for (int i = 0; i < 6; ++i) {
           EXPECT_EQ(item(r, i)->m_nChannelNo, want[i].number) << i;
           // Both sides go through cstr so that the null name of the blank text is told from the
           // empty name of "News".
           EXPECT_EQ(cstr(item(r, i)->m_pszName), cstr(want[i].name)) << i;
         }
       }},
      {"a second channel text replaces the first", kList,
       "<ylm><item><channel>1 - One</channel><channel>2 - Two</channel></item></ylm>", [](Read& r) {
         EXPECT_EQ(item(r, 0)->m_nChannelNo, 2);
         EXPECT_STREQ(item(r, 0)->m_pszName, "Two");
       }},
      {"msgposition with bare commas", kList, "<ylm><msgposition>20,500,700,560</msgposition></ylm>",
       [](Read& r) {
         EXPECT_EQ(r.list->m_nMsgLeft, 20);
         EXPECT_EQ(r.list->m_nMsgTop, 500);
         EXPECT_EQ(r.list->m_nMsgRight, 700);
         EXPECT_EQ(r.list->m_nMsgBottom, 560);
       }},
      {"msgposition with blanks after the commas", kList, "<ylm><msgposition>20, 500, 700, 560</msgposition>",
       [](Read& r) {
         EXPECT_EQ(r.list->m_nMsgLeft, 20);
         EXPECT_EQ(r.list->m_nMsgTop, -1);
         EXPECT_EQ(r.list->m_nMsgRight, -1);
         EXPECT_EQ(r.list->m_nMsgBottom, 0);
       }},
      {"msgposition numbers are cut after 5 characters", kList, "<ylm><msgposition>123456,1,2,3</msgposition>",
       [](Read& r) {
         EXPECT_EQ(r.list->m_nMsgLeft, 12345);
         EXPECT_EQ(r.list->m_nMsgTop, 0);  // the 6 was taken as the separator
         EXPECT_EQ(r.list->m_nMsgRight, 1);
         EXPECT_EQ(r.list->m_nMsgBottom, -1);
       }},
      {"msgfont: a line break gives -1 and the top stays", kList, "<ylm><msgfont>40\n</msgfont></ylm>",
       [](Read& r) {
         EXPECT_EQ(r.list->m_nMsgFontSize, -1);
         EXPECT_EQ(r.list->m_nMsgTop, 720 - 126);
       }},
      {"msgfont: empty gives 0, one inside an item is passed over", kList,
       "<ylm><msgfont></msgfont><item><msgfont>7</msgfont>", [](Read& r) { EXPECT_EQ(r.list->m_nMsgFontSize, 0); }},
      {"msgfont: a huge number saturates", kList, "<ylm><msgfont>99999999999999</msgfont>",
       [](Read& r) { EXPECT_EQ(r.list->m_nMsgFontSize, INT_MAX); }},
      {"an item keeps its first content", kList,
       "<ylm><item><iptv><livevideo>udp://1.1.1.1:1</livevideo></iptv>" + vodFrames({2}) + "</item></ylm>",
       [](Read& r) {
         // The vod that follows is read past without changing the item's type or its content.
         EXPECT_EQ(item(r, 0)->m_nType, XMLCHANNEL_TYPE_IPTV);
         EXPECT_EQ(iptvOf(item(r, 0))->m_Video.m_nStreamType, YLM_STREAM_UDP);
       }},
      {"stream kinds: UDP without path, RTSP with, MMS none", kList,
       "<ylm><item><iptv><livevideo>udp://192.168.1.9:5000/x</livevideo></iptv></item>"
       "<item><iptv><livevideo>rtsp://192.168.1.9/a/b?q=1</livevideo></iptv></item>"
       "<item><iptv><livevideo>mms://192.168.1.9/a</livevideo></iptv></item></ylm>",
       [](Read& r) {
         const _RSSChannelVIDEO& udp = iptvOf(item(r, 0))->m_Video;
         EXPECT_EQ(udp.m_nStreamType, 10);
         EXPECT_STREQ(udp.m_pszIP, "192.168.1.9");
         EXPECT_EQ(udp.m_nPort, 5000);
         // The "/x" of the address is dropped: a UDP stream has no path.
         EXPECT_EQ(udp.m_pszPath, nullptr);
         const _RSSChannelVIDEO& rtsp = iptvOf(item(r, 1))->m_Video;
         EXPECT_EQ(rtsp.m_nStreamType, 11);
         // The path is stored without its leading slash and without the query "?q=1".
         EXPECT_STREQ(rtsp.m_pszPath, "a/b");
         const _RSSChannelVIDEO& mms = iptvOf(item(r, 2))->m_Video;
         EXPECT_EQ(mms.m_nStreamType, 0);
         EXPECT_EQ(mms.m_pszIP, nullptr);
       }},
      {"a later livevideo overwrites, and drops a path its kind has none of", kList,
       "<ylm><item><iptv><livevideo>http://1.2.3.4/a</livevideo><livevideo>rtsp://1.2.3.4/b</livevideo>"
       "</iptv></item><item><iptv><livevideo>http://1.2.3.4/a</livevideo><livevideo>udp://5.6.7.8:9</livevideo>"
       "<livevideo>mms://x/y</livevideo></iptv></item></ylm>",
       [](Read& r) {
         EXPECT_STREQ(iptvOf(item(r, 0))->m_Video.m_pszPath, "b");
         // Three steps: http stores the path "a", udp overwrites the address and clears the path,
         // and mms changes nothing, so the udp values are what remains.
         const _RSSChannelVIDEO& v = iptvOf(item(r, 1))->m_Video;
         EXPECT_EQ(v.m_nStreamType, 10);
         EXPECT_STREQ(v.m_pszIP, "5.6.7.8");
         EXPECT_EQ(v.m_pszPath, nullptr);
       }},
      {"an unresolvable host reads as 0.0.0.0", kList,
       "<ylm><item><iptv><livevideo>http://nowhere.invalid/x</livevideo></iptv></item>"
       "<item><iptv><livevideo>http:///x</livevideo></iptv></item></ylm>",
       [](Read& r) {
         // Names under ".invalid" are reserved never to resolve. A failed lookup gives this text
         // and an empty host rather than null, and the address without a host below gives the same
         // number.
         EXPECT_STREQ(iptvOf(item(r, 0))->m_Video.m_pszIP, "0.0.0.0");
         EXPECT_STREQ(iptvOf(item(r, 0))->m_Video.m_pszHost, "");
         EXPECT_STREQ(iptvOf(item(r, 1))->m_Video.m_pszIP, "0.0.0.0");
       }},
      {"a third marquee, a third imgframe and a second frame are ignored", kList,
       "<ylm><marquee src=\"1\"></marquee><marquee src=\"2\"></marquee><marquee src=\"3\"></marquee>"
       "<item><playlist><frame coord=\"1,1,1,1\"></frame><frame coord=\"2,2,2,2\"><video>v</video></frame>"
       "<imgframe time=\"1\"></imgframe><imgframe time=\"2\"></imgframe><imgframe time=\"3\"><img>x</img>"
       "</imgframe></playlist></item></ylm>",
       [](Read& r) {
         // There are two places for marquees; the third neither replaces the second nor is added.
         EXPECT_EQ(urlText(r.list->m_pMarquee[1]->m_urlSrc), "(1) HTTP://127.0.0.1:8080/2");
         const _RSSChannelPLAYLIST* p = playlistOf(item(r, 0));
         EXPECT_EQ(p->m_pVideoList->m_nLeft, 1);
         // The ignored second frame takes its video with it: "v" does not end up in the first
         // frame.
         EXPECT_EQ(p->m_pVideoList->m_listLoop.m_nCount, 0);
         EXPECT_EQ(p->m_pImgList[1]->m_nTime, 2);
         // The third imgframe's picture must not slip into either of the two kept ones, so the sum
         // over both is 0.
         EXPECT_EQ(p->m_pImgList[0]->m_listImages.m_nCount + p->m_pImgList[1]->m_listImages.m_nCount, 0);
       }},
      {"a vod of 3 and 9 icons", kList, "<ylm><item>" + vodFrames({3, 9}) + "</item></ylm>", [](Read& r) {
         _RSSChannelVODUI* v = vodOf(item(r, 0));
         EXPECT_EQ(v->m_nVisibleRows, 2);
         // Two rows, both visible: 2 / 2 = 1, so the lower one is current.
         EXPECT_EQ(v->m_nCurRow, 1);
         EXPECT_EQ(rowSelections(v), (Selections{{3, 1}, {7, 3}}));
         // Icon 8 is the ninth, past the seven that show. Rows and columns are counted from 0 over
         // all icons, not over the visible ones.
         EXPECT_EQ(iconOf(rowOf(v, 1), 8)->m_nRow, 1);
         EXPECT_EQ(iconOf(rowOf(v, 1), 8)->m_nColumn, 8);
       }},
      {"an element without its end tag swallows the rest", kList,
       "<ylm><item><channel>5 - A</channel><logo src=\"x.png\"></logox><item><channel>6</channel></item>",
       [](Read& r) {
         // "</logox>" does not end the logo, so everything after it, the second item included,
         // counts as the logo's content. The logo itself exists from its start tag on.
         EXPECT_EQ(r.list->m_listItems.m_nCount, 1);
         EXPECT_NE(r.list->m_pLogo, nullptr);
       }},
      {"after the root's end and a second root reading goes on", kList,
       "<ylm></ylm><ylm><item><channel>3</channel></item>", [](Read& r) {
         // The second root does not start a new list: its item joins the one the first root made.
         EXPECT_EQ(r.list->m_listItems.m_nCount, 1);
         EXPECT_EQ(item(r, 0)->m_nChannelNo, 3);
       }},
      {"out-of-place elements are passed over", kList,
       "<ylm><livevideo>udp://1.1.1.1:1</livevideo><frame></frame><icon>i</icon><img>x</img>"
       "<item><msgfont>9</msgfont><marquee></marquee><frame></frame><videosetting bitrate=\"5\">"
       "</videosetting></item></ylm>",
       [](Read& r) {
         // 40 is the font size a list has without a msgfont of its own; the 9 inside the item
         // never reaches it. The bitrate and the marquee inside the item are likewise not taken.
         EXPECT_EQ(r.list->m_nMsgFontSize, 40);
         EXPECT_EQ(r.list->m_pMarquee[0], nullptr);
         EXPECT_EQ(r.list->m_VideoSetting.m_nBitrate, 0);
         EXPECT_EQ(item(r, 0)->m_pContent, nullptr);
       }},
      {"stray end tags never lead a record into another kind's place", kList,
       "<ylm></iptv><iptv></iptv><channel>1</channel><item><vod></imgframe><imgframe></imgframe><img>a</img>"
       "<frame></frame></frame></vod></playlist><icon>b</icon></item><item><playlist></frame></vod><icon>c</icon>"
       "<frame></frame></imgframe><frame coord=\"1,2,3,4\"></frame><livevideo>udp://1.1.1.1:1</livevideo>"
       "</playlist></item></ylm>",
       [](Read& r) {
         // Each stray end tag moves the reader to another place in the list. What follows must
         // then be passed over, not stored through a pointer to the wrong kind of record.
         ASSERT_EQ(r.list->m_listItems.m_nCount, 2);
         EXPECT_EQ(vodOf(item(r, 0))->m_listRows.m_nCount, 0);
         // The frame counts only where the state reached the playlist again.
         ASSERT_NE(playlistOf(item(r, 1))->m_pVideoList, nullptr);
         EXPECT_EQ(playlistOf(item(r, 1))->m_pVideoList->m_nLeft, 1);
       }},
      {"a huge overlong name is kept whole", kList,
       "<ylm><item><channel>1 - " + std::string(100000, 'n') + "</channel></item></ylm>",
       [](Read& r) { EXPECT_EQ(strlen(item(r, 0)->m_pszName), 100000u); }},
      {"element names ignore ASCII case only", kNothing, "", [](Read&) {
         // 0 is the id of a real element, as the next line shows, so an unknown name has to be -1
         // and callers cannot test for zero.
         EXPECT_EQ(tagXMLName2ID_Main("YLM", 3), 2);
         EXPECT_EQ(tagXMLName2ID_Main("Buffering_Logo", 14), 0);
         // The length decides, not the NUL: only the first 12 characters count, which leaves out
         // the "s". With its "s" counted, "vods" below matches nothing.
         EXPECT_EQ(tagXMLName2ID_Main("videosettings", 12), 17);
         EXPECT_EQ(tagXMLName2ID_Main("vods", 4), -1);
         EXPECT_EQ(tagXMLName2ID_Main("1tem", 4), -1);
         EXPECT_EQ(tagXMLName2ID_Main("", 0), -1);
       }},

      // ---- VOD page reader
      {"page: no ylm tag gives no page", kPage, "<vod><frame><icon>a</icon></frame></vod>",
       [](Read& r) {
         EXPECT_EQ(r.page, nullptr);
         _URL url;
         EXPECT_EQ(parse_XML_VODUI(nullptr, 4, &url), nullptr);
       }},
      {"page: without vod the menu is null, the page is all its own", kPage,
       "<ylm><logo x=\"3\"></logo><videosetting bitrate=\"9\"></videosetting></ylm>", [](Read& r) {
         EXPECT_EQ(r.page->m_pVodUI, nullptr);
         EXPECT_EQ(r.page->m_pLogo->m_nX, 3);
         EXPECT_EQ(r.page->m_pVideoSetting->m_nBitrate, 9);
         // A page made by the reader owns its logo, setting and menu, so none of the flags is set
         // and the page's delete frees them.
         EXPECT_EQ(r.page->m_bLogoBorrowed + r.page->m_bVideoSettingBorrowed + r.page->m_bVodUIBorrowed, 0);
       }},
      {"page: a vod without frames", kPage, "<ylm><vod></vod></ylm>", [](Read& r) {
         // An empty vod still makes a menu, with no rows, where a page without a vod has a null
         // one.
         EXPECT_EQ(r.page->m_pVodUI->m_listRows.m_nCount, 0);
         EXPECT_EQ(r.page->m_pVodUI->m_nVisibleRows, 0);
       }},
      {"page: a second vod joins the first; the vod end stops the reading", kPage,
       "<ylm><vod baseurl=\"http://a/\"><frame></frame><vod baseurl=\"http://b/\"><frame></frame></vod>"
       "<logo></logo><videosetting></videosetting>",
       [](Read& r) {
         // The inner vod adds its frame to the open menu, but its baseurl is ignored.
         EXPECT_EQ(str(r.page->m_pVodUI->m_strBaseUrl), "http://a/");
         EXPECT_EQ(r.page->m_pVodUI->m_listRows.m_nCount, 2);
         // The first "</vod>" ends the reading although the outer vod is still open, so the logo
         // and setting after it are never seen.
         EXPECT_EQ(r.page->m_pLogo, nullptr);
         EXPECT_EQ(r.page->m_pVideoSetting, nullptr);
       }},
      {"page: icons outside frames and frames outside the vod make nothing", kPage,
       "<ylm><frame><icon>x</icon></frame><vod><icon src=\"a\">lost</icon><frame><icon>kept</icon></frame>"
       "<icon>between</icon></vod>",
       [](Read& r) {
         // The frame before the vod makes no row, and the icons "lost" and "between" have no row
         // to go to. One row with one icon is left.
         ASSERT_EQ(r.page->m_pVodUI->m_listRows.m_nCount, 1);
         _RSSChannelVODUI_ROW* row = rowOf(r.page->m_pVodUI, 0);
         ASSERT_EQ(row->m_listIcons.m_nCount, 1);
         EXPECT_EQ(str(iconOf(row, 0)->m_strTitle), "kept");
       }},
      {"page: a videosetting inside the vod is passed over, its end returns to the top", kPage,
       "<ylm><vod baseurl=\"http://first/\"><videosetting bitrate=\"1\"><buffering_logo alt=\"a\">"
       "</buffering_logo></videosetting><frame><icon>x</icon></frame>"
       "<vod baseurl=\"http://second/\"><frame></frame></vod>",
       [](Read& r) {
         EXPECT_EQ(r.page->m_pVideoSetting, nullptr);
         // The end of the inner videosetting puts the reader back at the top level. The frame
         // after it therefore makes nothing, and the next vod starts a new menu in place of the
         // first, which must be freed.
         EXPECT_EQ(str(r.page->m_pVodUI->m_strBaseUrl), "http://second/");
         EXPECT_EQ(r.page->m_pVodUI->m_listRows.m_nCount, 1);
       }},
      {"page: the first logo and the first notice with attributes stay", kPage,
       "<ylm><logo x=\"1\"></logo><logo x=\"2\"></logo><videosetting><buffering_logo></buffering_logo>"
       "<buffering_logo alt=\"one\"></buffering_logo><buffering_logo alt=\"two\"></buffering_logo>"
       "</videosetting><videosetting bitrate=\"7\"></videosetting></ylm>",
       [](Read& r) {
         EXPECT_EQ(r.page->m_pLogo->m_nX, 1);
         // A notice without attributes does not count, so the second one is stored and the third
         // finds the place taken.
         EXPECT_EQ(str(r.page->m_pVideoSetting->m_pBufferingOsd->m_strAlt), "one");
         // The second videosetting is ignored as a whole: its 7 is not merged into the first.
         EXPECT_EQ(r.page->m_pVideoSetting->m_nBitrate, 0);
       }},
      {"page: an icon without its end tag has no title and ends the page", kPage,
       "<ylm><vod><frame><icon src=\"a.jpg\">Title<frame></frame></vod>", [](Read& r) {
         // The unclosed icon swallows the frame after it, so there is one row. The icon was
         // already made from its start tag; only the title, read up to the end tag, is missing.
         ASSERT_EQ(r.page->m_pVodUI->m_listRows.m_nCount, 1);
         EXPECT_EQ(str(iconOf(rowOf(r.page->m_pVodUI, 0), 0)->m_strTitle), "");
       }},
      {"page: icon bases", kPage,
       "<ylm><vod><frame><icon src=\"p.jpg\" href=\"h.xml\"></icon></frame></vod>"
       "<vod baseurl=\"http://b.example/pics/\"><frame><icon src=\"p.jpg\" href=\"h.xml\"></icon></frame>"
       "</vod>",
       [](Read& r) {
         _RSSChannelVODUI_IMG* icon = iconOf(rowOf(r.page->m_pVodUI, 0), 0);
         // Without a baseurl the page's own directory, "/vod/", is the base for both addresses.
         // The second vod's base has no effect, as reading stopped at the first "</vod>".
         EXPECT_EQ(urlText(icon->m_urlSrc), "(1) HTTP://127.0.0.1:8080/vod/p.jpg");
         EXPECT_EQ(urlText(icon->m_urlHref), "(1) HTTP://127.0.0.1:8080/vod/h.xml");
       },
       "http://127.0.0.1:8080/vod/page.xml"},
      {"page: links take the frame's, the vod's hrefbase, then its baseurl", kPage,
       "<ylm><vod baseurl=\"http://@/pics/\" hrefbase=\"http://h.example/v/\">"
       "<frame hrefbase=\"http://f.example/r/\"><icon src=\"p.jpg\" href=\"h.xml\"></icon></frame>"
       "<frame><icon href=\"h.xml\"></icon></frame></vod>",
       [](Read& r) {
         _RSSChannelVODUI_IMG* a = iconOf(rowOf(r.page->m_pVodUI, 0), 0);
         // The picture takes the vod's baseurl, whose "@" became the host without its port. The
         // hrefbase never applies to a src.
         EXPECT_EQ(urlText(a->m_urlSrc), "(1) HTTP://127.0.0.1/pics/p.jpg");
         EXPECT_EQ(urlText(a->m_urlHref), "(1) HTTP://f.example/r/h.xml");
         // This frame has no hrefbase of its own, so its link falls back on the vod's.
         EXPECT_EQ(urlText(iconOf(rowOf(r.page->m_pVodUI, 1), 0)->m_urlHref), "(1) HTTP://h.example/v/h.xml");
       }},
      {"page: links fall back on the baseurl", kPage,
       "<ylm><vod baseurl=\"http://b.example/\"><frame><icon href=\"h.xml\"></icon></frame></vod>",
       [](Read& r) {
         EXPECT_EQ(urlText(iconOf(rowOf(r.page->m_pVodUI, 0), 0)->m_urlHref), "(1) HTTP://b.example/h.xml");
       }},
      {"page: frames of 9, 1, 0 and 3 icons", kPage, "<ylm>" + vodFrames({9, 1, 0, 3}) + "</ylm>",
       [](Read& r) {
         EXPECT_EQ(r.page->m_pVodUI->m_nVisibleRows, 3);
         EXPECT_EQ(r.page->m_pVodUI->m_nCurRow, 1);
         // The same rule as in a channel list: 9 icons show 7 and select 3, and 3 icons select 1.
         // Four rows show as three.
         EXPECT_EQ(rowSelections(r.page->m_pVodUI), (Selections{{7, 3}, {1, 0}, {0, 0}, {3, 1}}));
       }},
      {"page: a link to a file outside the mirror is refused", kPage,
       "<ylm><vod><frame><icon src=\"file:///media/p.jpg\" href=\"file:///qjnbox/qjn_sh.txt\"></icon></frame>",
       [](Read& r) {
         _RSSChannelVODUI_IMG* icon = iconOf(rowOf(r.page->m_pVodUI, 0), 0);
         EXPECT_EQ(urlText(icon->m_urlSrc), "(8) file:///media/p.jpg");
         // A refused link leaves the icon and its picture address as they are.
         EXPECT_EQ(urlText(icon->m_urlHref), "(26) -");
       }},
  };
  return table;
}

// Adds files inside and outside the mirror to the box the base class sets up. The file URL cases
// in the table depend on them.
class DocumentCases : public DocumentBox {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp returns only from that function; without this wrapper the
    // lines below would go on in a box that is not ready.
    ASSERT_NO_FATAL_FAILURE(DocumentBox::SetUp());
    // A link inside the mirror that leads out of it.
    write("/media/pictures/a.jpg", "x");
    // The target must exist, so that "/media/link/passwd" is refused for where it leads and not
    // because it is missing.
    write("/etc/passwd", "x");
    // Both paths are resolved into the box first, as symlink itself knows nothing of the box root.
    ASSERT_EQ(symlink(platform::resolvePath("/etc").c_str(), platform::resolvePath("/media/link").c_str()), 0);
  }
};

// All cases share one fixture, so the channel state and the settings carry over from one to the
// next.
TEST_F(DocumentCases, EdgeCases) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    _URL url{String(c.url)};
    // A new pair of null pointers for each case, so nothing of the previous case can be checked or
    // freed again.
    Read r;
    const int n = static_cast<int>(c.text.size());
    if (c.kind == kList)
      r.list = parse_Main_YLM(c.text.data(), n, &url);
    else if (c.kind == kPage)
      r.page = parse_XML_VODUI(c.text.data(), n, &url);
    // A result is expected exactly when the text holds "<ylm>" in lower case and without
    // attributes. A new case that writes its root another way would not get the null check below.
    const bool expectResult = c.kind != kNothing && c.text.find("<ylm>") != std::string::npos;
    if (expectResult) {
      // The checks use the result without testing it, so a missing one stops the whole test here.
      // An ASSERT inside a check only leaves that check, and the loop goes on.
      ASSERT_TRUE(r.list || r.page);
    }
    c.check(r);
    // Deleting null does nothing, so this also fits cases that made no result or gave theirs away.
    // These deletes are where records filled in by a check show whether they free what they own.
    delete r.list;
    delete r.page;
  }
}

}  // namespace
