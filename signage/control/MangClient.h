// The control-server client `mangclient`: an application without a window
// that keeps one TCP connection to the management server of the settings
// (`magm_server`, `magm_server_port`), logs in with the box's identity and
// obeys the server's commands: status and clock ("STAT"), the settings text
// ("QUERY", "SAVE_MACID_SETTING"), a media sync ("RETR"), a reboot ("REST")
// and the end of the client ("QUIT").
#pragma once
#include <atomic>

// The client's run flag (starts at 1): any thread that writes 0 into it
// ends the client (at its next wait for a command, or after its current
// connection attempt). The signage player clears it when it ends.
extern std::atomic<int> g_nAdplay_MangClient_Loop;

// Descriptor of the connection to the server, -1 while none is open.
extern std::atomic<int> g_nCommunitcation_Socket;

// The clock state: 0 no time set yet; 1 the first "STAT" set the clock and
// wrote the hardware clock; 2 a connection attempt failed or 5 s passed
// without a command before that; 3 the client has ended.
extern std::atomic<int> g_iZelFlagGetNTP;

// The application's entry; returns 3 when the client ends.
int mangclient();

// Connect-and-login: 1 on success, -1 on any failure.
int qjSendMACIP(const char* host, int port);
// The status line with the settings read afresh: 1 sent, -1 not.
int qjReplyMACIP();
// Sends the settings text: 1 sent, 0 when the file cannot be read.
int qjQuery();
// The "SAVE_MACID_SETTING" action for `text`; always 1.
int qjSaveSetting(const char* text);
// Sends "RETR_OK" (with its NUL) on the current connection: 1 sent, -1 when
// there is no connection or sending fails. Called by the media sync at the
// end of a run that "RETR" asked for.
int adplay_qjReplyRetrOK();
