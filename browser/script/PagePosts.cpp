/*
 * Builds the messages page scripts send to their view's window and passes them to
 * zelMsgPort_SendMerged, keeping track of who owns the URL copy.
 */
#include "browser/script/PagePosts.h"

#include <cstdlib>
#include <cstring>

#include "browser/window/BrowserMessages.h"
#include "toolkit/core/Message.h"

namespace pageposts {

void postNotice(void* window, long id, long p1) {
  if (!window) return;
  const tagMessage msg{reinterpret_cast<zelHVIEW>(window), static_cast<int>(id), p1, 0, 0, 0, 0};
  zelMsgPort_SendMerged(&msg, 1, nullptr);
}

void postLocation(void* window, const std::string& url, long page) {
  if (!window) return;
  char* copy = static_cast<char*>(std::malloc(url.size() + 1));
  if (!copy) return;
  std::memcpy(copy, url.c_str(), url.size() + 1);
  const tagMessage msg{reinterpret_cast<zelHVIEW>(window), BROWSER_LOCATION_NOTIFY, reinterpret_cast<intptr_t>(copy),
                       page, 0, 0, 0};
  tagMessage replaced{};
  // The result decides which URL is freed: the new copy on 0, the replaced message's on 2.
  // Otherwise the copy stays with the message for the view.
  switch (zelMsgPort_SendMerged(&msg, kLocationsWaiting, &replaced)) {
    case 0:
      std::free(copy);
      break;
    case 2:
      std::free(reinterpret_cast<void*>(replaced.p1));
      break;
    default:
      break;
  }
}

}  // namespace pageposts
