// The picture side of the simulated decoder. A copy of the transport stream
// the decoder consumes goes to a thread of its own that decodes its video
// (MPEG-2, H.264 and what else libavcodec knows) and keeps the newest picture
// on the video layer the provider plays into, scaled to the layer's screen
// rectangle, with its opacity and level (VideoLayerStore.h), at most ten
// pictures a second; rectangle and opacity changes (animations, fades) are
// followed within 40 ms.
//
// It runs only while the box shows a screen (the frame buffer is mapped),
// and never holds up the decoder: the copy goes into a bounded queue, and
// what does not fit is dropped (the picture then recovers at the stream's
// next key frame).
#pragma once
#include <cstddef>

#include "platform/DirectFb.h"

namespace platform {

// Transport-stream bytes as the decoder takes them.
void videoTapFeed(const void* data, size_t size);
// A new stream begins: what is queued and the pictures shown go.
void videoTapNewStream();
// The provider plays into `surface` (a display layer's); unknown surfaces
// mean the main video layer.
void videoTapShowOn(const IDirectFBSurface* surface);

}  // namespace platform
