/*
 * Makes no request: the link call returns 0 and no callback runs.
 */
#include "signage/fetch/ChannelFetch.h"

int zelYLMChannel_Link() { return 0; }
void zelXMLGetIMAGE(_URL*, _XML_IMG_CALLBACK_ARG*) {}
void zelXMLGetContent(_URL*, _XML_DATA_CALLBACK_ARG*) {}
void zelGetHTTPChannel_Break() {}
