#include "toolkit/winsys/Shell.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/winsys/Pane.h"
#include "toolkit/winsys/WinSys.h"

int AppItem::s_nAPcount = 0;
Shell* Shell::pShell = nullptr;

namespace {

constexpr size_t kAppStackBytes = 8 * 1024 * 1024;

intptr_t selfId() { return static_cast<intptr_t>(pthread_self()); }

// Entries whose thread has been created (or is being created).
bool started(const AppItem* app) { return app->runningThread.load() != 0; }

}  // namespace

AppItem::AppItem(zelAppEntry e, const zelRect& icon, const char* n)
    : rect(icon), entry(e), id(++s_nAPcount) {
  SetName(n);
}

AppItem::~AppItem() { delete[] name; }

void AppItem::SetName(const char* n) {
  delete[] name;
  name = nullptr;
  if (n) {
    name = new char[strlen(n) + 1];
    strcpy(name, n);
  }
}

Shell::Shell() { pShell = this; }

Shell::~Shell() {
  {
    _MutexHold hold(m_Apps.Semaphore());
    for (DListIterator<AppItem*> it(m_Apps); it.Valid(); ++it) delete *it;
  }
  m_Apps.Flush();
  if (pShell == this) pShell = nullptr;
}

void* Shell::AppThread(void* p) {
  auto* app = static_cast<AppItem*>(p);
  Shell* shell = pShell;
  app->runningThread = selfId();
  printf(" pAppItem->m_ThreadId = 0x%lx\n", static_cast<unsigned long>(app->runningThread.load()));
  app->state = AppItem::kRunning;
  ++shell->m_nRunning;
  app->entry();
  app->view = nullptr;
  --shell->m_nRunning;
  app->state = AppItem::kReturned;
  // DestroyApps sets the state back to 0 and then joins this thread.
  while (app->state.load() != AppItem::kNotRunning) usleep(100 * 1000);
  usleep(10 * 1000);
  return nullptr;
}

int Shell::StartApp(AppItem* app) {
  if (Is_Exit()) return m_nExiting.load();
  if (started(app)) {
    Pane* view = app->view;
    if (view) {
      if (view->parent()) view->parent()->BringToTop(view);
      view->Deliver(Event(zelMSG_ACTIVATE, 0, 0, 0, 0));
      view->setVisible(true);
      view->AutoRedraw();
    }
    return 0;
  }
  app->runningThread = -1;
  printf("StartApp -> pthread_create 0x%lx\n", reinterpret_cast<unsigned long>(app));
  // Applications get a stack of known size whatever the shell's limit (the
  // browser's page scripts recurse until the engine's quota stops them).
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kAppStackBytes);
  int rc = pthread_create(&app->createdThread, &attr, AppThread, app);
  pthread_attr_destroy(&attr);
  // A failed creation leaves the entry starting for good: later wake-ups do
  // nothing.
  if (rc == 0) app->threadCreated = true;
  return rc;
}

void Shell::StartApp(long id) {
  if (Is_Exit()) return;
  for (TDListIterator<AppItem*> it(m_Apps); it.Valid(); ++it) {
    if ((*it)->id == id) {
      StartApp(*it);
      return;
    }
  }
}

void Shell::StartApp(const Point& p) {
  if (Is_Exit()) return;
  for (TDListIterator<AppItem*> it(m_Apps); it.Valid(); ++it) {
    const zelRect& r = (*it)->rect;
    bool onePoint = r.left() == r.right() && r.top() == r.bottom();
    if (!onePoint && r.left() <= p.x && p.x <= r.right() && r.top() <= p.y && p.y <= r.bottom()) {
      StartApp(*it);
      return;
    }
  }
}

void Shell::Deliver(const Event& e) {
  if (e.msg() == zelMSG_PENUP) {
    if (!Is_Exit()) StartApp(Point(static_cast<long>(e[0]), static_cast<long>(e[1])));
  } else if (e.msg() == zelMSG_CREATE) {
    m_pCreated = e.pane();
  }
}

int Shell::AppNametoId(const char* name) {
  if (!name) return -1;
  for (TDListIterator<AppItem*> it(m_Apps); it.Valid(); ++it) {
    if ((*it)->name && strcmp((*it)->name, name) == 0) return (*it)->id;
  }
  return -1;
}

Pane* Shell::AppHandle(long id) {
  for (TDListIterator<AppItem*> it(m_Apps); it.Valid(); ++it) {
    if ((*it)->id == id) return (*it)->view;
  }
  return nullptr;
}

int Shell::RegApp(Pane* view, const char* name) {
  intptr_t self = selfId();
  for (TDListIterator<AppItem*> it(m_Apps); it.Valid(); ++it) {
    AppItem* app = *it;
    if (app->runningThread.load() != self) continue;
    if (view) app->view = view;
    if (name && *name) app->SetName(name);
    return app->id;
  }
  return 0;
}

void Shell::CallExit() {
  // One caller walks the registry; a second call does nothing.
  if (m_fExitCalled.exchange(true)) return;
  std::vector<Pane*> views;
  for (TDListIterator<AppItem*> it(m_Apps); it.Valid(); ++it) {
    AppItem* app = *it;
    Pane* view = app->view;
    if (!started(app) || app->state.load() != AppItem::kRunning || !view) continue;
    views.push_back(view);
    app->view = nullptr;
  }
  // Delivered after the walk: the liveness check takes the pane registry's
  // lock, which a broadcast holds while it reaches this shell. An
  // application may have destroyed its view meanwhile.
  for (Pane* view : views) {
    if (Pane::IsPane(view)) view->Deliver(Event(zelMSG_EXIT, 0, 0, 0, 0));
  }
  m_nExiting = 1;
}

void Shell::ExitApps() {
  if (m_nExiting.load() != 1) return;
  // The same bound as whole-second sleeps would give, looked at more often:
  // applications usually end within milliseconds of their exit message, and
  // the box should go down as soon as they have.
  constexpr int kStepsPerSecond = 20;
  for (int i = 0; i < kExitWaitSeconds * kStepsPerSecond && m_nRunning.load() > 0; ++i)
    usleep(1000000 / kStepsPerSecond);
  DestroyApps();
  WinSys::s_fRunning = 0;
}

void Shell::DestroyApps() {
  for (TDListIterator<AppItem*> it(m_Apps); it.Valid(); ++it) {
    AppItem* app = *it;
    if (started(app) && app->threadCreated && app->state.load() == AppItem::kReturned) {
      app->state = AppItem::kNotRunning;
      pthread_join(app->createdThread, nullptr);
    } else if (started(app) && app->threadCreated) {
      // Still running (or not yet running its entry) after the wait: left to
      // itself, neither joined nor stopped.
      if (app->state.load() == AppItem::kRunning && m_nRunning.load() >= 1) --m_nRunning;
      m_fAbandoned = true;
    }
    app->view = nullptr;
    app->runningThread = 0;
    app->SetName(nullptr);
  }
}

int Shell::Exit() {
  CallExit();
  ExitApps();
  return 0;
}

// Flat shell functions.

int zelShell_AutoStart(zelAppEntry entry, int l, int t, int r, int b) {
  Shell* shell = Shell::theShell();
  if (!shell) return -1;
  auto* app = new AppItem(entry, zelRect(l, t, r, b), nullptr);
  shell->addApp(app);
  return shell->StartApp(app);
}

int zelShell_ManualStartWithName(zelAppEntry entry, int l, int t, int r, int b, const char* name) {
  Shell* shell = Shell::theShell();
  if (!shell) return 0;
  auto* app = new AppItem(entry, zelRect(l, t, r, b), name);
  shell->addApp(app);
  return app->id;
}

int zelShell_ManualStart(zelAppEntry entry, int l, int t, int r, int b) {
  return zelShell_ManualStartWithName(entry, l, t, r, b, nullptr);
}

void zelShell_WakeUpApp(long id) {
  Shell* shell = Shell::theShell();
  if (!shell) return;
  WinSysLock lock;
  shell->StartApp(id);
}

void zelShell_WakeUpAppbyName(const char* name) {
  Shell* shell = Shell::theShell();
  if (!shell) return;
  zelShell_WakeUpApp(shell->AppNametoId(name));
}

int zelShell_GetApId(const char* name) {
  Shell* shell = Shell::theShell();
  if (!shell) return -1;
  WinSysLock lock;
  return shell->AppNametoId(name);
}

zelHVIEW zelShell_GetApHandle(long id) {
  Shell* shell = Shell::theShell();
  if (!shell) return 0;
  WinSysLock lock;
  return reinterpret_cast<zelHVIEW>(shell->AppHandle(id));
}

namespace {

// An application started by a message needs a moment to make and register
// its view: about 0.3 s in all.
constexpr int kViewPolls = 101;
constexpr useconds_t kViewPollPauseUs = 3000;

}  // namespace

zelHVIEW zelShell_WaitApHandle(const char* name) {
  int id = zelShell_GetApId(name);
  if (id < 1) return 0;
  zelHVIEW view = zelShell_GetApHandle(id);
  if (view) return view;
  zelShell_WakeUpAppbyName(name);
  for (int poll = 0; poll < kViewPolls; ++poll) {
    view = zelShell_GetApHandle(id);
    if (view) return view;
    id = zelShell_GetApId(name);
    usleep(kViewPollPauseUs);
  }
  return 0;
}

int zelShell_RegApp(zelHVIEW view, const char* name) {
  Shell* shell = Shell::theShell();
  if (!shell) return 0;
  WinSysLock lock;
  return shell->RegApp(reinterpret_cast<Pane*>(view), name);
}

void zelShell_Exit() {
  if (Shell* shell = Shell::theShell()) shell->CallExit();
}

void zelShell_Nop() {}
