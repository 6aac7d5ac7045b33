// The player's MMS client (Microsoft Media Server over TCP): connects to the
// server of an "mms://host/path" URL, opens the file, receives the ASF
// header, selects every stream and starts playback; then hands over the
// media data packets one by one, and pauses, resumes and stops. One
// connection exists at a time.
#pragma once
#include "player/net/MmsServerUnit.h"

inline constexpr int kMmsPort = 1755;

// Starts a session for `url` (a six-character scheme prefix, the host, "/"
// and the path). The ASF header goes into `header`, which holds
// `headerCapacity` bytes; its length goes to `*headerLength` and the data
// packet length to `*packetLength`. Returns the connected socket, or 0.
int zelMMS_Streaming_Start(const char* url, unsigned char* header, int* headerLength, int* packetLength,
                           int headerCapacity);

// The next media data packet, zero-padded to the packet length: its length,
// 0 at the end of the stream (also after a pause), -2 without a connection
// or on a read or protocol failure, -3 when it is larger than `size` (it is
// dropped), -4 for a server command that needs the caller's attention.
int zelMMS_Streaming_Read_Packet(unsigned char* buffer, int size);

// Pause stops the server's sending; resume plays on after the last packet
// received; Backword plays from the first packet. 0, or -1 when there is
// no connection or the command could not be sent.
int zelMMS_Streaming_Pause();
int zelMMS_Streaming_Resume();
int zelMMS_Streaming_Backword();

// Closes the connection when there is one.
int zelMMS_Streaming_Stop();

// Waits for the server's answer on `socket`, answering pings on the way:
// its command number, or -1 when the connection ended.
int get_answer(int socket);

// For tests: the server port to connect to instead of kMmsPort (0 resets).
void zelMMS_setServerPortForTest(int port);
