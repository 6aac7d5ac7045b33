// The answer to a server's "RealChallenge1" on the first SETUP, checked byte
// for byte against the answer of Debian's ffmpeg, whose RTSP client answers
// the same challenge, each client talking to the same scripted server.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "player/net/RealChallenge.h"
#include "player/net/Stream.h"
#include "player/state/AppControlInfo.h"
#include "player/tests/support/StreamTestKit.h"
#include "player/tests/support/TestPrograms.h"
#include "webbase/tests/NetTestKit.h"

namespace {

// Returns the whole header line, name included, without its line end: "CSeq: 3", not "3". The
// search starts with a line end, so the request line cannot match; the name is matched
// case-sensitively, and a missing header gives an empty string.
std::string headerValue(const std::string& request, const std::string& name) {
  const size_t at = request.find("\r\n" + name + ":");
  if (at == std::string::npos) return std::string();
  const size_t from = at + 2;
  return request.substr(from, request.find("\r\n", from) - from);
}

// Answers OPTIONS with the challenge, DESCRIBE with a one-item description
// and an ETag, and refuses the first SETUP after noting its challenge answer.
class ChallengingServer {
 public:
  explicit ChallengingServer(std::string challengeLine) : line_(std::move(challengeLine)) {}

  std::string url() const { return "rtsp://127.0.0.1:" + std::to_string(server_.port()) + "/x"; }
  // The "RealChallenge2" header line of the last SETUP ("" when none came).
  std::string answer() {
    // The lock pairs with the one in serve, which stores the answer while it handles a connection.
    std::lock_guard<std::mutex> lock(mutex_);
    return answer_;
  }

 private:
  // Handles one connection, starting with the request already read and reading the next at the end
  // of each pass. It stops at SETUP, at a method it doesn't know, at an empty request or after
  // eight requests.
  void serve(int fd, std::string request) {
    for (int i = 0; i < 8 && !request.empty(); ++i) {
      // The client's own CSeq line is sent back unchanged, so the replies fit whatever numbering
      // the player or ffmpeg uses.
      const std::string cseq = headerValue(request, "CSeq");
      const std::string head = "RTSP/1.0 200 OK\r\n" + cseq + "\r\n";
      if (request.rfind("OPTIONS", 0) == 0) {
        nettest::writeAll(fd, head + "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n" + line_ + "\r\n\r\n");
      } else if (request.rfind("DESCRIBE", 0) == 0) {
        const std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=x\r\nt=0 0\r\nm=video 0 RTP/AVP 33\r\n";
        nettest::writeAll(fd, head + "Content-Type: application/sdp\r\nETag: \"e1\"\r\nContent-Length: " +
                                  std::to_string(sdp.size()) + "\r\n\r\n" + sdp);
      } else if (request.rfind("SETUP", 0) == 0) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          // Stored before the refusal is written, so once a client has seen its SETUP refused,
          // answer() already holds the value and needs no wait. A SETUP without the header stores
          // an empty string.
          answer_ = headerValue(request, "RealChallenge2");
        }
        nettest::writeAll(fd, "RTSP/1.0 461 Unsupported Transport\r\n" + cseq + "\r\n\r\n");
        return;
      } else {
        return;
      }
      request = nettest::readRequest(fd, 0, 15000);
    }
  }

  std::string line_;
  std::mutex mutex_;
  std::string answer_;
  // Declared last so that the line, the mutex and the answer exist before a connection can reach
  // serve, and so that the server is destroyed before them.
  nettest::RawServer server_{[this](int fd, const std::string& first) { serve(fd, first); }};
};

// Runs the player's client against a fresh server. The refused SETUP makes stream_create return
// -1, which is the expected end here; the challenge answer has been noted by then.
std::string ourAnswer(const std::string& challengeLine) {
  ChallengingServer server(challengeLine);
  appInfo_init();
  appControlInfo.streamType = 11;
  testing::internal::CaptureStdout();
  Stream* s = nullptr;
  EXPECT_EQ(stream_create(server.url().c_str(), &s), -1);
  testing::internal::GetCapturedStdout();
  return server.answer();
}

// Gets the reference answer from ffmpeg in the same way. Its exit result is not looked at, since a
// refused SETUP leaves it nothing to play; what counts is the header the server noted.
std::string peerAnswer(const std::string& challengeLine) {
  ChallengingServer server(challengeLine);
  testdouble::TempFolder dir;
  testdouble::runProgram({"/usr/bin/ffmpeg", "-hide_banner", "-nostdin", "-rtsp_transport", "tcp", "-i",
                          server.url(), "-t", "1", "-f", "null", "-"},
                         dir.path() + "/ffmpeg.log", 60);
  return server.answer();
}

}  // namespace

TEST(RealChallenge, AnswersEqualDebiansFfmpeg) {
  const std::string challenges[] = {
      "2a4d7f1c9e3b6058a1c4e7d2b9f30a6c5e8d1b47",  // the usual 40 characters: only 32 count
      "31d8c5e2",
      "0123456789abcdef0123456789abcdef",
      "f00dfeedcafebabe0123456789abcdef0123456789abcdef0123456789ab",  // past the 56 that fit
      "The-Quick_Brown.Fox/Jumps+Over=The~Lazy!Dog",
  };
  for (const std::string& c : challenges) {
    const std::string line = "RealChallenge1: " + c;
    const std::string peer = peerAnswer(line);
    // Without this check two missing answers would compare as equal and the test would pass with
    // nothing compared.
    ASSERT_FALSE(peer.empty()) << "ffmpeg sent no answer to " << c;
    EXPECT_EQ(ourAnswer(line), peer) << c;
  }
}

TEST(RealChallenge, ChallengeTakenWithoutQuotesAndBlanksAndAtMost63Characters) {
  const std::string long70(70, 'k');
  struct Case {
    std::string line;
    std::string challenge;
  } cases[] = {
      {"RealChallenge1: \"31d8c5e2\" \t", "31d8c5e2"},
      {"RealChallenge1:'31d8c5e2'", "31d8c5e2"},
      {"RealChallenge1: " + long70, long70.substr(0, 63)},
  };
  // The expected answer is computed from the bare challenge, so this test is about how the header
  // line is cut: quotes of either kind, blanks after the closing quote, no blank after the colon,
  // and 70 characters reduced to 63. The values themselves are checked against ffmpeg above.
  for (const Case& c : cases) {
    const RealChallengeAnswer a = rtsp_realChallengeAnswer(c.challenge);
    EXPECT_EQ(ourAnswer(c.line), "RealChallenge2: " + a.response + ", sd=" + a.sd) << c.line;
  }
}

TEST(RealChallenge, AnswerShape) {
  const RealChallengeAnswer a = rtsp_realChallengeAnswer("31d8c5e2");
  ASSERT_EQ(a.response.size(), 40u);
  EXPECT_EQ(a.response.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The response is 32 hex digits followed by this fixed tail, 40 characters in all.
  EXPECT_EQ(a.response.substr(32), "01d0a8e3");
  ASSERT_EQ(a.sd.size(), 8u);
  // sd repeats each fourth digit of the response, at positions 0, 4 and so on up to 28, so it
  // draws on the first 32 digits and not on the tail.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(a.sd[i], a.response[i * 4]);
}

TEST(RealChallenge, NoChallengeNoAnswer) {
  // An ordinary header takes the challenge's place in the OPTIONS reply, so the SETUP must carry
  // no RealChallenge2 line.
  EXPECT_EQ(ourAnswer("Server: plain"), "");
}
