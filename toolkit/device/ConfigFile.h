// Readers of the device configuration file "config.ini" (working directory).
#pragma once
#include <string>

inline constexpr const char* kConfigFile = "config.ini";

// What the hardware initialisation takes from "[screen]", "[system]" and
// "[network setup]"; "[display setup]" is read and ignored. Keys a file does
// not give keep the values the caller put in.
struct zelHardwareConfig {
  int width = 1024;
  int height = 768;
  int visible = 1;
  int flash = 0;          // "[system]" flash="1": settings in the flash block
  std::string setupFile;  // first "[system]" setup_file
  std::string dnsPath;    // last "[network setup]" dns_path
};

// False (nothing changed) when the file does not open.
bool zelConfig_ReadHardware(const char* path, zelHardwareConfig* config);

// "[font]": the system font's file and glyph size.
struct zelFontConfig {
  std::string outline = "arial.ttf";
  int width = 16;
  int height = 16;
};

// Reads the first "[font]" section; the defaults stand for what it lacks.
zelFontConfig zelConfig_ReadFont(const char* path = kConfigFile);
