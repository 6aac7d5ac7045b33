// The browser's modal boxes (a message box with one or two buttons, an
// input box), their text measuring and drawing, the focus frame that moves
// between their controls, and the browser's fixed texts.
#pragma once

#include "toolkit/core/Geometry.h"
#include "toolkit/core/Message.h"
#include "toolkit/draw/ViewPort.h"

// A message box in about rect: kind 1 has two buttons (1 for the first, 0
// for the second or ESC), any other kind one (1). Messages it does not
// handle stay for the browser's loop.
int brMessageDlg(zelRect rect, const char* title, const char* text, int kind, char* first, char* second);
// F1 or the exit message reached a box: every message and input box closes
// at once (as cancelled) until the browser's loop takes its next message,
// and the page script that opened one ends.
bool brBoxesLeft();
// Called by the browser's loop, where no box is up.
void brClearBoxesLeft();
// An input box: the text entered (malloc, the caller frees it) after "OK",
// null after "Cancel" or ESC.
char* brPromptDlg(const char* title, const char* text, const char* value);
// Erases the frame around the position left (-1: none) and draws it around
// the position reached (-1: none), in the text-field colour when textField.
void drawFocusRect(zelHVIEWPORT vp, int left, int reached, const zelRect& leftRect, const zelRect& reachedRect,
                   bool textField);
const char* GetBrStr(int index);
// Width of the widest line and (height + lines) times the line height.
void brTextExtent(const char* text, int& width, int& height, int glyphWidth, int glyphHeight);
// Fills the view grey and draws text line by line; lineLimit > 0 also
// breaks lines after that many characters.
void brDrawText(zelHVIEWPORT vp, const char* text, int glyphWidth, int glyphHeight, int lineLimit);

// Hands a message a box does not own to its window's object (paint and
// timer) or keeps it for the browser's loop (everything else).
void passOnDuringBox(const tagMessage& msg);
