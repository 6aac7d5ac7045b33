// An answer's body in one block: taken from the pieces once, then kept (and
// freed) by the package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webbase/net/HTTPPackage.h"

namespace {

struct Package {
  _HTTPPackage* p = new _HTTPPackage;
  ~Package() { p->deRef(); }
};

std::string bytes(const _Buffer* b) { return b ? std::string(b->m_pData, static_cast<size_t>(b->m_lSize)) : "<null>"; }

TEST(HTTPPackage, WholeBodyComesFromTheBufferOrThePiecesAndIsKept) {
  const struct {
    const char* name;
    std::vector<std::string> pieces;  // the body as it arrived in pieces
    const char* buffer;               // or the body received into one buffer
    const char* whole;                // null: no body to hand over
  } cases[] = {
      {"nothing", {}, nullptr, nullptr},
      {"one piece", {"abcdef"}, nullptr, "abcdef"},
      {"three pieces", {"abc", "de", "fghij"}, nullptr, "abcdefghij"},
      {"one buffer", {}, "0123456789", "0123456789"},
      {"empty buffer", {}, "", nullptr},
  };
  for (const auto& c : cases) {
    Package pkg;
    for (const std::string& s : c.pieces) pkg.p->m_BodyPieces << _Buffer(s.data(), static_cast<long>(s.size()));
    if (c.buffer) {
      pkg.p->m_pBody = new _Buffer(c.buffer, static_cast<long>(std::string(c.buffer).size()));
      pkg.p->m_lReceived = static_cast<int32_t>(pkg.p->m_pBody->m_lSize);
    }
    const std::string want = c.whole ? c.whole : "";
    const long size = pkg.p->bodySize();
    EXPECT_EQ(size, static_cast<long>(want.size())) << c.name;
    const _Buffer* first = pkg.p->wholeBody();
    EXPECT_EQ(bytes(first), c.whole ? want : "<null>") << c.name;
    if (!first) continue;
    // Kept by the package: asked again, the same block; the pieces are gone.
    EXPECT_EQ(pkg.p->wholeBody(), first) << c.name;
    EXPECT_EQ(pkg.p->m_pBody, first) << c.name;
    EXPECT_EQ(pkg.p->m_lReceived, size) << c.name;
    EXPECT_EQ(pkg.p->m_BodyPieces.m_List.Count(), 0) << c.name;
  }
}

}  // namespace
