// The shared connection to the control server: sends from two threads never
// mix, and nothing is sent without a connection.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "signage/control/MangClient.h"
#include "signage/control/ServerConnection.h"

namespace {

using control::serverConnection;

class ServerConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  void TearDown() override {
    serverConnection().close();
    close(fds_[1]);
  }
  int fds_[2] = {-1, -1};  // [0] goes to the connection, which closes it
};

TEST_F(ServerConnectionTest, NoConnectionNoSend) {
  serverConnection().close();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(serverConnection().send("RETR_OK"), -1);
  EXPECT_EQ(adplay_qjReplyRetrOK(), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Socket fail!\nSocket fail!\n");
  EXPECT_EQ(g_nCommunitcation_Socket.load(), -1);
  close(fds_[0]);
}

TEST_F(ServerConnectionTest, RetrOkIsEightBytesOnTheCurrentConnection) {
  serverConnection().attach(fds_[0]);
  EXPECT_EQ(g_nCommunitcation_Socket.load(), fds_[0]);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(adplay_qjReplyRetrOK(), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Successfully send data to the server: RETR_OK \n");
  char buf[16];
  ASSERT_EQ(read(fds_[1], buf, sizeof buf), 8);
  EXPECT_EQ(std::string(buf, 8), std::string("RETR_OK\0", 8));

  // A closed connection takes nothing more.
  serverConnection().close();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(adplay_qjReplyRetrOK(), -1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read(fds_[1], buf, sizeof buf), 0);
}

TEST_F(ServerConnectionTest, SendsOfTwoThreadsArriveWhole) {
  // Messages far larger than the socket buffer are sent in many pieces;
  // without the lock the pieces of two threads would mix.
  constexpr size_t kSize = 256 * 1024;
  constexpr int kEach = 20;
  serverConnection().attach(fds_[0]);
  std::string received;
  std::thread reader([&] {
    char buf[65536];
    while (received.size() < 2 * kEach * kSize) {
      const ssize_t got = read(fds_[1], buf, sizeof buf);
      if (got <= 0) break;
      received.append(buf, static_cast<size_t>(got));
    }
  });
  auto sender = [](char letter) {
    const std::string message(kSize, letter);
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(serverConnection().send(message), 1);
  };
  std::thread a(sender, 'a');
  std::thread b(sender, 'b');
  a.join();
  b.join();
  reader.join();
  ASSERT_EQ(received.size(), 2 * kEach * kSize);
  for (size_t at = 0; at < received.size(); at += kSize) {
    const std::string piece = received.substr(at, kSize);
    EXPECT_EQ(piece.find_first_not_of(piece[0]), std::string::npos) << "message " << at / kSize;
  }
}

}  // namespace
