/*
 * Each call returns at once, changing no state and drawing nothing.
 */
#include "signage/channels/ChannelManager.h"

void zelYLMChannel_Run(int) {}
void doChannelKey(int, int, int) {}
void _zel_osd_channel_timer(int) {}
void _zel_channel_init(void*, int, int) {}
void _zel_channel_uninit() {}
