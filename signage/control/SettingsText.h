// The settings text the control server reads ("QUERY") and replaces
// ("SAVE_MACID_SETTING"): the settings file that config.ini names, the one
// the settings store reloads.
#pragma once
#include <optional>
#include <string>

namespace control {

// The file's whole text; nothing when no settings file is configured or it
// cannot be read.
std::optional<std::string> readSettingsFile();

// What "QUERY" sends for `fileText`: the text up to its first NUL, with
// "\r\n" appended unless it already ends with "\r\n".
std::string queryAnswer(const std::string& fileText);

// The value of the setting whose key begins with `key` (the settings store's
// look-up), at most `max` characters; "" when there is none.
std::string settingValue(const char* key, size_t max);

// A text the server may save: it begins with "[network]".
bool isSavableSettingsText(const std::string& text);

// Whether the server's pause may end the settings text `text` (it has no
// NUL): a savable text must carry every row the settings file holds and end
// on a whole line, and the start of "[network]" may still grow into one.
// Anything else is answered as it stands.
bool settingsTextMayEndHere(const std::string& text);

}  // namespace control
