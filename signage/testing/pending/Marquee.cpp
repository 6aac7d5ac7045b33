/*
 * Every call returns at once, so even the wait for a pause never blocks.
 */
#include "signage/content/Marquee.h"

void initial_marquee() {}
void xml_run_marquee() {}
void set_pause_marquee() {}
void wait_pause_marquee() {}
void marquee_clear_content() {}
void quit_marquee_thread() {}
void uninit_marquee() {}
