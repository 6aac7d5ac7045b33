// Records the page's image-load calls for tests: the loader is the running
// network loader application's (or none), the callbacks note what arrived
// and on which thread and keep the request record, as a page does until it
// takes the picture; clear() lets them go.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace image_double {
struct Arrival {
  std::string url;
  bool file = false;
  int status = -1;  // 0 loaded, 1 failed
  long size = 0;
  std::thread::id thread;
};
// Off: browserLoader() gives null.
extern std::atomic<bool> loaderOn;
std::vector<Arrival> arrivals();
std::vector<std::string> messages();
void clear();
}  // namespace image_double
