// The two running texts (scroll threads in slots 4 and 5, refetch threads
// in slots 6 and 7).
#pragma once

void initial_marquee();
void xml_run_marquee();
void set_pause_marquee();
// After set_pause_marquee: returns once the scroll threads have parked and
// the refetch threads have parked or read no record of the channel list any
// more (a fetch still running works on copies), so the list may be freed.
void wait_pause_marquee();
void marquee_clear_content();
void quit_marquee_thread();
void uninit_marquee();
