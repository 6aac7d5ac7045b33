// The FTP client against a scripted server on 127.0.0.1.
#include "signage/sync/FtpClient.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "signage/tests/support/FakeFtpServer.h"

namespace {

// Gathers what the client reports through its callback, so a test can check it after the call
// returns. Where one is registered it is declared before the client: locals are destroyed in
// reverse order, so the pointer held as callback data stays valid while the client is torn down.
struct Recorder {
  std::vector<long> statuses;
  std::string collected;
  // Tells an empty listing that was delivered from one never delivered, since collected is an
  // empty string in both cases.
  bool sawCollected = false;
  std::string data;
};

// user must be the Recorder address given to setCallback. The code of each status is logged,
// whatever its kind, and two kinds also carry bytes that are copied out here.
void record(void* user, _NetStatus* s) {
  auto* r = static_cast<Recorder*>(user);
  r->statuses.push_back(s->code);
  if (s->code == 9012) {
    // A 9012 status replaces the earlier text, while 9011 below appends, so bytes spread over
    // several statuses join up in order. Both use the explicit length, so zero bytes in the data
    // don't cut it short.
    r->collected.assign(s->data, static_cast<size_t>(s->length));
    r->sawCollected = true;
  }
  if (s->code == 9011) r->data.append(s->data, static_cast<size_t>(s->length));
}

// Matches the whole line: "LIST" is not found in "LIST /a".
bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Matches by prefix, so "PORT" counts the command whatever its arguments are. A line shorter than
// the prefix compares unequal and is not counted.
int count(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.compare(0, prefix.size(), prefix) == 0;
  }));
}

class FtpClientTest : public ::testing::Test {
 protected:
  // Runs before the test body creates a client. The final 1 replaces a value already in the
  // environment.
  void SetUp() override { setenv("QJNBOX_IP", "127.0.0.1", 1); }
  // Kept out of SetUp so that a test can script replies, files and listings before the server
  // runs.
  void start() { server.start(); }
  int connect(_ftpClient& c) {
    std::string port = std::to_string(server.port());
    return c.ftp("127.0.0.1", port.c_str());
  }
  // As a fixture member it is destroyed after the test body's locals, so it outlives a client
  // declared there.
  FakeFtpServer server;
};

TEST_F(FtpClientTest, GreetingsAndLoginReplies) {
  // One login dialogue. An empty user or pass list keeps the server's own reply to that command;
  // connected and loggedIn are the return values of ftp() and login(), and error is the code left
  // after the last of them.
  struct Case {
    const char* what;
    std::vector<std::string> greeting;
    std::vector<std::string> user;
    std::vector<std::string> pass;
    const char* password;
    int connected;
    int loggedIn;
    long error;
    bool passSent;
  };
  // A greeting of 421 is reported as 421, but the unexpected 500 becomes 1000. The pieces "2" and
  // "20 ok" must be joined into 220 before the code can be read. With an empty password the 331
  // itself becomes the error and no PASS is sent.
  const Case cases[] = {
      {"120 then 220", {"120 wait\r\n", "220 now\r\n"}, {}, {}, "pw", 1, 1, 0, true},
      {"multi-line greeting", {"220-first\r\n", "text line\r\n220 last\r\n"}, {}, {}, "pw", 1, 1, 0, true},
      {"greeting split in its first line", {"2", "20 ok\r\n"}, {}, {}, "pw", 1, 1, 0, true},
      {"greeting refused", {"421 busy\r\n"}, {}, {}, "pw", 0, 0, 421, false},
      {"unknown greeting", {"500 what\r\n"}, {}, {}, "pw", 0, 0, 1000, false},
      {"331 without password", {"220 ok\r\n"}, {}, {}, "", 1, 0, 331, false},
      {"230 at once", {"220 ok\r\n"}, {"230 welcome\r\n"}, {}, "pw", 1, 1, 0, false},
      {"202 after PASS", {"220 ok\r\n"}, {}, {"202 fine\r\n"}, "pw", 1, 1, 0, true},
      {"530 after PASS", {"220 ok\r\n"}, {}, {"530 no\r\n"}, "pw", 1, 0, 530, true},
      {"503 after PASS", {"220 ok\r\n"}, {}, {"503 order\r\n"}, "pw", 1, 0, 503, true},
      {"332 without account", {"220 ok\r\n"}, {}, {"332 account\r\n"}, "pw", 1, 0, 332, true},
      {"CR only line ends", {"220 ok\r"}, {"230 in\r"}, {}, "pw", 1, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer s;
    s.greeting = c.greeting;
    if (!c.user.empty()) s.replies["USER"] = c.user;
    if (!c.pass.empty()) s.replies["PASS"] = c.pass;
    s.start();
    _ftpClient client;
    std::string port = std::to_string(s.port());
    EXPECT_EQ(client.ftp("127.0.0.1", port.c_str()), c.connected);
    if (c.connected) {
      EXPECT_EQ(client.login("box", c.password, ""), c.loggedIn);
    }
    // Read before quit(), whose own exchange with the server could otherwise affect the code.
    EXPECT_EQ(client.lastErrorCode(), c.error);
    if (c.connected) client.quit();
    s.stop();
    EXPECT_EQ(has(s.commands(), std::string("PASS ") + c.password), c.passSent);
  }
}

TEST_F(FtpClientTest, NonReplyLineOutsideMultiLineIsError1001AndSkipped) {
  server.greeting = {"hello there\r\n220 ok\r\n"};
  start();
  _ftpClient client;
  EXPECT_EQ(connect(client), 1);
  // The error stays set although connecting succeeded: the stray line is noted as 1001, then the
  // 220 after it is accepted as the greeting. Callers therefore can't take a nonzero code alone as
  // failure.
  EXPECT_EQ(client.lastErrorCode(), 1001);
  EXPECT_EQ(client.lastReplyCode(), 220);
}

TEST_F(FtpClientTest, TextAfterReplyStaysBufferedForNextReply) {
  server.greeting = {"220 ok\r\n230 early\r\n"};
  start();
  Recorder r;  // outlives the client, whose closing reports to it
  _ftpClient client;
  client.setCallback(record, &r);
  client.setQuiet(false);
  EXPECT_EQ(connect(client), 1);
  EXPECT_NE(std::find(r.statuses.begin(), r.statuses.end(), 9104), r.statuses.end());
  // Only the first reply is taken, up to its line end; "230 early" must not leak into its text.
  EXPECT_EQ(client.lastReplyText(), "220 ok\r\n");
}

TEST_F(FtpClientTest, PortRefusalsMoveToPassiveForGood) {
  for (const char* refusal : {"500 no\r\n", "501 no\r\n", "502 no\r\n", "504 no\r\n", "550 Permission denied.\r\n"}) {
    SCOPED_TRACE(refusal);
    FakeFtpServer s;
    s.replies["PORT"] = {refusal};
    s.listings["/a"] = "-rw-r--r-- 1 u g 3 Dec 13 07:55 x\r\n";
    s.start();
    _ftpClient client(true);
    std::string port = std::to_string(s.port());
    ASSERT_EQ(client.ftp("127.0.0.1", port.c_str()), 1);
    ASSERT_EQ(client.login("box", "pw", ""), 1);
    // Succeeds despite the refusal, because the same call goes on to PASV. With the second port()
    // below that makes one PORT and two PASV in the server's log.
    EXPECT_EQ(client.port(2500), 1);
    EXPECT_EQ(client.dataMode(), 2);
    EXPECT_EQ(client.list("/a"), 1);
    EXPECT_EQ(client.port(2501), 1);  // PASV directly
    EXPECT_EQ(client.list("/a"), 1);
    client.quit();
    s.stop();
    EXPECT_EQ(count(s.commands(), "PORT"), 1);
    EXPECT_EQ(count(s.commands(), "PASV"), 2);
  }
}

TEST_F(FtpClientTest, SecondPortRefusalAfterPasvTriedFails) {
  server.replies["PORT"] = {"500 no\r\n"};
  server.replies["PASV"] = {"500 no pasv either\r\n"};
  start();
  _ftpClient client;
  ASSERT_EQ(connect(client), 1);
  ASSERT_EQ(client.login("box", "pw", ""), 1);
  // PORT is refused, then PASV as well, so this first call has no data mode left to fall back on.
  EXPECT_EQ(client.port(2500), 0);
  EXPECT_EQ(client.lastErrorCode(), 500);
  EXPECT_EQ(client.port(2501), 0);  // PASV tried already: PORT's 500 fails
  EXPECT_EQ(client.lastErrorCode(), 500);
}

TEST_F(FtpClientTest, ActiveListAndRetrWithRest) {
  server.listings[""] = "";
  server.files["/v/f.bin"] = "0123456789";
  start();
  Recorder r;
  _ftpClient client(true);
  client.setCallback(record, &r);
  client.setQuiet(false);
  ASSERT_EQ(connect(client), 1);
  ASSERT_EQ(client.login("box", "pw", ""), 1);
  // Spreads test processes over ports 2600 to 2999, so parallel runs seldom collide: process 1234
  // gets 2600 + 34 = 2634. port() is called again before each transfer, as every one needs a new
  // data connection.
  ASSERT_EQ(client.port(2600 + getpid() % 400), 1);
  EXPECT_EQ(client.dataMode(), 1);
  EXPECT_EQ(client.list(""), 1);  // an empty directory
  EXPECT_TRUE(r.sawCollected);
  EXPECT_EQ(r.collected, "");
  client.setCollect(false);
  ASSERT_EQ(client.port(2600 + getpid() % 400), 1);
  // Skips the first four bytes of "0123456789", so the retr() that follows delivers "456789".
  EXPECT_EQ(client.rest("/v/f.bin", "4"), 1);
  EXPECT_EQ(client.retr("/v/f.bin"), 1);
  EXPECT_EQ(r.data, "456789");
  ASSERT_EQ(client.port(2600 + getpid() % 400), 1);
  EXPECT_EQ(client.retr("/v/none"), 0);
  EXPECT_EQ(client.lastErrorCode(), 550);
  // A null offset is refused with 0.
  EXPECT_EQ(client.rest("", nullptr), 0);
  EXPECT_EQ(client.quit(), 1);
  server.stop();
  EXPECT_TRUE(has(server.commands(), "LIST"));
  EXPECT_TRUE(has(server.commands(), "REST 4"));
}

TEST_F(FtpClientTest, ActiveDataConnectionOnlyFromTheServer) {
  server.intruderAddress = "127.0.0.2";
  server.files["f"] = "real";
  start();
  Recorder r;
  _ftpClient client;
  client.setCallback(record, &r);
  client.setQuiet(false);
  ASSERT_EQ(connect(client), 1);
  ASSERT_EQ(client.login("box", "pw", ""), 1);
  ASSERT_EQ(client.port(2600 + getpid() % 400), 1);
  EXPECT_EQ(client.retr("f"), 1);
  EXPECT_EQ(r.data, "real");
  EXPECT_TRUE(server.intruderRefused);
}

TEST_F(FtpClientTest, PassiveGoesToControlPeerWhateverTheReplyNames) {
  server.replies["PORT"] = {"500 no\r\n"};
  server.pasvAddress = "10,9,8,7";  // must not be used
  server.files["f"] = "abc";
  start();
  Recorder r;  // outlives the client, whose closing reports to it
  _ftpClient client;
  client.setCallback(record, &r);
  client.setQuiet(false);
  ASSERT_EQ(connect(client), 1);
  ASSERT_EQ(client.login("box", "pw", ""), 1);
  ASSERT_EQ(client.port(2500), 1);
  // The address in the reply is recorded but not dialled: the transfer below succeeds through
  // 127.0.0.1.
  EXPECT_EQ(client.passiveHost(), "10.9.8.7");
  EXPECT_EQ(client.retr("f"), 1);
  EXPECT_EQ(r.data, "abc");
}

TEST_F(FtpClientTest, BadPasvRepliesFailWithoutErrorCode) {
  // The last reply is well formed but gives port 0 * 256 + 0 = 0, which can't be connected to.
  for (const char* bad : {"227 no parenthesis 1,2,3,4,5,6\r\n", "227 (1,2,3,4,5,6)\r\n",
                          "227 (127,0,0,1,0,0)\r\n"}) {
    SCOPED_TRACE(bad);
    FakeFtpServer s;
    s.replies["PASV"] = {bad};
    s.start();
    _ftpClient client;
    std::string port = std::to_string(s.port());
    ASSERT_EQ(client.ftp("127.0.0.1", port.c_str()), 1);
    ASSERT_EQ(client.login("box", "pw", ""), 1);
    EXPECT_EQ(client.pasv(), 0);
    // The code stays 0, so callers must test the return value of pasv() to notice this failure.
    EXPECT_EQ(client.lastErrorCode(), 0);
  }
}

TEST_F(FtpClientTest, ShutdownFromAnotherThreadEndsAWait) {
  server.replies["CWD"] = {""};  // never answered
  start();
  _ftpClient client;
  ASSERT_EQ(connect(client), 1);
  ASSERT_EQ(client.login("box", "pw", ""), 1);
  std::thread stopper([&] {
    // Gives cwd() on the main thread time to send its command and start waiting for the reply.
    usleep(300 * 1000);
    client.shutdown();
  });
  EXPECT_EQ(client.cwd("/x"), 0);
  // Must come before the client goes out of scope, because the thread uses it by reference;
  // destroying a joinable std::thread would also end the program.
  stopper.join();
  EXPECT_EQ(client.lastErrorCode(), 6999);
  // The shutdown is lasting: later commands fail with 6999 too.
  EXPECT_EQ(client.type("I"), 0);
  EXPECT_EQ(client.lastErrorCode(), 6999);
}

TEST_F(FtpClientTest, FailedConnectIs8003) {
  int unused = 0;
  {
    FakeFtpServer s;  // its port, closed again
    unused = s.port();
  }
  _ftpClient client;
  std::string port = std::to_string(unused);
  EXPECT_EQ(client.ftp("127.0.0.1", port.c_str()), 0);
  EXPECT_EQ(client.lastErrorCode(), 8003);
  // Without a connection login() fails with its own code, 8000, which replaces the 8003.
  EXPECT_EQ(client.login("a", "b", ""), 0);
  EXPECT_EQ(client.lastErrorCode(), 8000);
}

// Replies are bounded, and a reply cut short by a closed connection is no
// reply at all.
TEST_F(FtpClientTest, OversizedAndCutRepliesFail) {
  struct Case {
    const char* what;
    std::vector<std::string> greeting;
    size_t endlessBytes;
    bool closes;
    int connected;
    long error;
  };
  // The endless greeting runs to 8 MiB and must be stopped with 8007, while about 60,000 bytes in
  // one line still pass. A close before the reply is complete gives 8006, even when "220 ready"
  // lacks only its line end.
  const Case cases[] = {
      {"multi-line greeting cut by a close", {"220-welcome\r\n", "220-more\r\n"}, 0, true, 0, 8006},
      {"line cut by a close", {"220 ready"}, 0, true, 0, 8006},
      {"greeting that never ends", {}, 8u << 20, false, 0, 8007},
      {"long greeting within the bound", {"220-" + std::string(60000, 'x') + "\r\n220 end\r\n"}, 0, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer s;
    s.greeting = c.greeting;
    s.endlessGreetingBytes = c.endlessBytes;
    s.closeAfterGreeting = c.closes;
    s.start();
    _ftpClient client;
    std::string port = std::to_string(s.port());
    EXPECT_EQ(client.ftp("127.0.0.1", port.c_str()), c.connected);
    EXPECT_EQ(client.lastErrorCode(), c.error);
    if (!c.connected) {
      // The digits 220 had arrived in two of these cases, yet no reply code may be recorded from
      // an incomplete reply.
      EXPECT_EQ(client.lastReplyCode(), -1);
    }
  }
}

TEST_F(FtpClientTest, CollectedListingIsBoundedAndHandedOverOnce) {
  server.listings[""] = "";
  server.listings["/small"] = "-rw-r--r-- 1 u g 3 Dec 13 07:55 a\r\n";
  server.hugeListingFolder = "/big";
  // 17 MiB, enough to exceed the client's limit for a collected listing.
  server.hugeListingBytes = 17u << 20;
  server.listings["/big"] = "";
  start();
  _ftpClient client(true);
  ASSERT_EQ(connect(client), 1);
  ASSERT_EQ(client.login("box", "pw", ""), 1);
  ASSERT_EQ(client.pwd(), 1);
  EXPECT_EQ(client.workingDir(), "/");
  ASSERT_EQ(client.port(2600 + getpid() % 400), 1);
  EXPECT_EQ(client.list("/small"), 1);
  EXPECT_EQ(client.takeCollected(), "-rw-r--r-- 1 u g 3 Dec 13 07:55 a\r\n");
  // Taking the listing empties the client's copy, so a second call returns nothing.
  EXPECT_EQ(client.takeCollected(), "");
  ASSERT_EQ(client.port(2600 + getpid() % 400), 1);
  EXPECT_EQ(client.list("/big"), 0);
  EXPECT_EQ(client.lastErrorCode(), 8008);
  // After the 8008 failure the part already received is not handed over, so a caller can't mistake
  // it for the full listing.
  EXPECT_EQ(client.takeCollected(), "");
}

}  // namespace
