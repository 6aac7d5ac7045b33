// What page scripts post to their view's window. A script can post on every
// call of a loop (focus(), a style change, location.href, reload(), an
// element's markup), so these posts are merged in the view's port rather
// than queued one per call. They are page posts: however many wait, the
// page's next navigation, reload or focus still gets its place, and none
// takes a place of the remote's keys or the exit message. A URL copy whose
// message is merged or reaches no window is freed here instead of being
// lost.
#pragma once

#include <string>

namespace pageposts {

// Navigations of one view that may wait: the newest then takes a later URL.
constexpr int kLocationsWaiting = 4;

// A notice without a pointer (focus, restyle, reload): one waits
// per window and id, and a later one takes its values.
void postNotice(void* window, long id, long p1);
// location.href: a copy of `url` goes with the message, the view frees it;
// page is the load transaction of the page whose script set it (a
// "javascript:" address runs in that page only, never in one that came
// since).
void postLocation(void* window, const std::string& url, long page);

}  // namespace pageposts
