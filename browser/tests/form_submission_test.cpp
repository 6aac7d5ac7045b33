// A form's submission as the server receives it: the request line, the
// header lines and the body per row, against a server on 127.0.0.1; and the
// address a GET submission asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/forms/Submission.h"
#include "browser/load/PageLoad.h"
#include "webbase/tests/NetTestKit.h"

namespace {

// Checks submissions at two levels. The first joins an action and an encoded query into an
// address, as text only. The second builds a submit job, runs it to its end on the test's own
// thread against a local server, and compares the raw request the server recorded with the row's
// expected lines and body. Addresses that are not http make no job at all.
std::string text(const String& s) { return s.data() ? std::string(s.data(), static_cast<size_t>(s.length())) : ""; }

TEST(FormSubmission, GetAddressJoinsTheActionAndTheQuery) {
  struct Case {
    const char* action;
    const char* query;
    const char* url;
  };
  // The joining character is '?' when the action has none yet and '&' otherwise. It is added
  // without looking at what stands on either side, so "/s?" with a=1 gives "/s?&a=1" and an empty
  // query still leaves a trailing '?' or '&'.
  const Case cases[] = {
      {"/s", "a=x+y&b=%C3%A9", "/s?a=x+y&b=%C3%A9"},
      {"/s?x=1", "a=x+y&b=%C3%A9", "/s?x=1&a=x+y&b=%C3%A9"},
      {"http://h/s?", "a=1", "http://h/s?&a=1"},
      {"/s", "", "/s?"},
      {"/s?x=1", "", "/s?x=1&"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    EXPECT_EQ(text(submissionURLText(String(c.action), String(c.query))), c.url);
  }
}

// Matches a whole header line, because the line breaks on both sides are part of the search. The
// request line can't match, as no break precedes it.
bool has(const std::string& request, const std::string& line) {
  return request.find("\r\n" + line + "\r\n") != std::string::npos;
}

TEST(FormSubmission, RequestLinesPerRow) {
  // Each delimiter in the body is the boundary from the Content-Type header with two more dashes
  // in front; the closing one also has two behind it.
  const std::string multipartBody =
      "-----------------------------7d134813f5c\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx y\r\n"
      "-----------------------------7d134813f5c--\r\n";
  struct Case {
    const char* name;
    const char* path;      // the submission's path and query
    bool post;
    bool multipart;
    std::string body;
    bool referer;
    const char* firstLine;
    std::vector<std::string> lines;
    std::vector<std::string> absent;
  };
  // The post body a=x+y&b=%C3%A9 is 14 bytes long, counted after encoding. Header names are
  // compared with their case, so "Content-length:" must be present while "Content-Length:" must
  // not.
  const Case cases[] = {
      {"get", "/s?a=x+y&b=%C3%A9", false, false, "", true, "GET /s?a=x+y&b=%C3%A9 HTTP/1.",
       {"Referer: http://127.0.0.1/page.htm"},
       {"Accept:", "Content-Type:", "Content-length:", "Content-Length:"}},
      {"get without referer", "/s?x=1&a=1", false, false, "", false, "GET /s?x=1&a=1 HTTP/1.", {},
       {"Referer:", "Accept:"}},
      {"post", "/s", true, false, "a=x+y&b=%C3%A9", true, "POST /s HTTP/1.",
       {"Content-Type: application/x-www-form-urlencoded", "Content-length: 14",
        "Referer: http://127.0.0.1/page.htm"},
       {"Accept:", "Content-Length:"}},
      {"multipart", "/up", true, true, multipartBody, false, "POST /up HTTP/1.",
       {"Content-Type: multipart/form-data; boundary=---------------------------7d134813f5c",
        "Content-length: " + std::to_string(multipartBody.size())},
       {"Accept:", "Referer:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nettest::RawServer server(
        [](int fd, const std::string&) { nettest::writeAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"); },
        c.body.size());
    const _URL url(String(nettest::url(server.port(), c.path).c_str()));
    // Declared before the job, so the buffer outlives it. A GET row passes null instead of this
    // buffer.
    _Buffer body(c.body.data(), static_cast<long>(c.body.size()));
    _PageHTTPJob* job = newSubmitHTTPJob(7, url, c.referer ? String("http://127.0.0.1/page.htm") : String(),
                                         c.post ? &body : nullptr, c.multipart, nullptr, 0);
    ASSERT_TRUE(job);
    // The three steps run in this order on this thread, so the exchange is over before the
    // requests are read.
    job->init();
    job->job();
    job->final();
    delete job;
    const std::vector<std::string> got = server.requests();
    // Exactly one request may arrive; stopping here also protects the access to got[0].
    ASSERT_EQ(got.size(), 1u);
    const std::string& request = got[0];
    // Searching backwards from position 0 is a prefix test. The expected text ends at "HTTP/1.",
    // so the minor version is left open.
    EXPECT_EQ(request.rfind(c.firstLine, 0), 0u) << request;
    EXPECT_TRUE(has(request, "Host: 127.0.0.1:" + std::to_string(server.port()))) << request;
    EXPECT_NE(request.find("\r\nUser-Agent: "), std::string::npos);
    for (const std::string& line : c.lines) EXPECT_TRUE(has(request, line)) << line << "\n" << request;
    for (const std::string& head : c.absent) EXPECT_EQ(request.find("\r\n" + head), std::string::npos) << head;
    const size_t end = request.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    // Skips the four bytes of the blank line. For a GET the expected body is empty, so nothing may
    // follow the headers.
    EXPECT_EQ(request.substr(end + 4), c.body);
  }
}

TEST(FormSubmission, OnlyHttpAddressesMakeAJob) {
  EXPECT_EQ(newSubmitHTTPJob(1, _URL(String("file:///setup/a.htm")), String(), nullptr, false, nullptr, 0), nullptr);
}

}  // namespace
