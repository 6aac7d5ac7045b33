/*
 * Flattens a channel list into parallel arrays, so that one index gives a live channel's stream
 * type, address, host, port and path. The pointers are copied without their texts, so a table must
 * not be read after the list or the host cache has let those texts go.
 */
#include "signage/documents/ChannelTable.h"

#include <cstdlib>

namespace {

template <typename T>
T* zeroedArray(int32_t count) {
  return static_cast<T*>(calloc(static_cast<size_t>(count), sizeof(T)));
}

}  // namespace

HTTPChannelList* zelYLMChannel_MakeTable(const _RSSChannelXML* list) {
  if (!list || list->m_listItems.m_nCount <= 0) return nullptr;
  auto* table = static_cast<HTTPChannelList*>(calloc(1, sizeof(HTTPChannelList)));
  if (!table) return nullptr;
  const int32_t count = list->m_listItems.m_nCount;
  table->count = count;
  table->types = zeroedArray<int32_t>(count);
  table->addresses = zeroedArray<const char*>(count);
  table->hosts = zeroedArray<const char*>(count);
  table->ports = zeroedArray<int32_t>(count);
  table->paths = zeroedArray<const char*>(count);
  // calloc left any missing array null and free ignores null, so a half-built table can go through
  // the normal release.
  if (!table->types || !table->addresses || !table->hosts || !table->ports || !table->paths) {
    zelYLMChannel_FreeTable(table);
    return nullptr;
  }
  int32_t row = 0;
  for (const _ListNode* node = list->m_listItems.m_pFirst; node && row < count; node = node->m_pNext, ++row) {
    const auto* item = static_cast<const _RSSChannelItem*>(node->m_pObject);
    // A skipped channel still uses up its row: with a playlist first and a live channel second,
    // row 0 stays zero and row 1 is filled.
    if (item->m_nType != XMLCHANNEL_TYPE_IPTV || !item->m_pContent) continue;
    const _RSSChannelVIDEO& video = static_cast<const _RSSChannelIPTV*>(item->m_pContent)->m_Video;
    table->types[row] = video.m_nStreamType;
    table->addresses[row] = video.m_pszIP;
    table->hosts[row] = video.m_pszHost;
    table->ports[row] = video.m_nPort;
    table->paths[row] = video.m_pszPath;
  }
  return table;
}

void zelYLMChannel_FreeTable(HTTPChannelList* table) {
  if (!table) return;
  free(table->types);
  free(table->addresses);
  free(table->hosts);
  free(table->ports);
  free(table->paths);
  free(table);
}
