// The messages between the browser's windows and the applications.
#pragma once

enum : long {
  BROWSER_HIDE_NOTIFY = 20001,
  BROWSER_SHOW_NOTIFY = 20003,
  BROWSER_CLOSE_NOTIFY = 20004,
  BROWSER_EXEC_NOTIFY = 20006,
  BROWSER_FOCUS_NOTIFY = 20009,
  BROWSR_LOADIMG_NOTIFY = 10011,
  BROWSER_PROGRESS_NOTIFY = 10012,
  BROWSER_HTMLDOC_NOTIFY = 10013,
  BROWSER_EMPTYDOC_NOTIFY = 10017,
  BROWSER_XMLDOC_NOTIFY = 10030,
  BROWSER_IMAGEDOC_NOTIFY = 10031,
  BROWSER_TEXTDOC_NOTIFY = 10032,
  BROWSER_MOVE_NOTIFY = 10036,
  BROWSER_EVENT_NOTIFY = 10037,
  // A status text set on another thread waits for the browser window's.
  BROWSER_STATUS_NOTIFY = 10039,
  // Pictures arrived on the shown page (p1 its transaction): their boxes
  // are painted together.
  BROWSER_PICTURES_NOTIFY = 10040,
  BROWSER_FILESELECT_NOTIFY = 10071,
  BROWSER_FILESELECTED_NOTIFY = 10072,
  // A script's focus(): p1 the element's number (m_nNumber).
  BROWSER_FOCUSTAG_NOTIFY = 10130,
  BROWSER_LOCATION_NOTIFY = 10131,
  BROWSER_RELOAD_NOTIFY = 10132,
  BROWSER_ASXDOC_NOTIFY = 10140,
  BROWSER_MEDIAPLAY_NOTIFY = 10250,
  // Key 66 switched a clip in its window (p1 1) or to full screen (p1 0):
  // the page shows or hides on the browser's thread.
  BROWSER_OVERLAY_NOTIFY = 10251,
};

// Sub-commands of BROWSER_COMMAND_NOTIFY (p1 -1, p2 the sub-command).
enum : long {
  kCmdLoadURL = 0,
  kCmdStop = 1,
  kCmdInputURL = 2,  // at the toolbar manager; at the panel a URL load like 0
  kCmdBack = 3,
  kCmdHomepage = 4,  // at the toolbar manager
  kCmdForward = 5,
  kCmdHide = 6,      // at the panel
};

// How a ready-document notification's package came (its p2).
enum : long { kLoadRoadHTTP = 1, kLoadRoadFile = 3 };
