// Network set-up from the settings' network rows: DHCP, a static address
// with its default route, and the DNS resolver file. The shell commands go
// through the platform's command runner.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/device/Setup.h"

// 1 when the first octet of `ip` (network byte order) lies in 1..223.
int zelSetup_CheckIP(uint32_t ip);

// Applies the record's network rows now (the setup pages). Netmode 3: 3.
int zelSetup_RunNetwork();
int zelSetup_setNet(const zelQJ_FLASH_SETUP* record);
void zelSetup_DHCP();
void zelSetup_StaticIP(uint32_t ip, uint32_t netmask, uint32_t gateway);
void zelSetup_WriteLinuxDNSFile(const zelQJ_FLASH_SETUP* record);

// Start-up variant: only a static configuration is applied.
void zeldrv_initNetwork();

// The DNS resolver file named by "config.ini" ("[network setup]" dns_path);
// empty when none.
const std::string& zelSetup_DnsPath();
void zelSetup_SetDnsPath(const std::string& path);
