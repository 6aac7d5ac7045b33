// The RTSP session set-up reading arbitrary server replies (status lines,
// header lines, a description of any announced length) from a socket pair
// whose server side has sent the input and closed; after a set-up, a read
// and the pause and play replies read between interleaved frames.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "player/fuzz/FuzzStubs.h"
#include "player/net/RtspClient.h"
#include "player/net/Stream.h"
#include "player/state/AppControlInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
  // The input is at most a few KB, well inside the socket buffer.
  if (size && write(pair[1], data, size) != static_cast<ssize_t>(size)) abort();
  shutdown(pair[1], SHUT_WR);
  appControlInfo.streamType = 11;
  Stream s;
  s.kind = kStreamRtsp;
  s.remote.sd = pair[0];
  s.data_sd = pair[0];
  s.sock_type = SOCK_STREAM;
  s.remote.host = "127.0.0.1";
  s.remote.port = 554;
  s.remote.path = "x";
  const int r = rtsp_negotiate(&s);
  if (r != 0 && r != -1) abort();
  if (r == 0 && s.read == rtsp_readTcp) {
    // What follows the PLAY reply: data, then replies between frames.
    auto chunk = std::make_unique<IpChunk>();
    const int n = stream_read(&s, chunk.get(), 4096);
    if (n > 4096 || chunk->length > 4096) abort();
    rtsp_session_pause(&s);
    rtsp_session_play(&s);
    if (s.rtsp_carry.size() > (2u << 20)) abort();
  }
  if (s.session[sizeof s.session - 1] != 0) abort();
  if (s.remote.sd >= 0) close(s.remote.sd);
  if (s.data_sd >= 0 && s.data_sd != s.remote.sd) close(s.data_sd);
  close(pair[1]);
  return 0;
}
