#include "signage/documents/HostCache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "signage/documents/ChannelRecords.h"
#include "toolkit/device/Socket.h"

namespace {

// Keyed by a view of the node's own name, so a node can move between
// generations without its texts moving.
using Generation = std::unordered_map<std::string_view, std::unique_ptr<_ChannelName2IP>>;

// The hosts named since the last reload, and those of the reload before it.
// A list read at a reload borrows its texts from the newer generation; the
// list it replaces (dropped once the new one is kept) borrows from the older
// one, which goes at the next reload.
Generation g_current;
Generation g_previous;
HostLookupFunc g_pfnLookup = zelName2ip;

const char kNoAddress[] = "0.0.0.0";
const char kNoName[] = "";

const _ChannelName2IP* found(std::string_view name) {
  const auto here = g_current.find(name);
  if (here != g_current.end()) return here->second.get();
  auto before = g_previous.extract(name);
  if (before.empty()) return nullptr;
  return g_current.insert(std::move(before)).position->second.get();
}

std::unique_ptr<_ChannelName2IP> lookedUp(const char* name) {
  unsigned char address[4] = {0, 0, 0, 0};
  if (g_pfnLookup(address, name) != 1) return nullptr;
  char text[16];
  snprintf(text, sizeof text, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
  char* nameCopy = strdup(name);
  char* addressCopy = strdup(text);
  if (!nameCopy || !addressCopy) {
    free(nameCopy);
    free(addressCopy);
    return nullptr;
  }
  return std::make_unique<_ChannelName2IP>(nameCopy, addressCopy);
}

}  // namespace

const char* zel_GetHostIP(const char* name, const char** cachedName) {
  if (!name) name = "";
  const _ChannelName2IP* node = found(name);
  if (!node) {
    std::unique_ptr<_ChannelName2IP> fresh = lookedUp(name);
    if (!fresh) {
      if (cachedName) *cachedName = kNoName;
      return kNoAddress;
    }
    const std::string_view key(fresh->m_pszHostName);
    node = g_current.emplace(key, std::move(fresh)).first->second.get();
  }
  if (cachedName) *cachedName = node->m_pszHostName;
  return node->m_pszAddress;
}

void zel_HostCacheReload() {
  g_previous = std::move(g_current);
  g_current = Generation();
}

size_t zel_HostCacheSize() { return g_current.size() + g_previous.size(); }

HostLookupFunc zel_SetHostLookup(HostLookupFunc lookup) {
  HostLookupFunc old = g_pfnLookup;
  g_pfnLookup = lookup ? lookup : zelName2ip;
  return old;
}
