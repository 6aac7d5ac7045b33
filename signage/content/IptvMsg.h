// The message ticker of live channels (slot 8).
#pragma once

void xml_run_iptv_msg();
void set_pause_iptv_msg();
void quit_iptv_msg_thread();
// Before the channel list is replaced: parks the ticker and lets go of the
// message record it serves.
void iptv_msg_clear_content();
