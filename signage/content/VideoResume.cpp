/*
 * Decides where a restarted playlist goes on by checking the play log's record against today's
 * date and the list file's modification time. Only a record that passes both checks is looked up
 * in the sequential list, by comparing local paths. The caller's cursor changes only when a
 * matching item's file can be examined, so otherwise it keeps the value it came with.
 */
#include "signage/content/VideoResume.h"

#include <sys/stat.h>

#include <ctime>

#include "platform/BoxRoot.h"
#include "platform/Clock.h"
#include "signage/content/ContentLog.h"
#include "player/local/ResumeRecord.h"
#include "signage/documents/ChannelRecords.h"
#include "webbase/url/URL.h"

namespace {

// The record's own capacity for the file name (its longest name and the NUL).
constexpr int kRecordNameSize = 1025;

// Compares local calendar dates, not elapsed time: 23:59 and 00:01 two minutes later are different
// days.
bool sameDay(time_t a, time_t b) {
  struct tm ta {}, tb {};
  localtime_r(&a, &ta);
  localtime_r(&b, &tb);
  return ta.tm_year == tb.tm_year && ta.tm_mon == tb.tm_mon && ta.tm_mday == tb.tm_mday;
}

int dayOfMonth(time_t t) {
  struct tm local {};
  localtime_r(&t, &local);
  return local.tm_mday;
}

// Points the cursor at the item the record names (or the one after it when
// the position is past its end); the position to start from.
int64_t findLoggedItem(const _RSSChannelPLAYLIST_VIDEOLIST& list, const char* name, int64_t position,
                       void*& seqCursor) {
  void* pos = list.m_listLoop.m_pFirst;
  while (pos) {
    // getNext moves `pos` on, so the item's own position is kept first.
    void* here = pos;
    auto* item = static_cast<_RSSChannelPLAYLIST_VIDEOIMG*>(list.m_listLoop.getNext(pos));
    if (!item || item->m_urlSrc.getType() != URL_TYPE_FILE) continue;
    const std::string path = playlistLocalPath(item->m_urlSrc);
    if (path != name) continue;
    contentLog("resume %s\n", path.c_str());
    struct stat st {};
    if (stat(platform::resolvePath(path).c_str(), &st) != 0) continue;
    const long long size = st.st_size;
    contentLog("FindLogInVideo file size is %lld, pos is %lld \n", size, static_cast<long long>(position));
    // With a 1000-byte file, position 999 resumes here, while 1000 moves on to the next item at 0.
    if (position < size) {
      seqCursor = here;
      return position;
    }
    // `pos` is null after the last item, so the cursor can become null here.
    seqCursor = pos;
    contentLog("FindLogInVideo play next file ");
    return 0;
  }
  return 0;
}

}  // namespace

std::string playlistLocalPath(const _URL& url) {
  std::string path;
  const _FILESchemePart* part = url.getType() == URL_TYPE_FILE ? url.getFILEPart() : nullptr;
  if (!part || !part->getFileSystemPath(path)) return std::string();
  return path;
}

int64_t FindLogInVideo(const _URL& listUrl, const _RSSChannelPLAYLIST_VIDEOLIST& list, void*& seqCursor) {
  const std::string path = playlistLocalPath(listUrl);
  const time_t now = platform::wallTime();
  time_t mtime = 0;
  struct stat st {};
  if (!path.empty() && stat(platform::resolvePath(path).c_str(), &st) == 0) {
    mtime = st.st_mtime;
    contentLog("Time of last modification of %s is %ld\n", path.c_str(), static_cast<long>(mtime));
  }
  int loggedMtime = 0;
  int loggedCreated = 0;
  char name[kRecordNameSize] = {};
  int64_t position = tvHostApp_media_get_log(&loggedMtime, &loggedCreated, name);
  if (name[0] == '\0') {
    position = 0;
  } else {
    const time_t created = loggedCreated;
    contentLog("current day is %d, log file day is %d\n", dayOfMonth(now), dayOfMonth(created));
    // Both times are compared as int, the form the log stores; `mtime` is 0 when the list file
    // could not be examined.
    if (!sameDay(now, created) || loggedMtime != static_cast<int>(mtime))
      position = 0;
    else
      position = findLoggedItem(list, name, position, seqCursor);
  }
  // Must follow the read above, since it starts a new record.
  tvHostApp_media_log_create(static_cast<int>(mtime), static_cast<int>(now));
  return position;
}
