// The buffering notice the media player shows while a video-on-demand
// stream buffers, prepared from the running list's record.
#pragma once

class _RSSChanne_BUFFERING_OSD;
class _BUFFERING_OSD;

// Builds the notice of the list just fetched, swaps it in for the old one
// (freed) and switches the player's notice on when it has something to show.
void prepareBufferingNotice();

// The notice for `record` on a screen of w x h: its picture when `picture`
// is given, else its text rendered; null when neither. The picture, when
// given, belongs to the notice.
_BUFFERING_OSD* makeBufferingNotice(const _RSSChanne_BUFFERING_OSD& record, class Bitmap* picture, int pictureW,
                                    int pictureH, int screenW, int screenH);
