// One TCP socket of the FTP client (control connection, listening data
// socket or data connection). Every step reports a status code through the
// owner's callback; failures also leave an error code.
#pragma once
#include <atomic>
#include <cstdint>

// The status record handed to the FTP callbacks. `length` and `data` carry
// bytes only with 9011, 9012, 9103 and 9104 and are valid during the call.
struct _NetStatus {
  virtual ~_NetStatus() = default;
  // Written by shutdown() on another thread as well as by the working one.
  std::atomic<long> code{0};
  long length = 0;
  char* data = nullptr;
};

using FtpStatusCallback = void (*)(void* user, _NetStatus* status);

class _FTPTCPSocket {
 public:
  explicit _FTPTCPSocket(bool quiet = true);
  virtual ~_FTPTCPSocket();
  _FTPTCPSocket(const _FTPTCPSocket&) = delete;
  _FTPTCPSocket& operator=(const _FTPTCPSocket&) = delete;

  int connect(const char* host, const char* port);
  int connect_ip(const char* ip, int port);
  int bind(long port);
  int listen();
  // Waits for the listener's next connection. A connection from another
  // address than `expectedPeer` (network order; 0 accepts any) is closed and
  // the wait goes on: only the server may open the data connection.
  int accept(_FTPTCPSocket& listener, uint32_t expectedPeer);
  int send(const char* data, long length);
  int close();
  int shutdown();
  int setStatus(long code);
  int setErrorCode(long code);
  static void convertIP(char* dst, const unsigned char* src);

  int descriptor() const { return m_fd.load(); }
  bool aborted() const { return m_abort.load() != 0; }
  void setQuiet(bool quiet) { m_quiet = quiet; }
  void setCallback(FtpStatusCallback callback, void* user) {
    m_callback = callback;
    m_user = user;
  }
  long port() const { return m_port; }
  long lastError() const { return m_lastError; }

 private:
  void closeDescriptor();

  std::atomic<int> m_fd{-1};
  long m_port = 0;
  std::atomic<uint8_t> m_abort{0};
  _NetStatus m_status;
  long m_lastError = 0;
  std::atomic<bool> m_quiet;
  void* m_user = nullptr;
  FtpStatusCallback m_callback = nullptr;
};
