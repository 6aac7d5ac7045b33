#include "signage/channels/ChannelManager.h"

int zelYLMChannel_Create(const char*, int, _URL*) { return 0; }
void zelYLMChannel_Run(int) {}
void doChannelKey(int, int, int) {}
void _zel_osd_channel_timer(int) {}
void _zel_channel_init(void*, int, int) {}
void _zel_channel_uninit() {}
