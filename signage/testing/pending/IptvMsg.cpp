/*
 * Each call returns at once and neither starts nor ends a thread.
 */
#include "signage/content/IptvMsg.h"

void xml_run_iptv_msg() {}
void set_pause_iptv_msg() {}
void quit_iptv_msg_thread() {}
