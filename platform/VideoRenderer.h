// The platform's video renderer and kernel buffer manager, as the media layer
// uses them for the black start frame. On the box the buffers are physical
// memory reached through "/dev/mem"; here they are the layer's own memory, so
// the media layer fills them through the address it is given and nothing
// maps physical memory. Each call is logged in layers.log ("renderer ...").
#pragma once
#include <cstddef>
#include <cstdint>

// 0 on success.
int phStbVideoRenderer_GetOutputResolution(int output, int* width, int* height);
// Buffers 5 (luma) and 6 (chroma) of standard-definition size.
int phStbKBufMgr_GetBuffer(int buffer, uintptr_t* address, size_t* length);
int phStbKBufMgr_ReleaseBuffer(int buffer, uintptr_t address);
int phStbVideoRenderer_GetVideoLayer(int layer, uintptr_t* handle, uintptr_t* other);
// Checks the frame (logs "black" when luma is 16 and chroma 128 throughout).
int phStbVideoRenderer_Layer_SubmitVideoFrame(uintptr_t handle, uintptr_t luma, uintptr_t chroma, int width,
                                              int height, int flags);
int phStbVideoRenderer_Layer_BlankOutput(uintptr_t handle, int blank, int flags);
