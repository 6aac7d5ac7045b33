/*
 * Reads the device settings line by line through the shared INI parser, in two independent passes
 * over the file. The hardware pass follows the current section and lets applySetting store the
 * keys it knows in the caller's record. The font pass skips to its section, reads that one only
 * and returns a record filled up with defaults.
 */
#include "toolkit/device/ConfigFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/BoxRoot.h"
#include "toolkit/device/IniLine.h"

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

File openConfig(const char* path) {
  return File(std::fopen(platform::resolvePath(path).c_str(), "r"), &std::fclose);
}

// Text that does not start with a number gives 0, which replaces the default: width="abc" sets 0.
int decimal(const std::string& v) { return static_cast<int>(std::strtol(v.c_str(), nullptr, 10)); }

enum class Section { kNone, kScreen, kSystem, kNetworkSetup, kDisplaySetup, kUnknown };

Section sectionOf(const std::string& header) {
  if (header == "[screen]") return Section::kScreen;
  if (header == "[system]") return Section::kSystem;
  if (header == "[network setup]") return Section::kNetworkSetup;
  if (header == "[display setup]") return Section::kDisplaySetup;
  return Section::kUnknown;
}

void applySetting(Section section, const IniLine& l, bool* setupFileSeen,
                  zelHardwareConfig* config) {
  if (section == Section::kScreen) {
    if (l.name == "width") config->width = decimal(l.value);
    else if (l.name == "height") config->height = decimal(l.value);
    else if (l.name == "visible") config->visible = decimal(l.value);
  } else if (section == Section::kSystem) {
    if (l.name == "flash") {
      config->flash = l.value == "1" ? 1 : 0;
    } else if (l.name == "setup_file" && !*setupFileSeen) {
      // The first setup_file wins, even an empty one, hence a flag and not a test for an empty
      // string.
      config->setupFile = l.value;
      *setupFileSeen = true;
    }
  } else if (section == Section::kNetworkSetup) {
    if (l.name == "dns_path") config->dnsPath = l.value;
  }
}

}  // namespace

bool zelConfig_ReadHardware(const char* path, zelHardwareConfig* config) {
  File f = openConfig(path);
  if (!f) return false;
  Section section = Section::kNone;
  bool setupFileSeen = false;
  for (std::string line; readIniLine(f.get(), &line);) {
    IniLine l = parseIniLine(line);
    if (l.kind == IniLineKind::kHeader) {
      // A header with an empty name leaves the current section in force.
      if (!l.section.empty()) section = sectionOf(l.section);
    } else if (l.kind == IniLineKind::kSetting) {
      applySetting(section, l, &setupFileSeen, config);
    }
  }
  return true;
}

zelFontConfig zelConfig_ReadFont(const char* path) {
  zelFontConfig font;
  // Emptied so that a missing or empty outline can be told at the end, where the default name is
  // put back.
  font.outline.clear();
  File f = openConfig(path);
  bool inSection = false;
  // A file that did not open skips the loop and leaves the defaults.
  for (std::string line; f && readIniLine(f.get(), &line);) {
    const std::string text = line.substr(0, kIniLineMax);
    if (!inSection) {
      inSection = text[0] != ';' && text.find("[font]") != std::string::npos;
      continue;
    }
    // The next header ends the reading, so a second font section has no effect.
    if (text[0] == '[') break;
    if (text[0] == ';') continue;
    IniLine l = parseIniLine(text);
    if (l.kind != IniLineKind::kSetting) continue;
    if (l.name == "outline") font.outline = l.value;
    else if (l.name == "w_size") font.width = decimal(l.value);
    else if (l.name == "h_size") font.height = decimal(l.value);
  }
  if (font.outline.empty()) font.outline = "arial.ttf";
  return font;
}
