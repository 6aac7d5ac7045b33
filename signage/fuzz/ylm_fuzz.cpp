// The channel-list and VOD-page readers over arbitrary bytes, as read from
// "http://127.0.0.1:8080/list.ylm" (so "@" has a host to stand for). The
// host look-up is a fixed stand-in: fuzzing never asks a resolver. Every
// list is also turned into its channel table and kept in the channel state,
// and the home page is made and dropped, so ownership is exercised too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "signage/documents/ChannelState.h"
#include "signage/documents/ChannelTable.h"
#include "signage/documents/HostCache.h"
#include "signage/documents/VODPageReader.h"
#include "signage/documents/YLMReader.h"
#include "toolkit/winsys/VeltroConfig.h"
#include "toolkit/winsys/WinSys.h"

namespace {

void require(bool ok) {
  if (!ok) abort();
}

// Names of odd length resolve to an address made from their bytes; the
// others fail, so both paths of the cache run.
int standInLookup(unsigned char* address, const char* name) {
  const size_t n = strlen(name);
  if (n % 2 == 0) return -1;
  unsigned char sum = 0;
  for (size_t i = 0; i < n; ++i) sum = static_cast<unsigned char>(sum + name[i]);
  const unsigned char bytes[4] = {10, static_cast<unsigned char>(n), sum, 1};
  memcpy(address, bytes, 4);
  return 1;
}

void checkList(_RSSChannelXML* list) {
  HTTPChannelList* table = zelYLMChannel_MakeTable(list);
  require((table == nullptr) == (list->m_listItems.m_nCount == 0));
  for (int32_t i = 0; table && i < table->count; ++i)
    require(table->types[i] == 0 || (table->addresses[i] && table->hosts[i]));
  zelYLMChannel_Keep(list, table);
  require(_zel_get_channel_index() == 1);
  delete zelXMLVODUI_CREATE_HOME();
  (void)zelYLMChannel_getIPTVaspectratio();
  (void)getIPTVMsg();
  zelYLMChannel_Drop();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  _VeltroConfig::nScreenWidth = 1280;
  _VeltroConfig::nScreenHeight = 720;
  // The screen size comes from the window system; it lives for the run.
  new WinSys(WinSys::kCoreOnly);
  zel_SetHostLookup(standInLookup);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const int n = static_cast<int>(size);
  _URL url(String("http://127.0.0.1:8080/list.ylm"));
  if (_RSSChannelXML* list = parse_Main_YLM(text, n, &url)) checkList(list);
  delete parse_XML_VODUI(text, n, &url);
  return 0;
}
