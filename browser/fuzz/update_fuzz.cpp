// Version files through the update's reader (lines, hash lines, names),
// the name rule and the writes into a staging folder of a temporary box
// root: nothing may be written outside the staging folder, no link may be
// made or followed, and nothing may overflow, leak or crash.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "browser/update/UpdateInternal.h"
#include "platform/TempBoxRoot.h"

namespace {

platform::TempBoxRoot& boxRoot() {
  // In memory where the machine has it: every written file is fsynced.
  static bool inMemory = std::filesystem::is_directory("/dev/shm") && setenv("TMPDIR", "/dev/shm", 1) == 0;
  static platform::TempBoxRoot root;  // removed at exit
  (void)inMemory;
  return root;
}

// Every entry of the box root lies in "qjnbox/update.new" and is a plain
// folder or file.
void checkTree() {
  namespace fs = std::filesystem;
  const fs::path root = boxRoot().path();
  const fs::path staging = root / "qjnbox" / "update.new";
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    if (p == root / "qjnbox" || p == staging) continue;
    const fs::path rel = p.lexically_relative(staging);
    if (rel.empty() || *rel.begin() == "..") std::abort();
    if (it->is_symlink() || !(it->is_regular_file() || it->is_directory())) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  boxRoot();
  const auto* text = reinterpret_cast<const char*>(data);
  const int length = static_cast<int>(size < (1u << 20) ? size : (1u << 20));
  const update::VersionFile file = update::readVersionFile(text, length);
  if (file.version.size() > 255) std::abort();
  update::UpdateFolder folder;
  if (!folder.open()) std::abort();
  for (const update::ListedFile& listed : file.files) {
    if (listed.name.size() > 255 || (!listed.sha256.empty() && listed.sha256.size() != 64)) std::abort();
    const bool allowed = update::updateNameAllowed(listed.name);
    // Names the rule refuses are still handed to the folder walk, which must
    // refuse every part that could leave the folder on its own.
    const int written = writeUpdateFile(0, folder.staging(), listed.sha256.data(), listed.sha256.size(),
                                        listed.name.c_str());
    if (written == 0 && listed.name.find("..") != std::string::npos && !allowed) {
      // ".." inside a part ("a..b") is a plain name; as a whole part it never is.
      // What the folder walk saw ends at the first NUL.
      const std::string wrapped = "/" + std::string(listed.name.c_str()) + "/";
      for (const char* bad : {"/../", "\\../", "/..\\", "\\..\\"})
        if (wrapped.find(bad) != std::string::npos) std::abort();
    }
  }
  checkTree();
  folder.discard();
  return 0;
}
