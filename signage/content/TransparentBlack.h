// Black with the transparency byte set: the content players clear their
// windows and canvases with it, so that the video layer shows through.
#pragma once

constexpr int kTransparentBlack = static_cast<int>(0xFF000000u);
