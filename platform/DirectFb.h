// DirectFB's public header for the box's C++ sources. Its inline helpers use
// the `register` keyword, which C++17 warns about; the warning is DirectFB's,
// so it is silenced here, once.
#pragma once
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wregister"
#include <directfb.h>
#pragma GCC diagnostic pop
