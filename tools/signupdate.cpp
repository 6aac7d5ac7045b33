// Keys and signatures of firmware updates (Ed25519, libsodium).
//   signupdate keygen <secret-key-file> <public-key-file>
//   signupdate sign <secret-key-file> <version-file> [<listed-file>...]
//   signupdate verify <public-key-file> <version-file>
// "sign" first puts a "; sha256 <hex> <name>" line for every listed file
// given (their names as the version file lists them, relative to the
// folder of the version file) in place of any old line for that name,
// then writes the signature of the whole file as 128 hex digits to
// <version-file>.sig. Keys are hex text: 64 digits for the public key (the
// box's "/qjnbox/update.pub"), 128 for the secret key, made 0600.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps the bytes exactly as they are on disk, which hashing and signing depend on. An
// empty file succeeds with empty text; a file that cannot be opened leaves the output untouched.
bool readFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  *out = bytes.str();
  return true;
}

bool writeFile(const std::string& path, const std::string& text, mode_t mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  // The mode given to open counts only for a new file and is cut by the umask. Setting it again
  // here, before any byte is written, also narrows a file that already existed.
  fchmod(fd, mode);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // The close comes first in the test so that the descriptor is released after a short write too.
  // On failure the file stays behind truncated or partly written.
  return close(fd) == 0 && done == text.size();
}

std::string hex(const unsigned char* bytes, size_t n) {
  // Two digits a byte plus the closing zero that sodium_bin2hex writes: 32 bytes need 65
  // characters.
  std::vector<char> text(2 * n + 1);
  sodium_bin2hex(text.data(), text.size(), bytes, n);
  return text.data();
}

// Works on its own copy of the text, from which it trims the line end that the key and signature
// writers append. Exactly 2 * n digits must remain: for a 32-byte key, 65 characters with the
// newline become 64.
bool unhex(std::string text, unsigned char* out, size_t n) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  size_t written = 0;
  return text.size() == 2 * n && sodium_hex2bin(out, n, text.data(), text.size(), nullptr, &written, nullptr) == 0 &&
         written == n;
}

bool readKey(const std::string& path, unsigned char* key, size_t n) {
  std::string text;
  if (!readFile(path, &text) || !unhex(text, key, n)) {
    std::fprintf(stderr, "signupdate: %s holds no key of %zu hex digits\n", path.c_str(), 2 * n);
    return false;
  }
  return true;
}

int keygen(const std::string& secretPath, const std::string& publicPath) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  // The secret key goes first, and if it cannot be written the public file is not touched.
  // Existing files at both paths are overwritten.
  const bool ok = writeFile(secretPath, hex(sk, sizeof sk) + "\n", 0600) &&
                  writeFile(publicPath, hex(pk, sizeof pk) + "\n", 0644);
  // A plain memset of an array that is not read again may be optimised away; sodium_memzero is
  // not.
  sodium_memzero(sk, sizeof sk);
  if (!ok) std::fprintf(stderr, "signupdate: cannot write the keys\n");
  return ok ? 0 : 1;
}

// "a/b/version" gives "a/b" and a bare "version" gives ".". For "/version" the result is empty,
// which still works because the caller adds "/" before the name.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool isHashLineFor(const std::string& line, const std::string& name) {
  static const char kHead[] = "; sha256 ";
  const size_t head = sizeof(kHead) - 1;
  // The 65 is 64 hash digits and one space. With the 9-character head, a line for "app.bin" must
  // be 9 + 65 + 7 = 81 long, its name starting at 74. The length test must stand before the second
  // compare, which would throw if its start lay past the end of the line.
  return line.compare(0, head, kHead) == 0 && line.size() == head + 65 + name.size() &&
         line.compare(head + 65, std::string::npos, name) == 0;
}

// The version file with one fresh hash line per listed file given.
bool withHashLines(std::string* text, const std::string& folder, char** names, int count) {
  // Each pass works on the text left by the one before, so a name given twice still ends with one
  // line. Fresh lines go to the end in argument order.
  for (int i = 0; i < count; ++i) {
    const std::string name = names[i];
    std::string body;
    if (!readFile(folder + "/" + name, &body)) {
      std::fprintf(stderr, "signupdate: cannot read %s/%s\n", folder.c_str(), name.c_str());
      return false;
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(body.data()), body.size());
    std::istringstream lines(*text);
    std::string kept, line;
    // getline drops the line end and each kept line gets one back, so a last line without a
    // newline cannot run into the hash line added next.
    while (std::getline(lines, line))
      if (!isHashLineFor(line, name)) kept += line + "\n";
    // This layout must stay in step with isHashLineFor, or old lines would no longer be found and
    // replaced.
    kept += "; sha256 " + hex(digest, sizeof digest) + " " + name + "\n";
    *text = kept;
  }
  return true;
}

int sign(const std::string& secretPath, const std::string& versionPath, char** names, int count) {
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  std::string text;
  if (!readKey(secretPath, sk, sizeof sk)) return 1;
  if (!readFile(versionPath, &text)) {
    std::fprintf(stderr, "signupdate: cannot read %s\n", versionPath.c_str());
    return 1;
  }
  // The hash lines must be in the text, and on disk, before signing, since the signature covers
  // those same bytes. Without listed files the version file is not rewritten. If a listed file
  // cannot be read, nothing is written.
  if (count && (!withHashLines(&text, folderOf(versionPath), names, count) || !writeFile(versionPath, text, 0644)))
    return 1;
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(), sk);
  sodium_memzero(sk, sizeof sk);
  if (!writeFile(versionPath + ".sig", hex(sig, sizeof sig) + "\n", 0644)) {
    std::fprintf(stderr, "signupdate: cannot write %s.sig\n", versionPath.c_str());
    return 1;
  }
  return 0;
}

// Checks the signature over the exact bytes of the version file, so even a changed line end makes
// it fail. The listed files are not read here; only the lines holding their hashes are covered.
int verify(const std::string& publicPath, const std::string& versionPath) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sig[crypto_sign_BYTES];
  std::string text, sigText;
  if (!readKey(publicPath, pk, sizeof pk)) return 1;
  if (!readFile(versionPath, &text) || !readFile(versionPath + ".sig", &sigText) || !unhex(sigText, sig, sizeof sig)) {
    std::fprintf(stderr, "signupdate: %s or its .sig cannot be read\n", versionPath.c_str());
    return 1;
  }
  if (crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(text.data()), text.size(), pk) != 0) {
    std::fprintf(stderr, "signupdate: %s: signature NOT valid\n", versionPath.c_str());
    return 1;
  }
  std::printf("%s: signature valid\n", versionPath.c_str());
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: signupdate keygen <secret-key> <public-key>\n"
               "       signupdate sign <secret-key> <version-file> [<listed-file>...]\n"
               "       signupdate verify <public-key> <version-file>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to run before the other libsodium calls. It returns 1 when already initialised, so only a
  // negative value is a failure.
  if (sodium_init() < 0) return 1;
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "keygen" && argc == 4) return keygen(argv[2], argv[3]);
  // With six arguments in argv, the names start at argv[4] and the count is 2; with four the count
  // is 0 and the file is signed as it stands.
  if (command == "sign" && argc >= 4) return sign(argv[2], argv[3], argv + 4, argc - 4);
  if (command == "verify" && argc == 4) return verify(argv[2], argv[3]);
  return usage();
}
