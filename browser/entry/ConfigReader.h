// The readers of the browser's configuration files, apart from the entry so
// that tests and the fuzz target drive them line by line.
#pragma once

// Reads one browser configuration file (see BrowserConfigRead.cpp): 1 when it
// could be opened, else 0.
int readBrowserConfigFile(const char* name);
// One line of a "[browser]", "[media player]" or "[userfolder]" section.
void readBrowserKey(const char* line);
void readMediaPlayerKey(const char* line);
void readUserFolderKey(const char* line);
// One line of a plug-in section: list 0 "[plugin_ext]", 1
// "[plugin_keyword]", 2 "[plugin_protocol]"; other lists do nothing.
void readPluginLine(const char* line, int list);
// One line of a setup file's "[tcpip]" section.
void readTcpipKey(const char* line);
// Frees the configured lists and the multicast text.
void freeBrowserConfigLists();
