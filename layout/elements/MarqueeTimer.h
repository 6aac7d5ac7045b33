// The document's marquee timer: its period and what each tick does, shared
// by every page object; and taking removed MARQUEE nodes off the list the
// tick walks.
#pragma once

#include "toolkit/core/Geometry.h"
#include "toolkit/core/Message.h"

class _HTMLDocument;
class _Tag;

// The timer period in 10 ms ticks: the smallest delay of the document's
// marquees (no more than 1000 ms) divided by 10; 100 without marquees.
long getMarqueeTimeout(const _HTMLDocument* doc);
// One tick: every marquee that has its content drawn, passes left and is due
// takes a step and shows it in the view's paint port and on window at the
// shown part visible (page coordinates). Without shown (a hidden browser)
// the marquees step and nothing is drawn.
void drawMarquee(_HTMLDocument* doc, const zelRect& visible, zelHVIEW window, bool shown = true);
// Every marquee of the document takes the page under it again at its next
// draw (the view's canvas now holds another part of the page).
void forgetMarqueeBackgrounds(_HTMLDocument* doc);
// Takes a MARQUEE node off the document's marquee list (a removed node).
void forgetMarqueeNode(_HTMLDocument* doc, _Tag* node);
