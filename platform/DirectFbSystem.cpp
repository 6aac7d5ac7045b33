#include "platform/DirectFbSystem.h"

namespace platform {

DFBResult setDirectFbSystemOptions() {
  static const struct {
    const char* name;
    const char* value;
  } kOptions[] = {{"system", "dummy"}, {"no-vt", nullptr}, {"no-sighandler", nullptr}, {"quiet", nullptr}};
  for (const auto& option : kOptions) {
    DFBResult result = DirectFBSetOption(option.name, option.value);
    if (result != DFB_OK) return result;
  }
  return DFB_OK;
}

}  // namespace platform

// DirectFB keeps its core's allocations until the process ends; they are
// not the box's leaks, and LeakSanitizer would fail every sanitised run on
// them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdirectfb-1.7\nleak:libfusion-1.7\nleak:libdirect-1.7\n";
}

// The list of suppressions used would end every sanitised run's error output.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
