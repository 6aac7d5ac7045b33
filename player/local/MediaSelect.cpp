/*
 * Reads the list line by line up to the wanted one; the name is emptied beforehand, so later
 * failures leave an empty string.
 */
#include "player/local/MediaSelect.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/BoxRoot.h"

int media_selectFileFromList(int index, char* filename, size_t size) {
  if (!filename || size == 0) return 0;
  filename[0] = '\0';
  if (index < 0) return 0;
  std::ifstream list(platform::resolvePath(kMediaFileList));
  std::string line;
  for (int i = 0; i <= index; ++i)
    if (!std::getline(list, line)) return 0;
  // Accepts lists with CRLF line ends, as getline removes only the newline.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  snprintf(filename, size, "%s", line.c_str());
  printf("Media filename is '%s'\n", filename);
  return 1;
}
