// QJTCP video on demand: the handshake on the control connection (the
// viewer's identity and the title, answered with a data port, the title's
// length and the viewer's points), the purchase confirmation on the data
// connection, the control commands and the data reader.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

struct Stream;
struct IpChunk;

struct udptcpvod_connect_request {
  const char* address;  // dotted IPv4
  long controlPort;
  const char* mac;
  const char* user;
  const char* password;
  const char* videoName;
  // Nonzero: wait for the reply in 2-second steps, read again after each.
  volatile int32_t* replyWait;
  int32_t confirm;  // 1: the purchase may be confirmed
  // Optional: a connect under way gives up when it becomes nonzero.
  const std::atomic<uint8_t>* stop = nullptr;
};

struct udptcpvod_connect_result {
  int controlSocket = -1;
  int dataSocket = -1;
  long dataPort = 0;
  long totalSeconds = 0;
  long userPoints = 0;
  long moviePoints = 0;
  int32_t pointsMissing = 0;
};

// The control socket when the purchase was confirmed, 0 when it was
// cancelled, -1 on failure (the result's data port then holds the server's
// error code when it sent one). Never leaves a connection open on 0 or -1.
int tvHostApp_udptcpvod_connect(const udptcpvod_connect_request* request, udptcpvod_connect_result* result);

// Reads a handshake reply into `result`: false when it begins with neither
// "tcp_port=" nor "qjtcp_error=".
bool qjtcp_parseReply(const char* reply, udptcpvod_connect_result* result);
// The text a server error code stands for, null for an unknown one.
const char* qjtcp_errorText(long code);

extern int g_TCP_nSocket;
extern int g_nDataPort;

int qjtcp_open(Stream* stream);
void qjtcp_closeControl();
int net_write_command_rdp(Stream* stream, const char* text, int length, int force);
void stream_close_datasock(Stream* stream);
int stream_open_new_datasock(Stream* stream);
int net_read_packet_hd_tcp(Stream* stream, IpChunk* chunk, int size);
