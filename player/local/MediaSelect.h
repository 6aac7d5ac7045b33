// Choosing a local file by its place in the box's list of media files.
#pragma once
#include <cstddef>

constexpr const char* kMediaFileList = "/tmp/media_files.txt";

// Copies line `index` (0 the first) of the media file list into `filename`
// (at most `size` - 1 characters, without the line end). 1 when the line
// exists; 0 with an empty name when the list or the line is missing.
int media_selectFileFromList(int index, char* filename, size_t size);
