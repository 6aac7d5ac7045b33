// nginx for a page's style sheets and script files, on 127.0.0.1 at a free
// port: it logs each request's line, Host, User-Agent and Referer; /r1/<n>
// goes on with a 302 to /r2/<n>, that with a 302 to /r3/<n>, that with a
// 301 to /<n>; /loop.css redirects to itself; /tofile.css to
// "file:///etc/passwd"; /tojs.css to a javascript: address; /nolen/ is sent
// without a Content-Length (the answer ends with the close).
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "webbase/tests/LocalServers.h"

namespace headtest {

class SheetNginx : public nettest::NginxServer {
 public:
  SheetNginx() {
    for (const char* sub : {"www/nolen", "www/css"}) std::filesystem::create_directories(m_dir + "/" + sub);
    startNginx("$request|$http_host|$http_user_agent|$http_referer|$status",
               "text/css css; application/javascript js; text/html htm;",
               "    location /r1/ { rewrite ^/r1/(.*)$ /r2/$1 redirect; }\n"
               "    location /r2/ { rewrite ^/r2/(.*)$ /r3/$1 redirect; }\n"
               "    location /r3/ { rewrite ^/r3/(.*)$ /$1 permanent; }\n"
               "    location = /loop.css { return 302 /loop.css; }\n"
               "    location = /tofile.css { return 302 file:///etc/passwd; }\n"
               "    location = /tojs.css { return 302 javascript:alert(1); }\n"
               "    location /nolen/ { sub_filter_types *; sub_filter '@' '@'; }\n");
  }

  // The lines for path once it has been logged n times (nginx logs a
  // request as it ends it, which may be just after the box read the answer).
  std::vector<std::string> waitRequests(const std::string& path, size_t n) const {
    loadwait::eventually([&] { return requests(path).size() >= n; }, std::chrono::seconds(10),
                         std::chrono::milliseconds(20));
    return requests(path);
  }
};

}  // namespace headtest
