// The buffering notice the media player shows while a video-on-demand
// stream buffers, prepared from the running list's record.
#pragma once

class Bitmap;
class _RSSChanne_BUFFERING_OSD;
class _BUFFERING_OSD;

// Builds the notice of the list just fetched, puts it in place of the old
// one and switches the player's notice on when it has something to show.
void prepareBufferingNotice();

// The notice for `record` on a screen of w x h: its picture when `picture`
// is given (the notice owns it then), else its alternative text rendered;
// null when it has neither.
_BUFFERING_OSD* makeBufferingNotice(const _RSSChanne_BUFFERING_OSD& record, Bitmap* picture, int pictureW,
                                    int pictureH, int screenW, int screenH);
