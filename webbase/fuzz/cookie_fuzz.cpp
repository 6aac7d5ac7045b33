// Cookie values and expiry dates over arbitrary bytes: the input is stored
// as a "Set-Cookie" value for a fixed address and read back, read as an
// expiry date, and used as a proxy bypass pattern.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "webbase/net/CookieStore.h"
#include "webbase/net/ProxySettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const _URL url(String("http://www.fuzz.example/a/b/page"));
  setCookie(url, String(text.data(), 0, static_cast<long>(text.size())));
  const String back = getCookie(url);
  // Only the pair before the first ";" of a value is ever sent back.
  if (back.length() > static_cast<int32_t>(text.size())) abort();
  tm t{};
  convertTime(text.data(), static_cast<int>(text.size()), &t);
  const std::string zeroFree = text.substr(0, text.find('\0'));
  (void)proxyPatternMatches(zeroFree.c_str(), "www.fuzz.example");
  clearCookie();
  return 0;
}
