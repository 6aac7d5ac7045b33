// The toolbar manager: a hidden view with its own port on a thread of its
// own. It carries out the browser commands that need that thread (stop,
// address dialog, history steps, home page, hide), owns the history, the
// address dialog and the toolbar window, runs the file chooser of file
// inputs, and posts load commands back to the browser panel.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "browser/history/History.h"
#include "browser/window/MsgPort.h"
#include "layout/views/XView.h"

class _BrowserWin;
class _BToolBar;
class _HISTORY;
class _URLDlg;

class _BrwsrTlbrMgr : public _MsgPort, public virtual _xView {
 public:
  explicit _BrwsrTlbrMgr(_BrowserWin* window);
  ~_BrwsrTlbrMgr() override;

  // The manager's view in the browser panel on the manager's own port, and
  // the toolbar window inside it; both hidden.
  int create(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT port) override;
  // 1 when the message was handled, else 0.
  int msgProc(tagMessage* msg) override;
  // The message loop, while m_fRunning is set; m_lResult.
  long open();
  void run() { open(); }
  // Stops the browser's own loads (not other applications'), clears the
  // status line and empties the progress bar.
  void tlbrStop();
  void tlbrBack(tagMessage* msg, long count);
  void tlbrForward(tagMessage* msg, long count);
  // Runs the address dialog on this thread; loads what was accepted.
  void tlbrUrldlg(tagMessage* msg);
  // An arrived load: takes ownership of the four texts (arrays); records
  // it in the history while m_fAddToHistory is set. Browser thread.
  long connected(char* url, char* buffer, char* topURL, char* title);
  // For the browser's end, after m_fRunning was cleared (any thread): closes
  // an open address dialog or file chooser as ESC would, so that the
  // toolbar thread gets back to its loop.
  void endModalBoxes();
  // Shows or hides the manager's window and the toolbar.
  void setVisible(bool visible);
  long getCycleState() const;
  void setCycleState(long state);

  _BrowserWin* m_pWindow;
  _BToolBar* m_pToolBar = nullptr;
  _HISTORY* m_pHistory = nullptr;
  // The browser panel: parent of the address dialog, receiver of commands.
  zelHVIEW m_hParent = 0;
  // The address dialog, the top page's address and title: the toolbar
  // thread opens the dialog with the address while the browser thread
  // replaces both on every page load, each under m_textLock.
  _URLDlg* m_pURLDlg = nullptr;
  std::atomic<bool> m_fAddToHistory{true};
  char* m_szCurURL = nullptr;
  char* m_szTitle = nullptr;
  // The address of the last back or forward step, as posted to the window.
  HistoryText m_szStepURL;
  long m_lResult = 0;
  std::atomic<uint8_t> m_fRunning{1};
  uint8_t m_fVisible = 0;

 private:
  // The address dialog's window while its loop runs; 0 otherwise.
  std::atomic<zelHVIEW> m_hOpenDialog{0};
  // Taken before the window system's lock, never inside it.
  std::mutex m_textLock;
  // Posts BROWSER_COMMAND_NOTIFY (p1, sub, p3, p4) to the browser panel.
  void toPanel(long p1, long sub, intptr_t p3, long p4) const;
  long newXctID() const;
  // After a history step to url: stop, new transaction, load command.
  void loadStep(tagMessage* msg, long sub, HistoryText url);
  // The address dialog, made on first use, showing the current address.
  _URLDlg* preparedURLDialog();
  void runURLDialog(_URLDlg* dlg, char* result);
  void fileSelect(tagMessage* msg);
};

// The file chooser of a file input: a new array of 50 characters with the
// chosen name, empty when cancelled; the caller owns it.
char* FileSelectManager();
// The list of the file chooser while one is open (its items, its port
// through the list's messages); 0 otherwise.
zelHVIEW fileChooserList();
// Closes an open file chooser as ESC would; nothing when none is open.
void endFileChooser();

// Asks the toolbar manager to stop the page load in progress; any thread
// may call it, and nothing happens while there is no manager.
void zelPgmanagerAPI_stopLink();
