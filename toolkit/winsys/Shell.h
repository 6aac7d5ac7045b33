// The application shell: the registry of the box's applications, each a
// function run on a thread of its own. It starts them, binds their view and
// name, brings a running one back to the front and ends them all on
// shut-down. It is also the desktop's depute.
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "toolkit/core/DList.h"
#include "toolkit/winsys/Depute.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/core/Message.h"

class Pane;
class ViewPort;

struct AppItem {
  // state values
  static constexpr int kNotRunning = 0;  // also the release signal to a returned entry
  static constexpr int kRunning = 1;
  static constexpr int kReturned = 2;

  AppItem(zelAppEntry entry, const zelRect& icon, const char* name);
  ~AppItem();
  AppItem(const AppItem&) = delete;
  AppItem& operator=(const AppItem&) = delete;

  void SetName(const char* name);  // a heap copy; null frees it

  zelRect rect;                 // icon rectangle: a pen release in it starts the entry
  zelAppEntry entry;
  // 0 never started (or freed), -1 while its thread is created, then the
  // thread's own id, written by the thread itself.
  std::atomic<intptr_t> runningThread{0};
  pthread_t createdThread{};
  std::atomic<bool> threadCreated{false};
  std::atomic<Pane*> view{nullptr};
  std::atomic<int> state{kNotRunning};
  int id;
  char* name = nullptr;

  static int s_nAPcount;  // ids are 1, 2, 3, ... and never reused
};

class Shell : public Depute {
 public:
  // Seconds the shut-down waits for running applications.
  static constexpr int kExitWaitSeconds = 20;

  Shell();
  ~Shell() override;

  static Shell* pShell;
  static Shell* theShell() { return pShell; }

  void Deliver(const Event& e) override;
  void Draw(const Pane&, ViewPort&) {}

  // Starts an entry, or brings a running one with a view to the front.
  // Returns the thread-creation result (0 when nothing was created).
  int StartApp(AppItem* app);
  void StartApp(long id);
  void StartApp(const Point& p);
  void addApp(AppItem* app) { m_Apps.AddTail(app); }

  int AppNametoId(const char* name);
  Pane* AppHandle(long id);
  // The entry of the calling thread takes the view (when not null) and the
  // name (when not empty); its id, or 0 off an application thread.
  int RegApp(Pane* view, const char* name);

  // Shut-down: CallExit sends zelMSG_EXIT to every running application with
  // a view; the main loop then calls ExitApps, which waits for them (at most
  // kExitWaitSeconds), releases their threads and stops the main loop.
  void CallExit();
  void ExitApps();
  void DestroyApps();
  int Exit();

  bool Is_Exit() const { return m_nExiting.load() == 1; }
  int RunningCount() const { return m_nRunning.load(); }
  // True when the shut-down left an application thread running.
  bool AbandonedApps() const { return m_fAbandoned.load(); }
  Pane* CreatedPane() const { return m_pCreated; }

  // The body of every application thread.
  static void* AppThread(void* item);

 private:
  TDList<AppItem*> m_Apps;
  Pane* m_pCreated = nullptr;
  std::atomic<int> m_nExiting{0};
  std::atomic<int> m_nRunning{0};
  std::atomic<bool> m_fAbandoned{false};
  std::atomic<bool> m_fExitCalled{false};
};
