// Playlists and media file names: what an ASX text asks to play (recorded
// through the reader's sink), the element resolver, and the extension
// tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/entry/PluginNames.h"
#include "browser/media/AsxPlaylist.h"
#include "browser/media/MediaFiles.h"
#include "browser/tests/support/BrowserRecorder.h"
#include "layout/tree/BrowserConfig.h"

namespace {

// The box's configured media extensions while a test runs.
class MediaExtensions : public testing::Test {
 protected:
  // The names are stored in lower case and without a dot, and the second argument is the length of
  // the text, 2 for "ts". A case about a media extension should use ts or mpg, since these are the
  // two the list holds.
  void SetUp() override {
    list_.addTail(new _BrNameString("ts", 2));
    list_.addTail(new _BrNameString("mpg", 3));
    // The configuration gets the address of a fixture member, not a list of its own, so the
    // pointer must not outlive the test.
    _BrowserConfig::m_plsPginPlayer_filetype = &list_;
  }
  void TearDown() override {
    // The shared pointer is cleared before the names are deleted, so the configuration never
    // points at a half-emptied list or at a fixture that is gone.
    _BrowserConfig::m_plsPginPlayer_filetype = nullptr;
    while (_Object* o = list_.removeHead()) delete o;
  }
  _ObList list_;
};

// One playlist and what reading it must give. The name also becomes part of the test's name, so it
// has to be unique and made of letters and digits.
struct PlaylistCase {
  const char* name;
  const char* text;
  const char* url;
  // The rows set this to true only together with the file playlist address, and there a file:
  // reference plays with code 55.
  bool fileRefs;
  // 0 means that the list was opened, even if nothing was played from it; -1 means that no tag
  // opened it.
  int result;
  // Empty when the sink must not be called. The codes in the rows go with the scheme: 55 for file,
  // 56 for http, 60 for mms and 50 for igmp.
  std::vector<std::string> played;  // "code text"
};

class Playlists : public MediaExtensions, public testing::WithParamInterface<PlaylistCase> {};

// The whole vector is compared, so a second play fails a case just as a missing one does.
TEST_P(Playlists, PlayTheFirstReferenceWithAnAddress) {
  const PlaylistCase& c = GetParam();
  std::vector<std::string> played;
  const int result = readAsx(String(c.text), c.url, c.fileRefs,
                             [&](const char* text, long code) { played.push_back(std::to_string(code) + " " + text); });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(played, c.played);
}

constexpr const char* kHttpList = "http://127.0.0.1:8080/lists/a.asx";
constexpr const char* kFileList = "file:///setup/a.asx";

// The first reference with an href settles the outcome, played or not: after "/a.txt" the good
// "/v.ts" is not tried. Addresses are resolved against the playlist, so "../v.ts" from
// /lists/a.asx becomes /v.ts at the root. The http and mms schemes come back in capitals, while
// igmp stays as written.
const PlaylistCase kPlaylistCases[] = {
    {"HttpRefPlaysFromAFilePlaylistToo", "<asx><entry><ref href=\"http://127.0.0.1:8080/v.mpg\"/></entry></asx>",
     kFileList, true, 0, {"56 HTTP://127.0.0.1:8080/v.mpg"}},
    {"RelativeRefAgainstThePlaylist", "<ASX version=\"3.0\"><Entry><Ref HREF=\"../v.ts\"></Entry></ASX>", kHttpList,
     false, 0, {"56 HTTP://127.0.0.1:8080/v.ts"}},
    {"HttpRefWithoutExtension", "<asx><entry><ref href=\"http://127.0.0.1:8080/live\"></entry></asx>", kHttpList,
     false, 0, {"56 HTTP://127.0.0.1:8080/live"}},
    {"HttpRefWithOtherExtensionPlaysNothing", "<asx><entry><ref href=\"/a.txt\"><ref href=\"/v.ts\"></entry></asx>",
     kHttpList, false, 0, {}},
    {"MmsWhateverItsExtension", "<asx><entry><ref href=\"mms://127.0.0.1/s.txt\"></entry></asx>", kHttpList, false, 0,
     {"60 MMS://127.0.0.1/s.txt"}},
    {"RtspPlaysNothingAndEndsTheList",
     "<asx><entry><ref href=\"rtsp://127.0.0.1/s\"><ref href=\"/v.ts\"></entry></asx>", kHttpList, false, 0, {}},
    {"FileRefFromATrustedFilePlaylist", "<asx><entry><ref href=\"file:///media/disk/videos/clip1.ts\"></entry></asx>",
     kFileList, true, 0, {"55 /media/disk/videos/clip1.ts"}},
    {"FileRefInAnHttpPlaylistPlaysNothing",
     "<asx><entry><ref href=\"file:///media/disk/videos/clip1.ts\"></entry></asx>", kHttpList, false, 0, {}},
    {"CommentBeforeAsxOpensTheList", "<!-- list --><entry><ref href=\"/v.ts\"></entry>", kHttpList, false, 0,
     {"56 HTTP://127.0.0.1:8080/v.ts"}},
    {"DeclarationBeforeAsxIsPassedOver", "<?xml version=\"1.0\"?><entry><ref href=\"/v.ts\"></entry>", kHttpList,
     false, -1, {}},
    {"NoAsxTag", "<entry><ref href=\"/v.ts\"></entry>", kHttpList, false, -1, {}},
    {"RefOutsideEntryIsIgnored", "<asx><ref href=\"/a.ts\"><entry><ref href=\"/b.ts\"></entry></asx>", kHttpList,
     false, 0, {"56 HTTP://127.0.0.1:8080/b.ts"}},
    {"RefAfterEntryEndIsIgnored", "<asx><entry></entry><ref href=\"/a.ts\"></asx>", kHttpList, false, 0, {}},
    {"TitleHidesItsTags", "<asx><title><entry><ref href=\"/a.ts\"></title><entry><title>t</title>"
     "<ref href=\"/b.ts\"></entry></asx>", kHttpList, false, 0, {"56 HTTP://127.0.0.1:8080/b.ts"}},
    {"RefWithoutHrefIsPassedOver", "<asx><entry><ref src=\"/a.ts\"><?x?><ref href=\"/b.ts\"></entry></asx>",
     kHttpList, false, 0, {"56 HTTP://127.0.0.1:8080/b.ts"}},
    {"ShortenedNamesCount", "<a><e><r href=\"/b.ts\"></e></a>", kHttpList, false, 0, {"56 HTTP://127.0.0.1:8080/b.ts"}},
    // An empty address is the playlist's folder, which has no extension.
    {"EmptyHrefEndsTheList", "<asx><entry><ref href=\"\"><ref href=\"/b.ts\"></entry></asx>", kHttpList, false, 0,
     {"56 HTTP://127.0.0.1:8080/lists/"}},
    {"IgmpStream", "<asx><entry><ref href=\"igmp://239.1.1.1:5000\"></entry></asx>", kHttpList, false, 0,
     {"50 igmp://239.1.1.1:5000"}},
};

INSTANTIATE_TEST_SUITE_P(Asx, Playlists, testing::ValuesIn(kPlaylistCases),
                         [](const testing::TestParamInfo<PlaylistCase>& info) { return std::string(info.param.name); });

// With a null window the reference goes straight to the player. "v.mpg" has no folder, so it takes
// /lists/ from the playlist's address.
TEST_F(MediaExtensions, APlaylistPageWithoutWindowPlaysFullScreen) {
  // The recorder is shared, so calls left from before would be compared as well.
  recorder::calls().clear();
  EXPECT_EQ(parseAsx(nullptr, String("<asx><entry><ref href=\"v.mpg\"></entry></asx>"), kHttpList, false), 0);
  EXPECT_EQ(recorder::calls(), (std::vector<std::string>{"play 56 HTTP://127.0.0.1:8080/lists/v.mpg"}));
}

TEST_F(MediaExtensions, OnlyATrustedPlaylistHandsItsStreamServerTheLogin) {
  // The address is absolute, so both calls below ask for the same stream and can differ only in
  // the login.
  const String list("<asx><entry><ref href=\"http://127.0.0.1:8080/v.mpg\"></entry></asx>");
  recorder::calls().clear();
  parseAsx(nullptr, list, "file:///setup/a.asx", true);
  parseAsx(nullptr, list, kHttpList, false);
  EXPECT_EQ(recorder::calls(), (std::vector<std::string>{"play 56 HTTP://127.0.0.1:8080/v.mpg login",
                                                         "play 56 HTTP://127.0.0.1:8080/v.mpg"}));
}

// A name matches when it is a start of the tag's full name in either case, so "tit" gives 103, but
// "entries" runs past "entry" and gives -1. Only the given length counts: "references" with 3 is
// read as "ref". An empty name matches nothing.
TEST(AsxNames, AreMatchedByTheirStart) {
  struct Row {
    const char* name;
    long length;
    int id;
  } rows[] = {{"ASX", 3, 100},  {"asx", 3, 100},   {"a", 1, 100},     {"ENTRY", 5, 101}, {"e", 1, 101},
              {"Ref", 3, 102},  {"TITLE", 5, 103}, {"tit", 3, 103},   {"asxx", 4, -1},   {"entries", 7, -1},
              {"", 0, -1},      {"x", 1, -1},      {"references", 3, 102}};
  for (const Row& r : rows) EXPECT_EQ(tagAsxName2ID(r.name, r.length), r.id) << r.name;
}

// The extension need only begin with asx, so .asxml counts and .as does not. Length -1 takes the
// whole text, while 8 cuts "list.asx.txt" to "list.asx". A dot in a folder name is no extension,
// and a null name gives 0.
TEST(MediaFileNames, PlaylistsByExtension) {
  struct Row {
    const char* name;
    int length;
    int asx;
  } rows[] = {{"/a/list.ASX", -1, 1}, {"/a/list.asxml", -1, 1}, {"/a/list.as", -1, 0}, {"/a/list", -1, 0},
              {"list.asx.txt", -1, 0}, {"list.asx.txt", 8, 1},  {"a.asx/b", -1, 0},    {nullptr, -1, 0}};
  for (const Row& r : rows) EXPECT_EQ(brIsAsx(r.name, r.length), r.asx) << (r.name ? r.name : "null");
}

// An unknown extension gives 0 and a name without one gives -1. Unlike the ASX tag names, a
// shortened extension such as "m" is not accepted.
TEST(MediaFileNames, KindsByExtension) {
  struct Row {
    const char* name;
    int kind;
  } rows[] = {{"a.avi", 6},  {"a.TS", 7},   {"a.mpg", 8},  {"a.mpeg", 9},  {"a.mp2", 10}, {"a.m2p", 11},
              {"a.m2t", 12}, {"a.wmv", 13}, {"a.mp3", 14}, {"a.wma", 15},  {"a.mp4", 16}, {"a.asf", 17},
              {"a.asx", 18}, {"a.midi", 19}, {"a.MID", 19}, {"a.htm", 0},  {"a.m", 0},    {"a", -1}};
  for (const Row& r : rows) EXPECT_EQ(brgetMediaFileType(r.name), r.kind) << r.name;
}

}  // namespace
