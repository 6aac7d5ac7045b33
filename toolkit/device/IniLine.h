// One line of "config.ini" or of the settings file: comment, section header
// or setting (name, "=", value in double quotes or bare).
#pragma once
#include <cstdio>
#include <string>

enum class IniLineKind {
  kBlank,    // nothing but blanks
  kComment,  // first character after blanks is ";"
  kHeader,   // first character after blanks is "["
  kSetting,  // a name with a non-empty value
  kOther,    // no "=", or an empty value
};

struct IniLine {
  IniLineKind kind = IniLineKind::kBlank;
  size_t start = 0;      // first character after leading spaces and tabs
  std::string section;   // headers: up to and including the first "]"; "" without one
  std::string name;      // settings and other lines: up to the first blank or "="
  std::string value;     // settings only
};

// Lines are read up to 255 characters; text beyond that is not looked at.
inline constexpr size_t kIniLineMax = 255;

// Parses one line as read, its line end included.
IniLine parseIniLine(const std::string& line);

// Reads the next whole line, line end included; false at the end of the file.
bool readIniLine(FILE* f, std::string* line);
