#include "document/page/PageTrust.h"

#include <cstring>
#include <string>
#include <vector>

#include "layout/tree/BrowserConfig.h"
#include "platform/BoxRoot.h"
#include "toolkit/device/Setup.h"
#include "webbase/url/SchemePart.h"
#include "webbase/url/URL.h"

namespace {

using Parts = std::vector<std::string>;

// The components of the file a FILE address names; false for any other
// address or a path with "." or "..".
bool fileParts(const String& url, Parts& parts) {
  _URL u(url);
  if (u.getType() != URL_TYPE_FILE) return false;
  // The address text itself: the URL reader may already have folded them.
  const char* text = url.data() ? url.data() : "";
  if (std::strstr(text, "/./") || std::strstr(text, "/../")) return false;
  const _FILESchemePart* part = u.getFILEPart();
  std::string path;
  return part && part->getFileSystemPath(path) && platform::splitBoxPath(path, parts) && !parts.empty();
}

bool startsWith(const Parts& path, const Parts& folder) {
  if (path.size() <= folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i)
    if (path[i] != folder[i]) return false;
  return true;
}

// The folder of a configured page address, when it names a file page.
bool folderOfPage(const char* url, Parts& folder) {
  if (!fileParts(String(url), folder)) return false;
  folder.pop_back();
  return true;
}

bool folderOf(const char* path, Parts& folder) { return platform::splitBoxPath(path, folder); }

bool inPageFolder(const Parts& path) {
  Parts setup, home, error;
  if (folderOf("/setup/", setup) && startsWith(path, setup)) return true;
  for (const char* page : {_BrowserConfig::m_szHomeURLStr, _BrowserConfig::m_szErrorPage}) {
    Parts folder;
    if (!folderOfPage(page, folder)) continue;
    // The box root holds its own files only.
    if (folder.empty() ? path.size() == 1 : startsWith(path, folder)) return true;
  }
  return false;
}

bool inRefusedFolder(const Parts& path, const std::string& mirror) {
  std::vector<std::string> refused = {"/tmp/", "/qjnbox/"};
  if (!mirror.empty()) refused.push_back(mirror);
  refused.emplace_back(_BrowserConfig::m_szUserFolder);
  for (const std::string& f : refused) {
    Parts folder;
    // An unreadable setting refuses everything rather than nothing.
    if (!folderOf(f.c_str(), folder)) return true;
    if (folder.empty()) continue;  // the user folder "/" holds every page
    if (startsWith(path, folder)) return true;
  }
  return false;
}

}  // namespace

bool isTrustedPageURL(const String& url, const std::string& mirror) {
  Parts path;
  if (!fileParts(url, path)) return false;
  return inPageFolder(path) && !inRefusedFolder(path, mirror) && platform::noLinkFrom(path, 0);
}

bool isTrustedPageURL(const String& url) {
  char mirror[128] = {0};
  if (!zelSetup_GetItem_ByString("local_path", 10, mirror, 127)) mirror[0] = '\0';
  return isTrustedPageURL(url, mirror);
}
