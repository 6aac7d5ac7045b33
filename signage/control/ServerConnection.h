// The one connection to the control server, shared by the client's thread
// (login, answers) and the media sync's thread ("RETR_OK"). A single lock
// covers every whole send and every change of the connection, so a send
// goes on the connection that is up at that moment, in one piece, or not at
// all.
#pragma once
#include <mutex>
#include <string>

namespace control {

class ServerConnection {
 public:
  // Takes `fd` as the current connection (closing any previous one).
  void attach(int fd);
  // Closes the current connection, if any.
  void close();
  // Sends all of `bytes` on the current connection: 1, or -1 with
  // "Socket fail!" when there is none and "Failed to send data to the
  // server" when the send fails.
  int send(const std::string& bytes);
  // The current descriptor, -1 when none.
  int fd() const;

 private:
  mutable std::mutex lock_;
};

ServerConnection& serverConnection();

}  // namespace control
