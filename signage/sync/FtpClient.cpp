/*
 * Speaks the client side of FTP over one control connection and one data connection at a time.
 * Each command goes through command(), which sends a line and has waitReply() cut one whole reply
 * out of m_recv; the callers turn its code into 1 or 0 and mostly record a failure with
 * setErrorCode(). A transfer needs port() first, which prepares an active or passive data
 * connection, and then list() or retr(), which reads the opening reply, the data and the closing
 * reply in that order. Progress and payload reach the owner through the status callback, and
 * m_abort, set by shutdown(), is tested between the steps.
 */
#include "signage/sync/FtpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/NetIdentity.h"
#include "signage/sync/SyncPauses.h"

namespace {

constexpr int kWaitMs = 2000;
// Twenty waits of 2 s let a silent peer hold the client for about 40 s; the short single wait lets
// the loops test m_abort in between.
constexpr int kMaxWaits = 20;
constexpr size_t kControlChunk = 1024;
constexpr size_t kDataChunk = 65536;
// Bounds on what a server can make this client hold: one reply on the
// control connection, and one collected listing.
constexpr size_t kMaxReplyBytes = 64 * 1024;
constexpr size_t kMaxListingBytes = 16 * 1024 * 1024;

// 1 ready, 0 time-out, -1 failure.
int waitReadable(int fd) {
  if (fd < 0) return -1;
  pollfd p{fd, POLLIN, 0};
  int ready;
  do {
    // A hang-up or socket error also makes poll return a positive count, so it counts as ready and
    // the following recv reports it. An interrupted poll starts its 2 s again.
    ready = poll(&p, 1, kWaitMs);
  } while (ready < 0 && errno == EINTR);
  return ready < 0 ? -1 : (ready > 0 ? 1 : 0);
}

bool startsWithCode(const std::string& line) {
  return line.size() >= 3 && isdigit(static_cast<unsigned char>(line[0])) &&
         isdigit(static_cast<unsigned char>(line[1])) && isdigit(static_cast<unsigned char>(line[2]));
}

// The directory of a 257 reply: the text between the first quote and its
// closing quote, a doubled quote standing for one.
std::string quotedPath(const std::string& reply) {
  // For 257 "/a""b" the result is /a"b. Without a closing quote the rest of the reply is taken,
  // and without an opening one the path is empty.
  std::string path;
  size_t at = reply.find('"');
  if (at == std::string::npos) return path;
  for (++at; at < reply.size(); ++at) {
    if (reply[at] != '"') {
      path += reply[at];
    } else if (at + 1 < reply.size() && reply[at + 1] == '"') {
      path += '"';
      ++at;
    } else {
      break;
    }
  }
  return path;
}

}  // namespace

_ftpClient::_ftpClient(bool collect, bool quiet) : m_collect(collect), m_quiet(quiet) {}

_ftpClient::~_ftpClient() {
  m_data.close();
  m_listen.close();
  m_control.close();
}

// The code is recorded even when nobody is called. The payload fields are cleared only after a
// callback, so callers that set them clear them again themselves for the quiet case.
int _ftpClient::setStatus(long code) {
  m_status.code = code;
  if (m_quiet || !m_callback) return 0;
  m_callback(m_user, &m_status);
  m_status.length = 0;
  m_status.data = nullptr;
  return 1;
}

// Returns 0 so that a failing method can record the code and return in one statement. The line is
// printed for a quiet client too.
int _ftpClient::setErrorCode(long code) {
  printf("    FTP::setErrorCode () - %ld\n", code);
  fflush(stdout);
  m_lastErrorCode = code;
  setStatus(code);
  return 0;
}

void _ftpClient::setCallback(FtpStatusCallback callback, void* user) {
  m_callback = callback;
  m_user = user;
  m_control.setCallback(callback, user);
  m_listen.setCallback(callback, user);
  m_data.setCallback(callback, user);
}

void _ftpClient::setQuiet(bool quiet) {
  m_quiet = quiet;
  m_control.setQuiet(quiet);
  m_listen.setQuiet(quiet);
  m_data.setQuiet(quiet);
}

bool _ftpClient::abortedCheck() {
  if (!m_abort) return false;
  setErrorCode(6999);
  return true;
}

int _ftpClient::sendCmd(const std::string& command) {
  setStatus(9100);
  // The password never reaches the output.
  bool secret = command.compare(0, 5, "PASS ") == 0;
  printf("Command String - %s\n", secret ? "PASS ***" : command.c_str());
  fflush(stdout);
  setStatus(9101);
  std::string line = command + "\r\n";
  if (!m_control.send(line.data(), static_cast<long>(line.size()))) return setErrorCode(8500);
  setStatus(9102);
  return 1;
}

int _ftpClient::readControlToBuffer() {
  for (int wait = 0;; ++wait) {
    // An abort sets no error code here; the callers of waitReply() do that through abortedCheck().
    if (m_abort) return 0;
    if (wait >= kMaxWaits) {
      printf("read control - timeout\n");
      return setErrorCode(8006);
    }
    int ready = waitReadable(m_control.descriptor());
    if (ready < 0) return setErrorCode(8006);
    if (ready > 0) break;
  }
  // The spare byte holds the terminating zero that printf needs when a read fills the whole chunk.
  char chunk[kControlChunk + 1];
  ssize_t n = recv(m_control.descriptor(), chunk, kControlChunk, 0);
  if (n <= 0) return setErrorCode(8006);
  chunk[n] = 0;
  if (syncPausesEnabled()) usleep(300);
  printf("+++++\n%s\n", chunk);
  fflush(stdout);
  m_recv.append(chunk, static_cast<size_t>(n));
  return 1;
}

// Returns the code of the next complete reply, or -1 when none could be read. Nothing is erased
// from m_recv until the reply is complete, so pos stays valid while more bytes are appended. Bytes
// behind the reply stay buffered for the next call.
int _ftpClient::waitReply() {
  while (m_recv.size() < 4) {
    if (!readControlToBuffer()) return -1;
  }
  size_t pos = 0;
  int code = -1;
  int multi = 0;
  bool complete = false;
  while (!complete) {
    // The LF of a CR LF whose CR ended the previous reply.
    if (m_skipLF && pos < m_recv.size()) {
      if (m_recv[pos] == '\n') ++pos;
      m_skipLF = false;
    }
    size_t eol = m_recv.find_first_of("\r\n", pos);
    if (eol == std::string::npos) {
      // Everything buffered belongs to this unfinished reply: a multi-line
      // reply that never ends must not grow without bound.
      if (m_recv.size() > kMaxReplyBytes) {
        printf("reply longer than %zu bytes\n", kMaxReplyBytes);
        m_recv.clear();
        m_skipLF = false;
        setErrorCode(8007);
        return -1;
      }
      // A reply cut short by a closed connection is no reply.
      if (!readControlToBuffer()) return -1;
      continue;
    }
    size_t next = eol + 1;
    if (m_recv[eol] == '\r' && next < m_recv.size() && m_recv[next] == '\n') ++next;
    // If a read ends at the CR of "220 ready\r", the reply is complete but its LF is still to
    // come. The flag outlives this call, so that LF is skipped later and not taken for an empty
    // line, which would raise error 1001.
    m_skipLF = m_recv[eol] == '\r' && next == m_recv.size();
    std::string line = m_recv.substr(pos, eol - pos);
    pos = next;
    if (startsWithCode(line)) {
      int lineCode = std::stoi(line.substr(0, 3));
      char fourth = line.size() > 3 ? line[3] : 0;
      if (multi) {
        // After "220-Welcome" only a line beginning "220 " ends the reply; lines with another
        // code, or with none, are part of its text.
        if (lineCode == multi && fourth == ' ') complete = true;
      } else if (fourth == ' ') {
        code = lineCode;
        complete = true;
      } else if (fourth == '-') {
        multi = lineCode;
        code = lineCode;
      }
    } else if (!multi) {
      // A line without a code outside a multi-line reply is recorded as an error, but reading goes
      // on to the next line.
      setErrorCode(1001);
    }
  }
  m_lastReplyText = m_recv.substr(0, pos);
  m_recv.erase(0, pos);
  m_status.length = static_cast<long>(m_lastReplyText.size());
  m_status.data = m_lastReplyText.data();
  setStatus(9103);
  // The closing 226 may arrive in the same read as the 150. It is only shown to the callback here
  // and remains in m_recv for finishTransfer().
  if (!m_recv.empty()) {
    m_status.length = static_cast<long>(m_recv.size());
    m_status.data = m_recv.data();
    setStatus(9104);
  }
  // The pointers lead into strings that later replies change, so a callback may use them only
  // during its call.
  m_status.length = 0;
  m_status.data = nullptr;
  return code;
}

// Returns the reply code, -1 when no reply could be read, or -2 when the client was aborted or the
// line could not be sent. After -2 the error code is already set, so callers just return 0.
int _ftpClient::command(long status, const std::string& line) {
  if (abortedCheck()) return -2;
  setStatus(status);
  // Tested again because the status callback just entered may itself have led to an abort.
  if (abortedCheck()) return -2;
  if (!sendCmd(line)) return -2;
  // Leftovers of an earlier reply must not be taken for the answer to this command.
  m_recv.clear();
  int code = waitReply();
  m_lastReplyCode = code;
  if (abortedCheck()) return -2;
  return code;
}

int _ftpClient::unexpected(long code) {
  if (code < 0) return 0;  // no reply: no new error code
  return setErrorCode(1000);
}

int _ftpClient::ftp(const char* host, const char* port) {
  printf("host=%s, port=%s \n", host, port);
  fflush(stdout);
  if (abortedCheck()) return 0;
  setStatus(9001);
  if (!m_control.connect(host, port)) return setErrorCode(8003);
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  if (getpeername(m_control.descriptor(), reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
    // The data connections rely on this address: accept() is given m_peer in active mode, and
    // pasv() connects to m_peerText.
    m_peer = peer.sin_addr.s_addr;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    m_peerText = text;
  }
  setStatus(9002);
  int code;
  // Reply 120 announces a delay before the server is ready, and the real greeting follows it on
  // the same connection.
  do {
    code = waitReply();
    m_lastReplyCode = code;
  } while (code == 120 && !m_abort);
  printf("m_lReplyCode is %d\n", code);
  fflush(stdout);
  if (abortedCheck()) return 0;
  if (code == 220) return 1;
  setStatus(9004);
  m_control.close();
  m_recv.clear();
  if (code == 421) return setErrorCode(421);
  if (code < 0) return 0;
  printf("setErrorCode  ERROR_UNKNOWN_REPLY\n");
  return setErrorCode(1000);
}

int _ftpClient::login(const std::string& user, const std::string& password,
                      const std::string& account) {
  if (m_control.descriptor() < 0) return setErrorCode(8000);
  int code = command(9500, "USER " + user);
  if (code == -2) return 0;
  bool sentPass = false;
  bool sentAcct = false;
  // The replies drive the order: 331 asks for the password and 332 for the account. Each is sent
  // at most once, so the loop ends after three commands at the latest; USER 331, PASS 332, ACCT
  // 230 is the longest successful course. A second 331 falls through to unexpected().
  for (;;) {
    if (code == 230) return 1;
    if (code == 421 || code == 500 || code == 501 || code == 530) return setErrorCode(code);
    // After a password or account, 202 means that the server did not need it, which counts as
    // logged in.
    if ((sentPass || sentAcct) && code == 202) return 1;
    if ((sentPass || sentAcct) && code == 503) return setErrorCode(503);
    if (code == 331 && !sentPass && !sentAcct) {
      if (password.empty()) return setErrorCode(331);
      sentPass = true;
      code = command(9501, "PASS " + password);
    } else if (code == 332 && !sentAcct) {
      if (account.empty()) return setErrorCode(332);
      sentAcct = true;
      code = command(9502, "ACCT " + account);
    } else {
      return unexpected(code);
    }
    if (code == -2) return 0;
  }
}

int _ftpClient::type(const std::string& type) {
  int code = command(9511, "TYPE " + type);
  if (code == -2) return 0;
  if (code == 200) return 1;
  if (code == 421 || code == 500 || code == 501 || code == 504 || code == 530) return setErrorCode(code);
  return unexpected(code);
}

int _ftpClient::cwd(const std::string& dir) {
  int code = command(9509, "CWD " + dir);
  if (code == -2) return 0;
  if (code == 250) return 1;
  if (code == 421 || code == 500 || code == 501 || code == 502 || code == 530 || code == 550)
    return setErrorCode(code);
  return unexpected(code);
}

int _ftpClient::pwd() {
  int code = command(9508, "PWD");
  if (code == -2) return 0;
  if (code == 257) {
    m_workingDir = quotedPath(m_lastReplyText);
    return 1;
  }
  if (code == 421 || code == 500 || code == 501 || code == 502 || code == 550) return setErrorCode(code);
  return unexpected(code);
}

int _ftpClient::port(long dataPort) {
  // Once passive mode has been reached, later transfers ask for a new passive port without trying
  // PORT again.
  if (m_dataMode == 2) return pasv();
  if (abortedCheck()) return 0;
  setStatus(9005);
  m_listen.bind(dataPort);
  // The listener must be open before PORT is sent, since the server may connect as soon as it has
  // the address.
  if (!m_listen.listen()) return setErrorCode(8004);
  setStatus(9507);
  uint32_t own = 0;
  char ip[INET_ADDRSTRLEN] = {};
  if (platform::ipv4Address(&own)) {
    in_addr a{};
    a.s_addr = own;
    inet_ntop(AF_INET, &a, ip, sizeof ip);
  }
  if (!*ip) {
    m_listen.close();
    return setErrorCode(3001);
  }
  std::string line = "PORT ";
  for (const char* c = ip; *c; ++c) line += *c == '.' ? ',' : *c;
  // The port travels as two decimal bytes, high byte first: 5001 becomes 19,137, as 19 * 256 + 137
  // = 5001.
  line += "," + std::to_string((dataPort >> 8) & 0xff) + "," + std::to_string(dataPort & 0xff);
  int code = command(9507, line);
  if (code == -2) {
    m_listen.close();
    return 0;
  }
  if (code == 200) {
    m_dataMode = 1;
    return 1;
  }
  m_listen.close();
  // Any permanent refusal of PORT (servers differ in the code they give)
  // moves this client to passive mode for good.
  bool refused = code == 500 || code == 501 || code == 502 || code == 504 || code == 550;
  // m_pasvTried allows this fallback once. If passive mode was tried and not reached, later
  // refusals of PORT are reported as errors.
  if (refused && !m_pasvTried && m_dataMode != 2) return pasv();
  if (code == 421 || code == 501 || code == 530 || code == 500) return setErrorCode(code);
  if (refused) return setErrorCode(code);
  return unexpected(code);
}

int _ftpClient::parsePasvPort() {
  size_t open = m_lastReplyText.find('(');
  if (open == std::string::npos) return 0;
  size_t commas[5];
  size_t at = open;
  for (int i = 0; i < 5; ++i) {
    at = m_lastReplyText.find(',', at + 1);
    if (at == std::string::npos) return 0;
    commas[i] = at;
  }
  size_t close = m_lastReplyText.find(')', commas[4]);
  if (close == std::string::npos) close = m_lastReplyText.size();
  // The first four numbers, up to the fourth comma, are the host; the two after it are the port's
  // high and low bytes.
  std::string host = m_lastReplyText.substr(open + 1, commas[3] - open - 1);
  if (host.size() < 8) return 0;
  for (char& c : host)
    if (c == ',') c = '.';
  auto number = [&](size_t from, size_t to) -> long {
    std::string digits = m_lastReplyText.substr(from, to - from);
    // A field that is empty, too long or not numeric counts as 0. With both port fields like that
    // the port is 0, which pasv() refuses.
    if (digits.empty() || digits.size() > 3) return 0;
    for (char c : digits)
      if (!isdigit(static_cast<unsigned char>(c))) return 0;
    return std::stol(digits);
  };
  m_passiveHost = host;
  m_passivePort = number(commas[3] + 1, commas[4]) * 256 + number(commas[4] + 1, close);
  return 1;
}

int _ftpClient::pasv() {
  m_pasvTried = true;
  int code = command(9514, "PASV");
  if (code == -2) return 0;
  if (code == 421 || code == 500 || code == 501 || code == 530) return setErrorCode(code);
  if (code != 227) return unexpected(code);
  if (!parsePasvPort()) return 0;
  // Set before the connection is tried, so the client stays in passive mode even when this one
  // port cannot be reached.
  m_dataMode = 2;
  if (m_passivePort == 0) return 0;
  // The data connection goes to the server this client is talking to,
  // whatever address the reply names. A failure is the client's too, so
  // the caller can tell it from a refusal.
  if (m_data.connect_ip(m_peerText.c_str(), static_cast<int>(m_passivePort))) return 1;
  // Last reply 227 together with error 6001 is the pair by which dataConnectionFailed() recognises
  // a failure worth another try.
  return setErrorCode(m_abort ? 6999 : 6001);
}

// The server applies the offset to the transfer command that follows, so this belongs after port()
// and directly before retr(). A refusal returns 0 without setting an error code, leaving the
// caller free to fetch the file from its start.
int _ftpClient::rest(const std::string& /*path*/, const char* offset) {
  if (!offset) return 0;
  int code = command(9512, std::string("REST ") + offset);
  return code == 350 ? 1 : 0;
}

// A server may lack these commands, so a refusing reply sets no error code and leaves *value
// untouched.
int _ftpClient::valueCommand(const std::string& line, std::string* value) {
  const int code = command(9513, line);
  if (code != 213) return 0;
  const size_t end = m_lastReplyText.find_first_of("\r\n");
  *value = m_lastReplyText.substr(4, end == std::string::npos ? std::string::npos : end - 4);
  return 1;
}

int _ftpClient::size(const std::string& path, std::string* value) { return valueCommand("SIZE " + path, value); }

int _ftpClient::mdtm(const std::string& path, std::string* value) { return valueCommand("MDTM " + path, value); }

int _ftpClient::recieveData() {
  setStatus(9007);
  // In active mode the server connects only now, after its 125 or 150. In passive mode pasv() has
  // already connected m_data.
  if (m_dataMode == 1) {
    if (!m_data.accept(m_listen, m_peer)) {
      m_listen.close();
      return setErrorCode(m_abort ? 6999 : 8005);
    }
    setStatus(9006);
    m_listen.close();
  }
  setStatus(9008);
  setStatus(9010);
  std::unique_ptr<char[]> chunk;
  m_collected.clear();
  // A stop set before this point is dropped. One set during the transfer ends the loop without a
  // failure, and the closing reply is still awaited.
  m_stopTransfer = false;
  long failure = 0;
  int waits = 0;
  while (!m_stopTransfer) {
    if (m_abort) {
      failure = 6999;
      break;
    }
    int ready = waitReadable(m_data.descriptor());
    if (ready < 0) {
      failure = 8006;
      break;
    }
    if (ready == 0) {
      if (++waits >= kMaxWaits) {
        failure = 8006;
        break;
      }
      continue;
    }
    if (!chunk) chunk = std::make_unique<char[]>(kDataChunk);
    ssize_t n = recv(m_data.descriptor(), chunk.get(), kDataChunk, 0);
    // The server marks the end of the data by closing the connection, so a cut file can look
    // complete here; the closing reply and the file's size have to tell. m_abort separates an end
    // caused by shutdown().
    if (n <= 0) {
      if (m_abort) failure = 6999;
      break;
    }
    // Only unbroken silence counts towards the limit, so a slow transfer may last as long as bytes
    // keep coming.
    waits = 0;
    if (m_collect) {
      // Tested before the append, so the collected text never grows past the bound.
      if (m_collected.size() + static_cast<size_t>(n) > kMaxListingBytes) {
        printf("listing longer than %zu bytes\n", kMaxListingBytes);
        failure = 8008;
        break;
      }
      m_collected.append(chunk.get(), static_cast<size_t>(n));
    }
    m_status.length = static_cast<long>(n);
    m_status.data = chunk.get();
    setStatus(9011);
    m_status.length = 0;
    m_status.data = nullptr;
  }
  chunk.reset();
  setStatus(9009);
  m_data.close();
  if (failure) {
    // Swapping with an empty string gives the memory back, which clear() need not do.
    std::string().swap(m_collected);
    return setErrorCode(failure);
  }
  if (m_collect) {
    m_status.length = static_cast<long>(m_collected.size());
    m_status.data = m_collected.data();
    setStatus(9012);
    m_status.length = 0;
    m_status.data = nullptr;
  }
  return 1;
}

// Moves the listing out and leaves m_collected empty, so a second call returns an empty text.
std::string _ftpClient::takeCollected() {
  std::string text;
  text.swap(m_collected);
  return text;
}

int _ftpClient::finishTransfer() {
  // No command is sent and m_recv is not cleared, because the closing reply may already be
  // buffered behind the opening one.
  int code = waitReply();
  m_lastReplyCode = code;
  if (abortedCheck()) return 0;
  if (code == 226 || code == 250) return 1;
  if (code == 425 || code == 426 || code == 451) return setErrorCode(code);
  // A reply such as 452 is recorded as error 1000, but m_lastReplyCode keeps the 452, and the
  // retry decision rests on that.
  return unexpected(code);
}

int _ftpClient::dataCommand(long status, const std::string& line, bool isRetr) {
  int code = command(status, line);
  if (code == -2) {
    m_data.close();
    m_listen.close();
    return 0;
  }
  if (code == 125 || code == 150) {
    // The closing reply is not read after a failed receive. m_lastReplyCode then stays at 125 or
    // 150, which neither test in DataRetry.cpp accepts, so the transfer is not repeated on this
    // session.
    if (!recieveData()) return 0;
    return finishTransfer();
  }
  // A refused transfer gives up what port() prepared, so the next try has to call port() again.
  m_data.close();
  m_listen.close();
  if (code == 421 || code == 450 || code == 500 || code == 501 || code == 530 ||
      (isRetr ? code == 550 : code == 502))
    return setErrorCode(code);
  return unexpected(code);
}

int _ftpClient::list(const std::string& path) {
  return dataCommand(9510, path.empty() ? "LIST" : "LIST " + path, false);
}

int _ftpClient::retr(const std::string& path) { return dataCommand(9512, "RETR " + path, true); }

int _ftpClient::quit() {
  int code = command(9503, "QUIT");
  if (code == -2) return 0;
  if (code == 221) {
    setStatus(9003);
    m_control.close();
    m_recv.clear();
    return 1;
  }
  if (code == 500) return setErrorCode(500);
  return unexpected(code);
}

int _ftpClient::shutdown() {
  if (m_abort) return 1;
  // The caller's callback belongs to the working thread and is never
  // entered from this one: the steps are only recorded, and the working
  // thread, which may make the client loud again at any moment, reports
  // its own end.
  setQuiet(true);
  m_status.code = 9999;
  // Set before the sockets are shut down, so that a working thread woken by that finds the flag
  // and reports 6999 instead of a connection error.
  m_abort = true;
  // The sockets are shut down, not closed, because the working thread may still be waiting on
  // their descriptors; the destructor closes them.
  m_control.shutdown();
  m_listen.shutdown();
  m_data.shutdown();
  m_status.code = 9000;
  return 1;
}
