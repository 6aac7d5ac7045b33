// A small synchronous FTP client (a subset of RFC 959): log-in, CWD, PWD,
// TYPE, REST, SIZE, MDTM, LIST, RETR, active mode (PORT) with a change to passive mode
// (PASV) when the server refuses PORT, and QUIT. Each operation returns 1 or
// 0; the reason of a 0 is lastErrorCode() (8007: a reply above 64 KiB,
// 8008: a collected listing above 16 MiB, 6001: the passive-mode data
// connection could not be made). Every step is reported through
// the status callback; shutdown() may be called from another thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "signage/sync/FtpSocket.h"

class _ftpClient {
 public:
  explicit _ftpClient(bool collect = false, bool quiet = true);
  virtual ~_ftpClient();
  _ftpClient(const _ftpClient&) = delete;
  _ftpClient& operator=(const _ftpClient&) = delete;

  int ftp(const char* host, const char* port);
  int login(const std::string& user, const std::string& password, const std::string& account);
  int type(const std::string& type);
  int cwd(const std::string& dir);
  int pwd();
  int port(long dataPort);
  int pasv();
  int rest(const std::string& path, const char* offset);
  // SIZE and MDTM (RFC 3659): 1 when the server answered 213, its value
  // (the size in bytes, the time as "YYYYMMDDhhmmss") in `*value`.
  int size(const std::string& path, std::string* value);
  int mdtm(const std::string& path, std::string* value);
  int list(const std::string& path);
  int retr(const std::string& path);
  int quit();
  int shutdown();
  // From the status callback while a transfer's data arrives (9011): no
  // more of it is read, the data connection is closed, and the server's
  // reply to the transfer (often 426) is awaited as usual, so the session
  // stays in step.
  void stopTransfer() { m_stopTransfer = true; }

  int setStatus(long code);
  int setErrorCode(long code);

  // Settings of the caller for the next steps: the callback and quietness
  // also apply to the three sockets.
  void setCallback(FtpStatusCallback callback, void* user);
  void setQuiet(bool quiet);
  void setCollect(bool collect) { m_collect = collect; }
  // The text of the last collected transfer (also reported with 9012),
  // handed over without a copy; empty afterwards.
  std::string takeCollected();

  long lastReplyCode() const { return m_lastReplyCode; }
  const std::string& lastReplyText() const { return m_lastReplyText; }
  long lastErrorCode() const { return m_lastErrorCode; }
  int dataMode() const { return m_dataMode; }
  // The directory the last successful pwd() named; empty before.
  const std::string& workingDir() const { return m_workingDir; }
  const std::string& passiveHost() const { return m_passiveHost; }
  long passivePort() const { return m_passivePort; }

 private:
  int sendCmd(const std::string& command);
  int readControlToBuffer();
  int waitReply();
  int recieveData();
  int parsePasvPort();
  // Steps 1 to 3 of every command: abort check, status, send, reply.
  int command(long status, const std::string& line);
  int unexpected(long code);
  int finishTransfer();
  int dataCommand(long status, const std::string& line, bool isRetr);
  // A command answered by 213 and a value: the value's text.
  int valueCommand(const std::string& line, std::string* value);
  bool abortedCheck();

  _FTPTCPSocket m_control;
  _FTPTCPSocket m_listen;
  _FTPTCPSocket m_data;
  std::atomic<bool> m_abort{false};
  bool m_pasvTried = false;
  int m_dataMode = 0;
  bool m_collect;
  std::string m_recv;
  std::string m_collected;  // the transfer's text while collecting, at most 16 MiB
  bool m_skipLF = false;  // the last line ended at a CR at the buffer's end
  bool m_stopTransfer = false;
  std::string m_passiveHost;
  std::string m_workingDir;
  long m_passivePort = 0;
  long m_lastReplyCode = 0;
  std::string m_lastReplyText;
  long m_lastErrorCode = 0;
  _NetStatus m_status;
  std::atomic<bool> m_quiet;
  void* m_user = nullptr;
  FtpStatusCallback m_callback = nullptr;
  // The server's address (network order), taken from the control
  // connection: the only address a data connection goes to or comes from.
  uint32_t m_peer = 0;
  std::string m_peerText;
};
