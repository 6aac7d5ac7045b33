#include "signage/documents/HostCache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "signage/documents/ChannelRecords.h"
#include "toolkit/device/Socket.h"

namespace {

_ChannelName2IP* g_pHeadIP = nullptr;
_ChannelName2IP* g_pTailIP = nullptr;
HostLookupFunc g_pfnLookup = zelName2ip;

const char kNoAddress[] = "0.0.0.0";
const char kNoName[] = "";

}  // namespace

const char* zel_GetHostIP(const char* name, const char** cachedName) {
  if (!name) name = "";
  for (_ChannelName2IP* node = g_pHeadIP; node; node = node->m_pNext) {
    if (strcmp(node->m_pszHostName, name) != 0) continue;
    if (cachedName) *cachedName = node->m_pszHostName;
    return node->m_pszAddress;
  }
  unsigned char address[4] = {0, 0, 0, 0};
  char text[16];
  char* nameCopy = nullptr;
  char* addressCopy = nullptr;
  if (g_pfnLookup(address, name) == 1) {
    snprintf(text, sizeof text, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
    nameCopy = strdup(name);
    addressCopy = strdup(text);
  }
  if (!nameCopy || !addressCopy) {
    free(nameCopy);
    free(addressCopy);
    if (cachedName) *cachedName = kNoName;
    return kNoAddress;
  }
  auto* node = new _ChannelName2IP(nameCopy, addressCopy);
  if (g_pTailIP)
    g_pTailIP->m_pNext = node;
  else
    g_pHeadIP = node;
  g_pTailIP = node;
  if (cachedName) *cachedName = node->m_pszHostName;
  return node->m_pszAddress;
}

HostLookupFunc zel_SetHostLookup(HostLookupFunc lookup) {
  HostLookupFunc old = g_pfnLookup;
  g_pfnLookup = lookup ? lookup : zelName2ip;
  return old;
}
