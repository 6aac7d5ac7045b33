/*
 * Turns the network rows of the settings into interface commands and a resolver file. The entry
 * points work on a snapshot of the record, so slow shell commands run without holding the rows'
 * lock. A static configuration writes the resolver file first and then sets address and route;
 * DHCP leaves the resolver file alone.
 */
#include "toolkit/device/NetworkSetup.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/BoxRoot.h"
#include "platform/CommandRunner.h"
#include "toolkit/device/SetupRows.h"

namespace {

std::string g_dnsPath;

// The address is in network byte order, so its bytes in memory are already in printing order,
// whatever the processor's own order.
std::string dotted(uint32_t addr) {
  unsigned char b[4];
  std::memcpy(b, &addr, 4);
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  return text;
}

void runPrinted(const std::string& command) {
  std::puts(command.c_str());
  platform::runCommand(command);
}

}  // namespace

const std::string& zelSetup_DnsPath() { return g_dnsPath; }
void zelSetup_SetDnsPath(const std::string& path) { g_dnsPath = path; }

int zelSetup_CheckIP(uint32_t ip) {
  unsigned char b[4];
  std::memcpy(b, &ip, 4);
  // Rules out 0.x.x.x and everything from 224 up, which are multicast and reserved addresses.
  return (b[0] >= 1 && b[0] <= 223) ? 1 : 0;
}

void zelSetup_DHCP() {
  platform::runCommand("ifconfig eth0 up");
  platform::runCommand("/sbin/udhcpc -n -q");
}

void zelSetup_StaticIP(uint32_t ip, uint32_t netmask, uint32_t gateway) {
  if (ip == 0) {
    std::puts("not invalid ip , ignore setup network");
    return;
  }
  const std::string broadcast = dotted(ip | ~netmask);
  std::puts("set network");
  platform::runCommand("ifconfig eth0 up");
  runPrinted("ifconfig eth0 " + dotted(ip) + " netmask " + dotted(netmask) + " broadcast " +
             broadcast);
  std::puts("set Gateway ");
  // The route comes after the address, since the kernel refuses a gateway it cannot reach through
  // the interface.
  runPrinted("route add default gw " + dotted(gateway) + " dev eth0");
}

int zelSetup_setNet(const zelQJ_FLASH_SETUP* record) {
  std::puts("call Setup_setNet");
  if (record->netmode == 0) {
    std::puts("call Setup_DHCP");
    zelSetup_DHCP();
    return 0;
  }
  if (record->netmode == 1) {
    std::puts("call Setup_StaticIP");
    if (zelSetup_CheckIP(record->ip) && zelSetup_CheckIP(record->gateway)) {
      zelSetup_StaticIP(record->ip, record->netmask, record->gateway);
      return 0;
    }
    std::puts("invaild ip value");
    return -1;
  }
  // Any other netmode changes nothing and counts as success.
  return 0;
}

void zelSetup_WriteLinuxDNSFile(const zelQJ_FLASH_SETUP* record) {
  if (g_dnsPath.empty()) {
    std::puts("no dns path");
    return;
  }
  const std::string host = platform::resolvePath(g_dnsPath);
  platform::makeParentDirs(host);
  // Opening with "w" empties the file, so name servers of an earlier configuration do not linger.
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(host.c_str(), "w"), &std::fclose);
  if (!f) {
    std::printf("can not open %s\n", g_dnsPath.c_str());
    return;
  }
  // Zero means that no server is set; the order of the two is kept, as the resolver asks them in
  // file order.
  for (uint32_t dns : {record->dns1, record->dns2})
    if (dns != 0 && zelSetup_CheckIP(dns))
      std::fprintf(f.get(), "nameserver %s\n", dotted(dns).c_str());
}

int zelSetup_RunNetwork() {
  zelQJ_FLASH_SETUP copy;
  if (!setupSnapshot(&copy)) return -1;
  const zelQJ_FLASH_SETUP* record = &copy;
  if (record->netmode == 3) return 3;
  if (record->netmode == 1) {
    std::puts("call Setup_WriteLinuxDNSFile");
    zelSetup_WriteLinuxDNSFile(record);
  }
  return zelSetup_setNet(record);
}

void zeldrv_initNetwork() {
  zelQJ_FLASH_SETUP copy;
  const zelQJ_FLASH_SETUP* record = setupSnapshot(&copy) ? &copy : nullptr;
  // With DHCP the address is whatever configured the interface before the
  // box started; only a static configuration is applied here.
  if (!record || record->netmode != 1) return;
  zelSetup_WriteLinuxDNSFile(record);
  zelSetup_setNet(record);
}

int zelSetup_SaveNetwork() {
  zelQJ_FLASH_SETUP copy;
  if (!setupSnapshot(&copy)) return 0;
  const zelQJ_FLASH_SETUP* r = &copy;
  // Checked before saving, so that bad addresses are not stored. The DNS rows may be zero, the
  // address and gateway may not.
  bool valid = zelSetup_CheckIP(r->ip) && zelSetup_CheckIP(r->gateway) &&
               (r->dns1 == 0 || zelSetup_CheckIP(r->dns1)) &&
               (r->dns2 == 0 || zelSetup_CheckIP(r->dns2));
  if (!valid) return -1;
  return zelSetup_Save_Item(zelSETUP_GROUP_NETWORK);
}
