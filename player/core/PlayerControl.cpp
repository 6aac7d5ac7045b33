/*
 * Runs playback jobs one after another on a single player thread that the applications feed
 * through a one-place queue. zelMPLAY_run copies the job into that place under a mutex and posts a
 * semaphore; the thread wakes, takes the job out, reports its start, plays it to the end, reports
 * the end and frees the copy. zelMPLAY_init must come before any job, since it creates the locks,
 * the command word and the thread. zelMPLAY_uninit takes them down in reverse and waits for the
 * thread before it deletes what the thread uses.
 */
#include "player/core/PlayerControl.h"

#include <malloc.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "player/core/CommandLine.h"
#include "player/display/GfxOutput.h"
#include "toolkit/UpperServices.h"
#include "toolkit/core/Mutex.h"
#include "toolkit/device/Setup.h"

namespace {

// A counting semaphore between threads of this process.
class _Semaphore {
 public:
  explicit _Semaphore(long initial) { sem_init(&m_sem, 0, static_cast<unsigned>(initial)); }
  ~_Semaphore() { sem_destroy(&m_sem); }
  _Semaphore(const _Semaphore&) = delete;
  _Semaphore& operator=(const _Semaphore&) = delete;
  // sem_wait also returns with an error when a signal handler interrupts it. Trying again makes
  // sure that a return from here means a count was taken.
  void wait() {
    while (sem_wait(&m_sem) != 0) {
    }
  }
  void signal() { sem_post(&m_sem); }

 private:
  sem_t m_sem;
};

// State shared by the callers and the player thread. `pending` is guarded by jobMutex and owned
// here until the thread takes it; the atomics are read without a lock.
struct PlayerState {
  std::atomic<bool> initialised{false};
  std::unique_ptr<_Semaphore> jobSemaphore;
  std::unique_ptr<_Mutex> jobMutex;
  _VRQMPLAY_MPlay_Obj* pending = nullptr;
  zelHTHREAD thread = 0;
  std::atomic<bool> run{false};
  std::atomic<int> status{0};
  std::atomic<bool> lastPlayed{false};
};

PlayerState g_player;

void sendPlayMessage(zelHVIEW win, intptr_t p1, intptr_t p2) {
  if (!win) return;
  tagMessage msg{win, ZELMPLAY_PLAY_MESSAGE, p1, p2, 0, 0, 0};
  zelMsgPort_Send(&msg);
}

// Makes the copy that the thread owns, so the caller may free its job once zelMPLAY_run returns.
// The assignment also copies the caller's name pointer, which is replaced by a duplicate, or by
// null if there was no name. The channel table is shared, not copied, and has to outlive the
// playback.
_VRQMPLAY_MPlay_Obj* copyJob(const _VRQMPLAY_MPlay_Obj& job) {
  auto* copy = new _VRQMPLAY_MPlay_Obj(nullptr);
  char* name = copy->m_pszFilename;
  *copy = job;
  copy->m_pszFilename = name;
  if (job.m_pszFilename) copy->m_pszFilename = strdup(job.m_pszFilename);
  return copy;
}

// Frees the duplicated name along with the job. The channel table belongs to the application and
// is left alone.
void deleteJob(_VRQMPLAY_MPlay_Obj* job) {
  if (!job) return;
  free(job->m_pszFilename);
  job->m_pszFilename = nullptr;
  delete job;
}

// Whether the job's playback started.
bool runJob(const _VRQMPLAY_MPlay_Obj& job) {
  if (job.m_nAspect == 1) tvHostApp_initAspectRatio(0);
  if (job.m_nAspect == 2) tvHostApp_initAspectRatio(1);
  const int type = job.m_nJobType;
  int played = 0;
  // The stream types 5 to 11 are consecutive, so one range test covers them; the channel table
  // (12) and the local file (0) have their own open calls. Other types play nothing.
  if (type >= MPLAY_JOB_RTP && type <= MPLAY_JOB_HTTP) {
    if (job.m_pszFilename)
      played = zelMPLAY_mono_open_url(job.m_nDisplayMode, type, job.m_pszFilename, job.m_nX, job.m_nY,
                                      job.m_nWidth, job.m_nHeight, job.m_bSendLogin != 0);
  } else if (type == MPLAY_JOB_HTTP_LIST) {
    played = zelMPLAY_mono_open_http_list(job.m_nDisplayMode, job.m_pHTTPChannelList, job.m_nID, job.m_nX,
                                          job.m_nY, job.m_nWidth, job.m_nHeight);
  } else if (type == MPLAY_JOB_LOCAL) {
    printf("pCurPlayJob->m_pszFilename is %s\n", job.m_pszFilename ? job.m_pszFilename : "(null)");
    if (job.m_pszFilename)
      played = zelMPLAY_mono_open(job.m_nDisplayMode, job.m_pszFilename, job.m_nX, job.m_nY, job.m_nWidth,
                                  job.m_nHeight, job.m_i64StartPos, job.m_bPlayLog);
  }
  return played != 0;
}

int playerThread(void*) {
  while (g_player.run) {
    g_player.status = 0;
    g_player.jobSemaphore->wait();
    g_player.status = 1;
    _VRQMPLAY_MPlay_Obj* job = nullptr;
    {
      // Swapping empties the place at once, so the next job can be queued while this one still
      // plays.
      _MutexHold hold(*g_player.jobMutex);
      std::swap(job, g_player.pending);
    }
    // zelMPLAY_uninit posts the semaphore without a job to wake the thread; the loop condition
    // then ends it.
    if (!job) continue;
    // Sent before the playback is tried, so this message does not mean that anything plays.
    // zelMPLAY_lastJobPlayed tells that, and it is set before the end message goes out.
    sendPlayMessage(job->m_pReplyWin, 3, job->m_nID);
    g_player.status = 2;
    g_player.lastPlayed = runJob(*job);
    printf("send ZELMPLAY_PLAY_MESSAGE STOP message %s\n", job->m_pszFilename ? job->m_pszFilename : "(null)");
    fflush(stdout);
    sendPlayMessage(job->m_pReplyWin, 1, 0);
    deleteJob(job);
    // A job's threads and buffers leave free pages inside the heap; handed
    // back after each job, they do not add up over months of playlists.
    malloc_trim(0);
  }
  g_player.status = 0;
  return 0;
}

}  // namespace

void zelMPLAY_init(zelHVIEW owner) {
  if (g_player.initialised) return;
  g_player.jobSemaphore = std::make_unique<_Semaphore>(0);
  g_player.jobMutex = std::make_unique<_Mutex>();
  g_player.pending = nullptr;
  g_player.initialised = true;
  zelMPLAY_mono_command_init();
  char buf[4] = {};
  zelSetup_GetItem(11, buf, 3);
  // Text that is not a number counts as 0, and values above 100 are cut to 100.
  zelMPLAY_mono_volume_set(std::clamp(atoi(buf), 0, 100));
  if (!g_player.thread) {
    printf("call zelThread_Create player_thread\n");
    // Set before the thread exists, because the thread tests it first and would otherwise quit at
    // once.
    g_player.run = true;
    g_player.thread = zelThread_Create(owner, playerThread, 0x4000, nullptr);
  }
}

bool zelMPLAY_isStarted() { return g_player.initialised.load(); }

// The order matters: `run` is cleared first, then the stop command ends a running job and the
// semaphore wakes a waiting thread. Only after the thread has finished are the command word, an
// untaken job and the locks removed.
void zelMPLAY_uninit() {
  if (!g_player.initialised) return;
  g_player.initialised = false;
  if (g_player.thread) {
    g_player.run = false;
    zelMPLAY_mono_stop();
    g_player.jobSemaphore->signal();
    while (zelThread_GetStatus(g_player.thread) != 1) usleep(5 * 1000);
    zelThread_Release(g_player.thread);
    g_player.thread = 0;
    printf("player thread quit\n");
    zelMPLAY_mono_command_uninit();
  }
  deleteJob(g_player.pending);
  g_player.pending = nullptr;
  g_player.jobSemaphore.reset();
  g_player.jobMutex.reset();
}

int zelMPLAY_run(const _VRQMPLAY_MPlay_Obj* job) {
  if (!g_player.initialised || !job) return 1;
  bool taken = false;
  {
    _MutexHold hold(*g_player.jobMutex);
    if (!g_player.pending) {
      g_player.pending = copyJob(*job);
      taken = true;
    }
  }
  if (!taken) return 2;
  // Posted only when a job was stored, so each count stands for one job.
  g_player.jobSemaphore->signal();
  return 0;
}

int zelMPLAY_getStatus() { return g_player.status; }

bool zelMPLAY_lastJobPlayed() { return g_player.lastPlayed; }

int zelMPLAY_size(int x, int y, int w, int h) {
  tvHostApp_set_video_window(x, y, w, h);
  return 0;
}
int zelMPLAY_mono_set_video_window(int x, int y, int w, int h) { return zelMPLAY_size(x, y, w, h); }
int zelMPLAY_mono_size_full() {
  tvHostApp_set_video_full();
  return 0;
}
void zelMPLAY_mono_volume_set(long volume) { tvHostApp_sound_setVolume(static_cast<int>(volume)); }
