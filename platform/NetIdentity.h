// The box's network identity: the hardware and IPv4 address of its interface
// (QJNBOX_IFACE, default "eth0"), read from the real interface requests, or
// given by QJNBOX_MAC and QJNBOX_IP for tests.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

std::string interfaceName();

// Six address bytes; false when neither the override nor the interface has one.
bool hardwareAddress(unsigned char mac[6]);

// "xx:xx:xx:xx:xx:xx" in lower case, or "" when there is none.
std::string hardwareAddressText();

// IPv4 address in network byte order; false when there is none.
bool ipv4Address(uint32_t* addr);

}  // namespace platform
