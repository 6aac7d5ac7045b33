#include "signage/messages/AppMessage.h"

#include <unistd.h>

namespace {

// An application started by the message needs a moment to make and register
// its view: about 0.3 s in all.
constexpr int kViewPolls = 101;
constexpr useconds_t kPollPauseUs = 3000;

}  // namespace

void sendNotifyMessage(zelHVIEW view, long message, long p1, long p2, long p3, long p4) {
  if (!view) return;
  const tagMessage record{view, static_cast<int>(message), p1, p2, p3, p4, 0};
  zelMsgPort_Send(&record);
}

int sendAppMessage(const char* name, long message, long p1, long p2, long p3, long p4) {
  int id = zelShell_GetApId(name);
  if (id < 1) return 0;
  zelHVIEW view = zelShell_GetApHandle(id);
  if (!view) {
    zelShell_WakeUpAppbyName(name);
    for (int poll = 0; poll < kViewPolls; ++poll) {
      view = zelShell_GetApHandle(id);
      if (view) break;
      id = zelShell_GetApId(name);
      usleep(kPollPauseUs);
    }
    if (!view) return 0;
  }
  sendNotifyMessage(view, message, p1, p2, p3, p4);
  return 1;
}
