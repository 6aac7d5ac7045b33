// nginx for the VOD menu tests, on 127.0.0.1 at a free port: it logs each
// request's Host, User-Agent, Accept and Referer, answers PNG files as
// "image/png" (under /octet/ as "application/octet-stream"), redirects
// /redir/<name> to /<name> with a 302, /loop.xml to itself, and
// /moved/<name> to /img/<name> with a 301, and sends /slow/ at 20 KB/s.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/tests/support/LoadWait.h"
#include "webbase/tests/LocalServers.h"

namespace vodtest {

class VodNginx : public nettest::NginxServer {
 public:
  VodNginx() {
    for (const char* sub : {"www/img", "www/octet", "www/slow"}) std::filesystem::create_directories(m_dir + "/" + sub);
    startNginx("$request|$http_host|$http_user_agent|$http_accept|$http_referer|$status", "image/png png; text/xml xml;",
               "    location /octet/ { types { } default_type application/octet-stream; }\n"
               "    location /slow/ { limit_rate 20k; }\n"
               "    location /redir/ { rewrite ^/redir/(.*)$ /$1 redirect; }\n"
               "    location /moved/ { rewrite ^/moved/(.*)$ /img/$1 permanent; }\n"
               "    location = /loop.xml { return 302 /loop.xml; }\n");
  }
  // The same URL as the box writes it (scheme in capitals).
  std::string boxUrl(const std::string& path) const { return "HTTP" + url(path).substr(4); }

  // Waits until `path` has been logged `n` times, within `timeoutMs` (as
  // many times longer as the machine is busy).
  bool waitRequests(const std::string& path, size_t n, int timeoutMs = 10000) const {
    return loadwait::eventually([&] { return requests(path).size() >= n; },
                                std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(20));
  }
};

}  // namespace vodtest
