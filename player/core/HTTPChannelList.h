// The channel table a channel-table job (type 12) carries to the player: one
// row per channel of the running channel list, in list order, so that the
// channel numbered n by its position plays row n - 1. Only live channels
// fill their row; the others are zeros and null texts.
//
// The applications build and free it (malloc/free, the record and its five
// arrays); the player only reads it. The texts are not copied: they belong to
// the channel list and to the host-name cache and stay valid while the list
// lives.
#pragma once

#include <cstdint>

struct HTTPChannelList {
  int32_t count;             // rows, one per channel of the list
  int32_t* types;            // stream type per row: 7, 8, 9, 10, 11, or 0 for none
  const char** addresses;    // dotted IPv4 address of the row's host
  const char** hosts;        // host name as the URL named it
  int32_t* ports;            // port number
  const char** paths;        // path without its leading "/", or null
};
