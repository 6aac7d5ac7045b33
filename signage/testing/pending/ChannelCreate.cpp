/*
 * Reads none of its arguments, builds nothing and returns 0.
 */
#include "signage/channels/ChannelManager.h"

int zelYLMChannel_Create(const char*, int, _URL*) { return 0; }
