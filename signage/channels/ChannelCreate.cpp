#include "signage/channels/ChannelManager.h"
#include "signage/documents/ChannelState.h"
#include "signage/documents/ChannelTable.h"
#include "signage/documents/YLMReader.h"
#include "signage/vod/XmlUI.h"

int zelYLMChannel_Create(const char* text, int length, _URL* base) {
  zelXMLUI_SET_STATUS(0);
  channel_xml_destory_ui();
  // The old list goes first, also when the new text cannot be read.
  zelYLMChannel_Drop();
  _RSSChannelXML* list = parse_Main_YLM(text, length, base);
  if (!list) return 0;
  zelYLMChannel_Keep(list, zelYLMChannel_MakeTable(list));
  return 1;
}
