// CANCEL at any moment of an update against nginx: the worker ends soon,
// leaves "/qjnbox/update" either as it was or whole and new, never a
// staging folder, and gives the remount guard back.
#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "browser/update/UpdateInternal.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/device/RemountGuard.h"
#include "webbase/tests/LocalServers.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string hex(const unsigned char* bytes, size_t n) {
  std::string out(2 * n + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, n);
  out.pop_back();
  return out;
}

// A signed version file listing a slow file (about a second at nginx's
// "/slow/" rate) and a small one, the box's key, and an old update folder.
class UpdateCancel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    ASSERT_TRUE(nginx_.ok());
    unsigned char pk[32], sk[64];
    crypto_sign_keypair(pk, sk);
    std::filesystem::create_directories(root_.host("/qjnbox/update"));
    std::ofstream(root_.host("/qjnbox/update.pub")) << hex(pk, sizeof pk) << "\n";
    std::ofstream(root_.host("/qjnbox/update/old.bin")) << "old";
    const std::string slow(100 * 1024, 's'), small = "small\n";
    nginx_.put("slow/a.bin", slow);
    nginx_.put("slow/b.txt", small);
    version_ = "qjnbox-update\n1.2\n+a.bin\n+ b.txt\n; sha256 " + update::sha256Hex(slow.data(), slow.size()) +
               " a.bin\n; sha256 " + update::sha256Hex(small.data(), small.size()) + " b.txt\n";
    nginx_.put("slow/qjn_sh.txt", version_);
    unsigned char sig[64];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(version_.data()), version_.size(), sk);
    nginx_.put("slow/qjn_sh.txt.sig", hex(sig, sizeof sig));
    g_fUpdateCancel = 0;
    g_nUpdateState = kUpdateOpen;
  }
  void TearDown() override { g_nUpdateState = kUpdateIdle; }

  bool oldFolder() {
    return slurp(root_.host("/qjnbox/update/old.bin")) == "old" &&
           !std::filesystem::exists(root_.host("/qjnbox/update/a.bin"));
  }
  bool newFolder() {
    return slurp(root_.host("/qjnbox/update/qjn_sh.txt")) == version_ &&
           !std::filesystem::exists(root_.host("/qjnbox/update/old.bin"));
  }

  platform::TempBoxRoot root_;
  nettest::Nginx nginx_;
  std::string version_;
};

TEST_F(UpdateCancel, CancelPoints) {
  ::testing::internal::CaptureStdout();
  // A request that completed all the same after CANCEL: the list ends before
  // its next line, nothing is fetched or written.
  {
    g_fUpdateCancel = 1;
    _Buffer data(version_.data(), static_cast<long>(version_.size()));
    EXPECT_EQ(parseUpdateScript(0, &data, data.m_lSize, nginx_.url("/slow/qjn_sh.txt").c_str()), kUpdateBroken);
    EXPECT_TRUE(nginx_.requests("/slow/qjn_sh.txt.sig").empty());
    EXPECT_TRUE(oldFolder());
  }
  // Fifty starts cancelled at random moments, from before the first request
  // to after the last.
  std::mt19937 random(44);
  std::uniform_int_distribution<int> moment(0, 1500);
  int results[4] = {};
  for (int run = 0; run < 50; ++run) {
    SCOPED_TRACE(run);
    g_fUpdateCancel = 0;
    g_nUpdateState = kUpdateOpen;
    int result = 99;
    std::thread worker([&] { result = update::runUpdate(0, nginx_.url("/slow/qjn_sh.txt").c_str()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
    g_fUpdateCancel = 1;
    update::stopRunningRequest();
    worker.join();
    g_nUpdateState = kUpdateIdle;
    ASSERT_TRUE(result == update::kUpdateNoResult || result == kUpdateOk || result == kUpdateFail || result == kUpdateBroken);
    ++results[result + 1];
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(root_.host("/qjnbox/update.new"))));
    EXPECT_EQ(device::remountHolders(), 0);
    EXPECT_TRUE(result == kUpdateOk ? newFolder() : oldFolder());
    if (result == kUpdateOk) {
      // Back to the old folder for the next start.
      std::filesystem::remove_all(root_.host("/qjnbox/update"));
      std::filesystem::create_directories(root_.host("/qjnbox/update"));
      std::ofstream(root_.host("/qjnbox/update/old.bin")) << "old";
    }
  }
  // Once the screen is closed (state 0) nothing more is drawn or printed.
  const std::string before = ::testing::internal::GetCapturedStdout();
  ::testing::internal::CaptureStdout();
  printUpdateLine(0, "late", 0, 0);
  drawUpdateSpinner(0, "x");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_GT(results[0] + results[2] + results[3], 0) << before.substr(0, 2000);
}

}  // namespace
