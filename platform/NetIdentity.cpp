/*
 * Finds the box's MAC and IPv4 address, preferring an environment override to an ioctl on the
 * named interface. An override that is set but malformed makes the call fail instead of falling
 * back to the interface. Nothing is cached: the environment is read again on each call.
 */
#include "platform/NetIdentity.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

const char* envOrNull(const char* name) {
  const char* v = std::getenv(name);
  // An empty variable counts as unset.
  return (v && *v) ? v : nullptr;
}

// One interface request on a throw-away datagram socket.
bool interfaceRequest(unsigned long request, struct ifreq* ifr) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  std::memset(ifr, 0, sizeof(*ifr));
  // Cuts a long name to fit the field and still terminates it.
  std::snprintf(ifr->ifr_name, sizeof(ifr->ifr_name), "%s", interfaceName().c_str());
  bool ok = ::ioctl(fd, request, ifr) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::string interfaceName() {
  const char* v = envOrNull("QJNBOX_IFACE");
  return v ? v : "eth0";
}

bool hardwareAddress(unsigned char mac[6]) {
  if (const char* v = envOrNull("QJNBOX_MAC")) {
    unsigned b[6];
    char tail;
    // The trailing %c detects leftovers: "1:2:3:4:5:6x" converts seven items and is refused.
    if (std::sscanf(v, "%x:%x:%x:%x:%x:%x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) != 6)
      return false;
    for (int i = 0; i < 6; ++i) {
      // %x accepts more than two digits, so 1ff arrives as 511 and is refused here.
      if (b[i] > 255) return false;
      mac[i] = static_cast<unsigned char>(b[i]);
    }
    return true;
  }
  struct ifreq ifr;
  if (!interfaceRequest(SIOCGIFHWADDR, &ifr)) return false;
  std::memcpy(mac, ifr.ifr_hwaddr.sa_data, 6);
  return true;
}

std::string hardwareAddressText() {
  unsigned char mac[6];
  if (!hardwareAddress(mac)) return "";
  // Seventeen characters and the terminator.
  char buf[18];
  std::snprintf(buf, sizeof(buf), "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return buf;
}

bool ipv4Address(uint32_t* addr) {
  if (const char* v = envOrNull("QJNBOX_IP")) {
    struct in_addr a;
    if (inet_pton(AF_INET, v, &a) != 1) return false;
    *addr = a.s_addr;
    return true;
  }
  struct ifreq ifr;
  if (!interfaceRequest(SIOCGIFADDR, &ifr)) return false;
  *addr = reinterpret_cast<struct sockaddr_in*>(&ifr.ifr_addr)->sin_addr.s_addr;
  return true;
}

}  // namespace platform
