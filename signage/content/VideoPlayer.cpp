#include "signage/content/VideoPlayer.h"

#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "player/core/PlayerControl.h"
#include "player/local/PlayLog.h"
#include "player/local/ResumeRecord.h"
#include "signage/content/ContentLog.h"
#include "signage/content/PauseHandshake.h"
#include "signage/content/PlaylistTiming.h"
#include "signage/content/SlideShow.h"
#include "signage/content/TransparentBlack.h"
#include "signage/content/VideoResume.h"
#include "signage/documents/ChannelRecords.h"
#include "signage/documents/ChannelState.h"
#include "signage/fetch/ChannelFetch.h"
#include "signage/state/SignageState.h"
#include "toolkit/core/Message.h"
#include "toolkit/device/Setup.h"
#include "toolkit/draw/Bitmap.h"
#include "toolkit/UpperServices.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/net/CountingSemaphore.h"
#include "webbase/url/URL.h"

namespace {

constexpr int kVideoSlot = 1;
// Setting rows read here.
constexpr int kRowLog = 13;
constexpr int kRowAspect = 15;
constexpr int kRowEpgUrl = 17;
// The channel-list address as the fetch reads it.
constexpr int kEpgUrlLength = 244;

zelHVIEW g_hVideoWin = 0;
zelHVIEWPORT g_hVideoPort = 0;
int32_t g_rcVideoWin[4] = {};  // the rectangle the window was made or last moved with
std::atomic<int32_t> g_nVideoVisible{0};
std::unique_ptr<_CountingSemaphore> g_pVideoWakeSema;
std::atomic<int32_t> g_nVideoRun{0};
std::atomic<int32_t> g_nVideoPause{0};
std::atomic<int32_t> g_nVideoPaused{0};
// The cursors are changed by the callers only while the thread is parked.
void* g_posVideoTimed = nullptr;
void* g_posVideoSeq = nullptr;
bool g_bVideoTimedDone = false;
std::atomic<_RSSChannelPLAYLIST_VIDEOLIST*> g_pVideoList{nullptr};
std::atomic<int32_t> g_nVideoPicPaused{0};
std::atomic<int32_t> g_nVideoPicCommand{0};
std::atomic<uint8_t> g_bVideoPicDrawn{0};
// Set while the thread waits for the end of a video it handed over. It
// draws nothing then, and parks only after that end has been reported on
// the signage player's thread.
std::atomic<int32_t> g_nVideoAwaitingEnd{0};

void say(const char* line) { contentLog("%s\n", line); }

bool threadExists() { return g_hAdplay_Thread[kVideoSlot] != 0; }

// A thread that sees its run flag cleared ends instead of parking: the wait
// also ends when the thread has returned.
void waitUntilPaused() { waitWorkerPaused(g_nVideoPause, g_nVideoPaused, g_hAdplay_Thread[kVideoSlot]); }

void wakeThread() { resumeWorker(g_nVideoPause, g_pVideoWakeSema.get()); }

void fillTransparent() {
  if (g_hVideoPort) zelViewPort_FillBackground(g_hVideoPort, kTransparentBlack);
}

void showWindow() {
  if (g_hVideoWin && g_nVideoVisible.load() == 0) {
    zelView_SetVisible(g_hVideoWin, 1);
    g_nVideoVisible = 1;
  }
}

void rememberRect(const _RSSChannelPLAYLIST_VIDEOLIST& list) {
  g_rcVideoWin[0] = list.m_nLeft;
  g_rcVideoWin[1] = list.m_nTop;
  g_rcVideoWin[2] = list.m_nRight;
  g_rcVideoWin[3] = list.m_nBottom;
}

bool sameRect(const _RSSChannelPLAYLIST_VIDEOLIST& list) {
  return g_rcVideoWin[0] == list.m_nLeft && g_rcVideoWin[1] == list.m_nTop && g_rcVideoWin[2] == list.m_nRight &&
         g_rcVideoWin[3] == list.m_nBottom;
}

void semWait(sem_t* sem) {
  while (sem_wait(sem) != 0 && errno == EINTR) {
  }
}

std::string textOf(const String& s) { return s.data() ? std::string(s.data(), s.length()) : std::string(); }

std::string completeText(const _URL& url) { return url.getPart() ? textOf(url.getPart()->getCompleteURL()) : ""; }

std::string settingText(int row, int length) {
  std::string buf(static_cast<size_t>(length) + 1, '\0');
  if (!zelSetup_GetItem(row, &buf[0], length)) return std::string();
  buf.resize(strlen(buf.c_str()));
  return buf;
}

// The player job type of a playlist video's scheme; -1 when it cannot be
// played.
int jobTypeOf(int scheme) {
  switch (scheme) {
    case URL_TYPE_FILE: return MPLAY_JOB_LOCAL;
    case URL_TYPE_HTTP: return MPLAY_JOB_HTTP;
    case URL_TYPE_MMS: return MPLAY_JOB_MMS;
    case URL_TYPE_IGMP: return MPLAY_JOB_IGMP;
    case URL_TYPE_RTPVOD: return MPLAY_JOB_RTPVOD;
    case URL_TYPE_RTP_TCPVOD: return MPLAY_JOB_RTP_TCPVOD;
    default: return -1;
  }
}

// Waits until the player has no job. With `pauseEnds`, a pause or quit
// request ends the wait first (false): a channel change may have given the
// player a live channel's job, which holds it for as long as that channel
// plays, and the playlist thread must park meanwhile.
bool waitForIdlePlayer(bool pauseEnds = false) {
  say("##########run loop , next movie###############");
  while (zelMPLAY_getStatus() == 2) {
    if (pauseEnds && (g_nVideoPause.load() || !g_nVideoRun.load())) return false;
    usleep(5 * 1000);
  }
  say("##########run loop , zelMPLAY_mono_command_clean###############");
  zelMPLAY_mono_command_clean();
  return true;
}

struct PictureTarget {
  int32_t width;
  int32_t height;
};

void drawPicture(Bitmap* bitmap, int width, int height, void* user) {
  if (!bitmap) {
    g_bVideoPicDrawn = 0;
    return;
  }
  if (!g_hVideoPort) {
    zelBitmap_Release(bitmap);
    g_bVideoPicDrawn = 0;
    return;
  }
  const auto* target = static_cast<const PictureTarget*>(user);
  const int x = (target->width - width > 0 ? target->width - width : 0) >> 1;
  const int y = (target->height - height > 0 ? target->height - height : 0) >> 1;
  zelViewPort_MoveTo(g_hVideoPort, x, y);
  zelViewPort_Bitmap(g_hVideoPort, bitmap);
  zelBitmap_Release(bitmap);
  g_bVideoPicDrawn = 1;
}

// The playlist thread's own state and its steps.
class VideoPlaylistThread {
 public:
  int run();

 private:
  void start();
  // Parks while a pause is requested; false when the thread is to end.
  bool parkWhilePaused();
  void playPicture(_RSSChannelPLAYLIST_VIDEOLIST& list, const PlaylistChoice& choice);
  void playVideo(_RSSChannelPLAYLIST_VIDEOLIST& list, const PlaylistChoice& choice);
  // Takes the play lock, giving up while a pause is requested or the run
  // flag is cleared (the stop-all holds the lock while it waits for the
  // pause).
  bool takePlayLock();
  void giveBack(const PlaylistChoice& choice);
  bool logs(const PlaylistChoice& choice) const { return m_bPlayLog && !choice.timed; }

  PlaylistClock& m_clock = platformPlaylistClock();
  bool m_bPlayLog = false;
  std::unique_ptr<_URL> m_pListUrl;
  int64_t m_i64SavedPos = 0;
  bool m_bResumePending = true;
  int32_t m_nNextCheck = -1;
  int32_t m_nLastTime = -1;
  bool m_bClearBeforeVideo = false;
};

void VideoPlaylistThread::start() {
  if (settingText(kRowLog, 1) == "1") {
    m_pListUrl = std::make_unique<_URL>(String(settingText(kRowEpgUrl, kEpgUrlLength).c_str()));
    m_bPlayLog = m_pListUrl->getType() == URL_TYPE_FILE;
  }
  fillTransparent();
  m_i64SavedPos = 0;
  _RSSChannelPLAYLIST_VIDEOLIST* list = g_pVideoList.load();
  if (m_bPlayLog && list) m_i64SavedPos = FindLogInVideo(*m_pListUrl, *list, g_posVideoSeq);
  m_bResumePending = true;
  m_nNextCheck = -1;
  m_bClearBeforeVideo = false;
}

bool VideoPlaylistThread::parkWhilePaused() {
  while (g_nVideoPause.load()) {
    say("myVideoMediaPlayer stop");
    parkWorker(g_nVideoPaused, *g_pVideoWakeSema);
    say("myVideoMediaPlayer restart");
    m_nNextCheck = -1;
    if (!g_nVideoRun.load()) return false;
  }
  return true;
}

int VideoPlaylistThread::run() {
  start();
  while (g_nVideoRun.load()) {
    if (!parkWhilePaused()) break;
    _RSSChannelPLAYLIST_VIDEOLIST* list = g_pVideoList.load();
    if (!list) {
      m_clock.sleepMs(50);
      continue;
    }
    PlaylistCursor cursor{g_posVideoTimed, g_posVideoSeq, m_nNextCheck, g_bVideoTimedDone, m_nLastTime};
    const PlaylistChoice choice = choosePlaylistItem(*list, cursor, secondsOfDay(m_clock.now()));
    g_posVideoTimed = cursor.timed;
    g_posVideoSeq = cursor.sequential;
    g_bVideoTimedDone = cursor.timedDone;
    m_nNextCheck = cursor.nextCheck;
    m_nLastTime = cursor.lastTime;
    if (!choice.item) {
      m_clock.sleepMs(50);
      continue;
    }
    if (choice.item->m_nKind == 0)
      playPicture(*list, choice);
    else if (choice.item->m_nKind == 1)
      playVideo(*list, choice);
  }
  m_pListUrl.reset();
  say("video thread quit");
  return 0;
}

void VideoPlaylistThread::playPicture(_RSSChannelPLAYLIST_VIDEOLIST& list, const PlaylistChoice& choice) {
  const _RSSChannelPLAYLIST_VIDEOIMG& item = *choice.item;
  g_nVideoPicCommand = 0;
  const std::string name = item.m_urlSrc.getType() == URL_TYPE_FILE ? playlistLocalPath(item.m_urlSrc)
                                                                     : completeText(item.m_urlSrc);
  g_bVideoPicDrawn = 0;
  PictureTarget target{list.m_nRight - list.m_nLeft, list.m_nBottom - list.m_nTop};
  _XML_IMG_CALLBACK_ARG arg{drawPicture, &target};
  zelXMLGetIMAGE(const_cast<_URL*>(&item.m_urlSrc), &arg);
  if (!g_bVideoPicDrawn.load()) {
    if (logs(choice)) tvHostApp_log_playlist_file(name.c_str(), 0);
    m_clock.sleepMs(50);
    m_bClearBeforeVideo = false;
    return;
  }
  if (m_bPlayLog) {
    tvHostApp_media_log_filename(name.c_str(), 0);
    tvHostApp_log_playlist_file(name.c_str(), 1);
  }
  PictureControl control{g_nVideoPicCommand, g_nVideoPicPaused,
                         [] { return g_nVideoPause.load() != 0 || g_nVideoRun.load() == 0; }};
  const int32_t d = item.m_nTo;
  if (d <= 0) {
    m_clock.sleepMs(50);
  } else if (item.m_nFrom == -1) {
    const int64_t* resumeAt = nullptr;
    if (m_bPlayLog && m_bResumePending) {
      m_bResumePending = false;
      resumeAt = &m_i64SavedPos;
    }
    std::function<void(int64_t)> logPosition;
    if (logs(choice)) logPosition = [](int64_t elapsed) { tvHostApp_media_log_position(elapsed); };
    waitSequentialPicture(m_clock, control, d, resumeAt, logPosition);
  } else {
    holdTimedPicture(m_clock, control, d);
  }
  g_nVideoPicPaused = 0;
  if (logs(choice)) tvHostApp_log_playlist_file(name.c_str(), 2);
  m_bClearBeforeVideo = true;
}

bool VideoPlaylistThread::takePlayLock() {
  for (;;) {
    if (sem_trywait(&g_MutexPlay) == 0) return true;
    if (g_nVideoPause.load() || !g_nVideoRun.load()) return false;
    m_clock.sleepMs(5);
  }
}

void VideoPlaylistThread::giveBack(const PlaylistChoice& choice) {
  if (choice.timed) {
    g_posVideoTimed = choice.position;
    g_bVideoTimedDone = false;
  } else
    g_posVideoSeq = choice.position;
}

void VideoPlaylistThread::playVideo(_RSSChannelPLAYLIST_VIDEOLIST& list, const PlaylistChoice& choice) {
  const _RSSChannelPLAYLIST_VIDEOIMG& item = *choice.item;
  const int type = jobTypeOf(item.m_urlSrc.getType());
  std::string name = type == MPLAY_JOB_LOCAL ? playlistLocalPath(item.m_urlSrc) : completeText(item.m_urlSrc);
  if (type < 0) {
    m_clock.sleepMs(100);
    contentLog("no support Protocol - %s\n", name.c_str());
    return;
  }
  _VRQMPLAY_MPlay_Obj job(&name[0]);
  job.m_nID = 1;
  job.m_nDisplayMode = 7;
  job.m_nJobType = type;
  job.m_nX = list.m_nLeft;
  job.m_nY = list.m_nTop;
  job.m_nWidth = list.m_nRight - list.m_nLeft;
  job.m_nHeight = list.m_nBottom - list.m_nTop;
  job.m_i64StartPos = 0;
  job.m_pReplyWin = g_hAdplayMainWindow;
  job.m_bPlayLog = logs(choice) ? 1 : 0;
  job.m_nAspect = setup_aspect_is_wide() == 1 ? 1 : 2;
  const bool resumes = logs(choice) && m_bResumePending;
  if (resumes) {
    contentLog("to seek i64Pos=%lld\n", static_cast<long long>(m_i64SavedPos));
    job.m_i64StartPos = m_i64SavedPos;
    m_bResumePending = false;
  }
  if (m_bClearBeforeVideo) {
    m_bClearBeforeVideo = false;
    fillTransparent();
  }
  if (!waitForIdlePlayer(true) || !takePlayLock()) {
    // A pause or a quit came while the player or the lock was held
    // elsewhere: the item is played again after the pause, from where it
    // would have started.
    giveBack(choice);
    if (resumes) m_bResumePending = true;
    return;
  }
  if (g_nMPLAY_status.load() != 1 || g_nVideoPause.load() || !g_nVideoRun.load()) {
    const bool stopping = g_nVideoPause.load() || !g_nVideoRun.load();
    sem_post(&g_MutexPlay);
    if (stopping) {
      giveBack(choice);
      if (resumes) m_bResumePending = true;
    }
    return;
  }
  g_nMPLAY_status = 2;
  contentLog("g_nMPLAY_status is %d\n", 2);
  const int accepted = zelMPLAY_run(&job);
  m_clock.sleepMs(10);
  if (accepted != 0) {
    // No end of this job will be reported: nothing to wait for.
    g_nMPLAY_status = 1;
    sem_post(&g_MutexPlay);
    return;
  }
  g_nVideoAwaitingEnd = 1;
  sem_post(&g_MutexPlay);
  say("##########run loop , g_pSemaWmpInitwait->wait###############");
  if (g_pSemaWmpInitwait) semWait(&g_pSemaWmpInitwait->sema);
  g_nVideoAwaitingEnd = 0;
  say("##########run loop , g_pSemaWmpInitwait->wait go go go ###############");
}

int myVideoMediaPlayer(void*) {
  VideoPlaylistThread thread;
  return thread.run();
}

}  // namespace

void initial_video_player() {
  g_hVideoWin = 0;
  g_hVideoPort = 0;
  for (int32_t& v : g_rcVideoWin) v = 0;
  g_nVideoVisible = 0;
  g_pVideoWakeSema.reset();
  g_nVideoRun = 0;
  g_nVideoPause = 0;
  g_nVideoPaused = 0;
  g_posVideoTimed = nullptr;
  g_posVideoSeq = nullptr;
  g_bVideoTimedDone = false;
  g_pVideoList = nullptr;
  g_nVideoPicPaused = 0;
  g_nVideoPicCommand = 0;
  g_bVideoPicDrawn = 0;
  g_nVideoAwaitingEnd = 0;
}

void xml_run_playlist() {
  _RSSChannelPLAYLIST* playlist = _zel_get_channel_playlist();
  if (!playlist) return;
  if (playlist->m_pVideoList != g_pVideoList.load()) g_nVideoPause = 1;
  xml_pause_playlist_jpg(playlist->m_pImgList[0], 0);
  xml_pause_playlist_jpg(playlist->m_pImgList[1], 1);
  if (playlist->m_pVideoList) xml_run_playlist_video(playlist->m_pVideoList);
  for (int index = 0; index < 2; ++index)
    if (playlist->m_pImgList[index]) xml_run_playlist_jpg(playlist->m_pImgList[index], index);
}

void xml_run_playlist_video(_RSSChannelPLAYLIST_VIDEOLIST* list) {
  if (!list || (list->m_listTimed.m_nCount == 0 && list->m_listLoop.m_nCount == 0)) return;
  if (threadExists()) {
    if (list != g_pVideoList.load()) {
      g_nVideoPause = 1;
      waitUntilPaused();
      g_pVideoList = list;
      if (g_hVideoWin && !sameRect(*list)) {
        zelView_NewPosition(g_hVideoWin, list->m_nLeft, list->m_nTop, list->m_nRight, list->m_nBottom);
        rememberRect(*list);
      }
      g_nMPLAY_status = 1;
      g_posVideoTimed = nullptr;
      g_posVideoSeq = nullptr;
      g_bVideoTimedDone = false;
      showWindow();
      wakeThread();
    } else {
      showWindow();
      if (g_nVideoPause.load()) {
        waitUntilPaused();
        wakeThread();
      }
    }
    return;
  }
  g_pVideoList = list;
  if (!g_pVideoWakeSema) g_pVideoWakeSema = std::make_unique<_CountingSemaphore>(0);
  g_hVideoWin = zelView_Create(g_hAdplayMainWindow, list->m_nLeft, list->m_nTop, list->m_nRight, list->m_nBottom,
                               g_hAdplayMsgPort);
  rememberRect(*list);
  if (g_hVideoWin) {
    g_hVideoPort = zelViewPort_Create(g_hVideoWin);
    zelView_SetVisible(g_hVideoWin, 1);
    g_nVideoVisible = 1;
  }
  g_nVideoRun = 1;
  g_nVideoPause = 0;
  g_hAdplay_Thread[kVideoSlot] = zelThread_Create(g_hAdplayMainWindow, myVideoMediaPlayer, 0x4000, nullptr);
}

void set_pause_videoplayer() { g_nVideoPause = 1; }

void wait_pause_video_player() {
  if (threadExists() && g_nVideoPause.load()) waitUntilPaused();
}

void clean_videoplayer_window() {
  if (!g_hVideoPort || !threadExists()) return;
  // A channel change that stopped a playlist video clears the window before
  // it returns, and only then is the end of that video handled: waiting for
  // the park here would wait for this very thread. The thread draws nothing
  // while it waits for that end, so the window can be cleared at once.
  waitWorkerPaused(g_nVideoPause, g_nVideoPaused, g_hAdplay_Thread[kVideoSlot], &g_nVideoAwaitingEnd);
  fillTransparent();
}

void set_invisible_video_player() {
  if (g_nVideoVisible.load() == 1) {
    zelView_SetVisible(g_hVideoWin, 0);
    g_nVideoVisible = 0;
  }
}

zelHVIEWPORT getviewport_video_player() { return g_hVideoPort; }

void video_player_clear_content() { g_pVideoList = nullptr; }

void play_video_player_jpg() { g_nVideoPicCommand = 0; }
void stop_video_player_jpg() { g_nVideoPicCommand = 2; }
void pauseplay_video_player_jpg() { g_nVideoPicCommand = g_nVideoPicPaused.load() == 1 ? 0 : 1; }

void quit_video_player_thread() {
  g_nVideoRun = 0;
  // A thread waiting for the end of a video is let go first: while it waits
  // it can take no pause, and a channel change that stopped that video may
  // have asked for one whose end nobody reports any more.
  const int status = g_nMPLAY_status.load();
  if ((status == 2 || status == 5 || status == 6) && g_pSemaWmpInitwait) sem_post(&g_pSemaWmpInitwait->sema);
  if (g_nVideoPause.load() && threadExists()) {
    waitUntilPaused();
    wakeThread();
  }
}

void uninit_video_player() {
  g_pVideoWakeSema.reset();
  if (g_hVideoPort) zelViewPort_Destroy(g_hVideoPort);
  g_hVideoPort = 0;
  if (g_hVideoWin) zelView_Destroy(g_hVideoWin);
  g_hVideoWin = 0;
  g_nVideoVisible = 0;
}

int setup_aspect_is_wide() {
  char buf[5] = {};
  zelSetup_GetItem(kRowAspect, buf, 4);
  if (strncmp(buf, "16x9", 4) == 0) return 1;
  if (strncmp(buf, "4x3", 3) == 0) return 0;
  return 1;
}

void xml_iptv_player() {
  _VRQMPLAY_MPlay_Obj job(nullptr);
  job.m_nID = _zel_get_channel_index();
  job.m_nDisplayMode = 6;
  job.m_nJobType = MPLAY_JOB_HTTP_LIST;
  job.m_i64StartPos = 0;
  job.m_pHTTPChannelList = zelYLMChannel_GetList();
  job.m_pReplyWin = g_hAdplayMainWindow;
  job.m_bPlayLog = 0;
  const int aspect = zelYLMChannel_getIPTVaspectratio();
  job.m_nAspect = aspect != 0 ? aspect : (setup_aspect_is_wide() == 1 ? 1 : 2);
  waitForIdlePlayer();
  zelMPLAY_run(&job);
  usleep(10 * 1000);
}

void xml_iptv_set_aspectratio() {
  const int aspect = zelYLMChannel_getIPTVaspectratio();
  if (aspect == 1)
    tvHostApp_initAspectRatio(0);
  else if (aspect == 0)
    tvHostApp_initAspectRatio(setup_aspect_is_wide() ? 0 : 1);
  else
    tvHostApp_initAspectRatio(1);
}
