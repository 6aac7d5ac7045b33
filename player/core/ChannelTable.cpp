/*
 * Turns an IP channel number into stream details in two ways: by taking one row of a job's channel
 * table into appControlInfo, or by counting up from the base group's octets kept there. The table
 * is only read here, through the pointer in appControlInfo.ipInfo, and a null table counts as
 * having no channels.
 */
#include "player/core/ChannelTable.h"

#include <cstdio>
#include <cstring>

#include "player/core/HTTPChannelList.h"
#include "player/state/AppControlInfo.h"

namespace {

template <size_t N>
void copyText(char (&field)[N], const char* value) {
  snprintf(field, N, "%s", value ? value : "");
}

}  // namespace

// listStreamType is cleared before any check, so a refused number leaves it 0. The other fields
// change only once host and address are known, so a refusal keeps their previous values.
int ip_getHTTPChannelList_Item(int number) {
  appControlInfo.listStreamType = 0;
  const HTTPChannelList* list = appControlInfo.ipInfo.channelList;
  if (!list || number <= 0 || number > list->count) return 0;
  const int i = number - 1;
  const char* address = list->addresses ? list->addresses[i] : nullptr;
  const char* host = list->hosts ? list->hosts[i] : nullptr;
  const char* path = list->paths ? list->paths[i] : nullptr;
  const int port = list->ports ? list->ports[i] : 0;
  const int type = list->types ? list->types[i] : 0;
  printf("ip=%s  path=%s  port=%d  type=%d\n", address ? address : "(null)", path ? path : "(null)", port, type);
  if (!host || !address) return 0;
  IpInfo& ip = appControlInfo.ipInfo;
  ip.httpHost[0] = '\0';
  appControlInfo.filename[0] = '\0';
  appControlInfo.listStreamType = type;
  if (type == 8) copyText(ip.httpHost, host);
  if (path) copyText(appControlInfo.filename, path);
  copyText(ip.multicastUrl, address);
  ip.port = port;
  printf("ip_getHTTPChannelList_Item ok\n");
  return 1;
}

// With third and fourth octets 1 and 250 and an offset of 10, d starts at 260 and ends at 5 while
// c becomes 2. The write is bounded by multicastUrl's size, so `text` must be at least that large.
void change_multicasting_ip(char* text, int offset) {
  const int32_t* o = appControlInfo.ipInfo.groupOctets;
  // Steps of 255, not 256, and the third octet is not limited: the groups
  // that the head ends number this way.
  long d = static_cast<long>(o[3]) + offset;
  long c = o[2];
  while (d >= 255) {
    d -= 255;
    c += 1;
  }
  // A group past the field's 15 characters is cut there, as the field holds.
  const int written = snprintf(text, sizeof appControlInfo.ipInfo.multicastUrl, "%d.%d.%ld.%ld", o[0], o[1], c, d);
  if (written < 0) text[0] = '\0';
  printf("Multicasting IP changes to [%s]\n", text);
}

int ip_getMaxChannelCount() {
  const int type = appControlInfo.streamType;
  if (type >= 7 && type <= 11) {
    const HTTPChannelList* list = appControlInfo.ipInfo.channelList;
    return list ? list->count : 0;
  }
  if (type == 2 || type == 3 || type == 6) return 999;
  return 0;
}

int ip_getMulticastChannelNumber() { return appControlInfo.ipInfo.channelNumber; }
