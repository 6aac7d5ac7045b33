// The frame node the browser window lists (one per frame view): the
// document's frame tree node.
#pragma once

#include "document/frames/FrameInfo.h"
