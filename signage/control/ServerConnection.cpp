/*
 * Keeps the server connection as a descriptor in the atomic `g_nCommunitcation_Socket`, and
 * replaces, closes or writes to it under one lock. The object itself stores only that lock.
 */
#include "signage/control/ServerConnection.h"

#include <cstdio>

#include "signage/control/MangClient.h"
#include "toolkit/device/Socket.h"

namespace control {

void ServerConnection::attach(int fd) {
  std::lock_guard<std::mutex> hold(lock_);
  // The global is changed before the old descriptor is closed, so it does not go on naming a
  // closed one.
  const int old = g_nCommunitcation_Socket.exchange(fd);
  if (old >= 0) zelTCP_close(old);
}

void ServerConnection::close() {
  std::lock_guard<std::mutex> hold(lock_);
  const int old = g_nCommunitcation_Socket.exchange(-1);
  if (old >= 0) zelTCP_close(old);
}

int ServerConnection::send(const std::string& bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  const int fd = g_nCommunitcation_Socket.load();
  if (fd < 0) {
    std::puts("Socket fail!");
    std::fflush(stdout);
    return -1;
  }
  // A short write counts as a failure too. The connection stays attached; closing it is left to
  // the caller.
  if (zelTCP_write(fd, bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size())) {
    std::puts("Failed to send data to the server");
    std::fflush(stdout);
    return -1;
  }
  return 1;
}

int ServerConnection::fd() const {
  std::lock_guard<std::mutex> hold(lock_);
  return g_nCommunitcation_Socket.load();
}

ServerConnection& serverConnection() {
  static ServerConnection connection;
  return connection;
}

}  // namespace control
