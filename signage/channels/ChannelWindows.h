// The channel manager's two windows on the "volume" application's port: the
// channel-number window (typed or stepped numbers, closed by the number
// timer) and the name window (a channel name or a message line). Their state
// is shared by the channel keys on the signage player's thread and the
// number timer on the "volume" thread: every call here expects the caller to
// hold the channel lock (zelYLMChannel_Mutex).
#pragma once

#include "toolkit/core/Message.h"

// What the last channel key asked the number timer to do.
enum ChannelOsdMode {
  kOsdDigits = 1,  // digits are being typed: the timer switches
  kOsdStep = 2,    // channel up or down chose a number: the timer switches
  kOsdInfo = 3,    // the info key: the timer only hides
};

struct ChannelWindows {
  zelHVIEW numberWindow = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // of the number window
  int glyph = 0;                                  // number glyph width and height
  int timer = -1;                                 // the number timer, -1 when none runs
  bool numberShown = false;
  char numberText[4] = {};  // up to three digits
  int typedLength = 0;      // the text's length before the last digit key
  int osdMode = kOsdStep;
  zelHVIEW nameWindow = 0;
  bool nameShown = false;
  // The channel name the info key shows; null while the info cycle is at
  // the number. Only compared with null.
  const char* lastShown = nullptr;
};

ChannelWindows& channelWindows();

// The number's text: decimal, no leading zeros, its last three digits (a
// negative number gives "0").
void channelNumberText(int number, char out[4]);

void stopNumberTimer();
// Shows the number text for `ticks` (10 ms each), restarting the timer.
void show_channel_number(int ticks);
// Shows `length` bytes of text (-1: up to its NUL) in the name window with
// font style `style` for 5 s; needs a channel list.
void show_channel_text(const char* text, int style, int length);
// Fill with transparent black and hide, when shown.
void hideNumberWindow();
void hideNameWindow();
