// The flat view functions through which applications work on views, panels
// and widgets. A handle is a Pane*; a handle that is not a live pane makes
// each function do nothing (the results then are 0). Every function except
// zelView_GetValue holds the window-system lock while it works.
#pragma once
#include <cstdint>

#include "toolkit/core/Geometry.h"
#include "toolkit/core/Message.h"

// Parent 0: a hidden view on the desktop; 1: a hidden view in the desktop's
// top layer; any other: a visible view inside that (live) pane.
zelHVIEW zelView_Create(zelHVIEW parent, int left, int top, int right, int bottom, zelHPORT port);
zelHVIEW zelPanel_Create(zelHVIEW parent, int left, int top, int right, int bottom, zelHPORT port);
void zelView_Destroy(zelHVIEW view);
// Keys: 0 parent, 2 style flags, 14 user value (widgets add their own).
intptr_t zelView_GetValue(zelHVIEW view, int key);
void zelView_SetValue(zelHVIEW view, int key, intptr_t value);
void zelView_SetVisible(zelHVIEW view, int visible);
void zelView_NewPosition(zelHVIEW view, int left, int top, int right, int bottom);
void zelView_Redraw(zelHVIEW view);
// The rectangle in the view's own (logical) coordinates.
void zelView_RedrawRect(zelHVIEW view, int left, int top, int right, int bottom);
// The pane that lost the focus, or 0.
zelHVIEW zelView_SetFocus(zelHVIEW view);
void zelView_SetModal(zelHVIEW view, int modal);
void zelView_GetCapture(zelHVIEW view);
void zelView_ReleaseCapture(zelHVIEW view);
// The view must be live: these two do not check it.
void zelView_ClientToScreen(zelHVIEW view, Point* points, int n);
void zelView_ScreenToClient(zelHVIEW view, Point* points, int n);
void zelView_BringToTop(zelHVIEW view);
void zelView_MoveTrack(zelHVIEW view);
