// The flat functions through which applications create and drive widgets.
// A handle is a widget pointer checked against the live panes; a dead handle
// makes a call do nothing. Every call takes the window-system lock, as the
// GUI thread draws what they change; a caller must not hold it already.
#pragma once
#include <cstdint>

#include "toolkit/core/Message.h"

// Types: 0 label, 1 button, 2 text field, 3 multi-line text field (with a
// scroll bar), 4 list box (with a scroll bar), 5 combo box, 6 scroll bar,
// 7 caption. Parent 0 is the desktop. Null for an unknown type.
zelHVIEW zelWidget_Create(int type, zelHVIEW parent, int left, int top, int right, int bottom, intptr_t reserved,
                          int style, intptr_t id, int glyphW, int glyphH, const char* fontName);
void zelWidget_SetText(zelHVIEW widget, const char* text);
void zelWidget_AddText(zelHVIEW widget, const char* text);
void zelWidget_GetText(zelHVIEW widget, char* buf, int n);
void zelWidget_SetFocus(zelHVIEW widget);
void zelWidget_Clear(zelHVIEW widget);
// op 2000 select, 2001 deselect, 2002 toggle; then scrolls the item into view.
void zelListBox_Select(zelHVIEW list, int op, int index);
void zelListBox_GetSelItems(zelHVIEW list, int* values, int n);
// Wrap on or off; the lines follow at the next rebuild.
void zelMultiTextField_SetWrap(zelHVIEW field, int wrap);
void zelScroll_SetRange(zelHVIEW bar, int minimum, int maximum, int page, int percent);
