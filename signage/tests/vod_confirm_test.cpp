// The purchase dialog over a stand-in handshake: what the server is asked,
// the answer table (results, dialog state and button places on a 1280 x 720
// screen), and the arrow keys of the dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "player/net/QjtcpVod.h"
#include "signage/documents/HostCache.h"
#include "signage/tests/support/DocumentBox.h"
#include "signage/tests/support/VodMenuKit.h"
#include "signage/vod/VodMenuControl.h"
#include "signage/vod/VodMenuState.h"
#include "toolkit/device/Setup.h"
#include "toolkit/winsys/WinSysApi.h"

namespace {

// One handshake request as the control sent it, held by value so a test can still read it once the
// call is over.
struct Asked {
  std::string address, mac, user, password, video;
  long port = 0;
  int wait = 0;
  int confirm = -1;
};

std::vector<Asked> g_asked;
int g_rc = 0;
udptcpvod_connect_result g_answer;

int handshake(const udptcpvod_connect_request* request, udptcpvod_connect_result* result) {
  // replyWait is a pointer; a null one is recorded as 0, so a nonzero wait proves that the pointer
  // was set and its value is not zero.
  g_asked.push_back(Asked{request->address, request->mac, request->user, request->password, request->videoName,
                          request->controlPort, request->replyWait ? *request->replyWait : 0, request->confirm});
  *result = g_answer;
  // The answer is filled in even when g_rc is -1, because dataPort then carries the failure code,
  // such as -4.
  return g_rc;
}

class VodConfirm : public DocumentBox {
 protected:
  void SetUp() override {
    setenv("QJNBOX_MAC", "00:11:22:aa:bb:cc", 1);
    DocumentBox::SetUp();
    ASSERT_EQ(zelSetup_SetItem_ByString("playername", 10, "averyveryverylongname", -1), 1);
    ASSERT_EQ(zelSetup_SetItem_ByString("password", 8, "s3cret", -1), 1);
    control_ = std::make_unique<_RSSChannelVODUI_Control>(1280, 720);
    // The global only borrows the control; the fixture owns it, so TearDown must clear the global
    // before the control is freed.
    g_pRSSChannelUIControl = control_.get();
    g_asked.clear();
  }
  void TearDown() override {
    // The page is detached first, so the control holds no pointer to it when page_ is freed.
    control_->m_pCurPage = nullptr;
    g_pRSSChannelUIControl = nullptr;
    page_.reset();
    control_.reset();
    destroyConfirmButtons();
    unsetenv("QJNBOX_MAC");
    DocumentBox::TearDown();
  }

  // A menu whose selected icon links to `href`.
  void select(const std::string& href) {
    // Assigning page_ frees the previous page, so the control must let go of it beforehand. The
    // href goes into the markup unescaped and must not hold a quote or an ampersand.
    control_->m_pCurPage = nullptr;
    page_ = vodtest::page("<ylm><vod><frame><icon src=\"a.png\" href=\"" + href + "\">Drama</icon></frame></vod></ylm>");
    ASSERT_TRUE(page_ && page_->m_pVodUI);
    control_->m_pCurPage = page_.get();
  }

  std::unique_ptr<_RSSChannelVODUI_Control> control_;
  std::unique_ptr<_RSSChannelVOD_YLM> page_;
};

udptcpvod_connect_result answer(long port, long user, long movie, int missing = 0) {
  udptcpvod_connect_result r;
  r.dataPort = port;
  r.userPoints = user;
  r.moviePoints = movie;
  r.pointsMissing = missing;
  return r;
}

TEST_F(VodConfirm, AsksTheServerWithoutBuying) {
  select("QJTCP://vod.example:7000/drama1.ts");
  g_rc = 0;
  g_answer = answer(9000, 10, 5);
  EXPECT_EQ(control_->doConfirmPlay(handshake), 1);
  ASSERT_EQ(g_asked.size(), 1u);
  const Asked& a = g_asked[0];
  // The request carries a numeric address, not the link's host name vod.example; the port and the
  // video name match the link.
  EXPECT_EQ(a.address, "10.4.4.4");
  EXPECT_EQ(a.port, 7000);
  EXPECT_EQ(a.mac, zelWinSys_GetMac());
  // Six pairs of hex digits: the 17 characters set in SetUp without their five colons.
  EXPECT_EQ(a.mac.size(), 12u);
  EXPECT_EQ(a.user, "averyveryverylo");  // at most 15 characters
  EXPECT_EQ(a.password, "s3cret");
  EXPECT_EQ(a.video, "drama1.ts");
  EXPECT_NE(a.wait, 0);
  EXPECT_EQ(a.confirm, 0);
}

TEST_F(VodConfirm, AnswerTable) {
  struct Case {
    const char* href;
    int rc;
    udptcpvod_connect_result answer;
    // 1 means the points suffice, as with 10 or exactly 5 for a price of 5; 3 for 5 gives 2, and
    // so does 0 for 0. Failure codes -1, -4, -5 and -8 give 3, the other failures 2. 0 goes with
    // no dialog at all.
    int result;
    // -1 is no dialog, 1 is OK selected, 2 is a dialog with Cancel alone.
    int state;
    bool asked;
    // Left, top, right and bottom, edges included: 540 to 739 is 200 pixels, centred on 1280. The
    // top is 575 when the points are shown and 465 for a plain message.
    int cancel[4];  // the Cancel button, or zeros when none was placed
  } cases[] = {
      {"http://127.0.0.1/v.ts", 0, answer(0, 0, 0), 0, -1, false, {0, 0, 0, 0}},
      {"mms://127.0.0.1/v.asf", 0, answer(0, 0, 0), 0, -1, false, {0, 0, 0, 0}},
      {"QJTCP://vod.example:7000/drama1.ts", 0, answer(9000, 0, 0, 1), 0, -1, true, {0, 0, 0, 0}},
      {"QJTCP://vod.example:7000/drama1.ts", 0, answer(9000, 10, 5), 1, 1, true, {472, 575, 671, 654}},
      {"QJTCP://vod.example:7000/drama1.ts", 0, answer(9000, 5, 5), 1, 1, true, {472, 575, 671, 654}},
      {"QJTCP://vod.example:7000/drama1.ts", 0, answer(9000, 3, 5), 2, 2, true, {540, 575, 739, 654}},
      {"QJTCP://vod.example:7000/drama1.ts", 0, answer(9000, 0, 0), 2, 2, true, {540, 575, 739, 654}},
      {"QJTCP://vod.example:7000/drama1.ts", -1, answer(0, 0, 0), 2, 2, true, {540, 465, 739, 544}},
      {"QJTCP://vod.example:7000/drama1.ts", -1, answer(-1, 0, 0), 3, 2, true, {540, 465, 739, 544}},
      {"QJTCP://vod.example:7000/drama1.ts", -1, answer(-4, 0, 0), 3, 2, true, {540, 465, 739, 544}},
      {"QJTCP://vod.example:7000/drama1.ts", -1, answer(-5, 0, 0), 3, 2, true, {540, 465, 739, 544}},
      {"QJTCP://vod.example:7000/drama1.ts", -1, answer(-6, 0, 0), 2, 2, true, {540, 465, 739, 544}},
      {"QJTCP://vod.example:7000/drama1.ts", -1, answer(-7, 0, 0), 2, 2, true, {540, 465, 739, 544}},
      {"QJTCP://vod.example:7000/drama1.ts", -1, answer(-8, 0, 0), 3, 2, true, {540, 465, 739, 544}},
      {"QJTCP://vod.example:7000/drama1.ts", -1, answer(-9, 0, 0), 2, 2, true, {540, 465, 739, 544}},
      {"QJTCP://vod.example:7000/drama1.ts", -1, answer(9000, 0, 0), 2, 2, true, {540, 465, 739, 544}},
      // A blank in the name would add a field to the handshake line.
      {"QJTCP://vod.example:7000/my movie.ts", 0, answer(9000, 10, 5), 2, 2, false, {540, 465, 739, 544}},
  };
  for (const Case& c : cases) {
    select(c.href);
    g_asked.clear();
    g_rc = c.rc;
    g_answer = c.answer;
    // One control serves all the cases, so a rectangle left by an earlier one could pass for a
    // button placed now.
    control_->m_rcCancel[0] = control_->m_rcCancel[1] = control_->m_rcCancel[2] = control_->m_rcCancel[3] = 0;
    const std::string what = std::string(c.href) + " rc " + std::to_string(c.rc) + " code " +
                             std::to_string(c.answer.dataPort) + " points " + std::to_string(c.answer.userPoints);
    EXPECT_EQ(control_->doConfirmPlay(handshake), c.result) << what;
    EXPECT_EQ(control_->m_nConfirmState, c.state) << what;
    EXPECT_EQ(!g_asked.empty(), c.asked) << what;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(control_->m_rcCancel[i], c.cancel[i]) << what << " cancel " << i;
    if (c.state == 1) {
      const int ok[4] = {792, 575, 891, 654};
      for (int i = 0; i < 4; ++i) EXPECT_EQ(control_->m_rcOK[i], ok[i]) << what << " ok " << i;
    }
  }
}

TEST_F(VodConfirm, NoSelectionGivesFour) {
  // select() can't be used here since it always adds an icon. This frame is empty, and the result
  // must come without a handshake.
  control_->m_pCurPage = nullptr;
  page_ = vodtest::page("<ylm><vod><frame></frame></vod></ylm>");
  control_->m_pCurPage = page_.get();
  EXPECT_EQ(control_->doConfirmPlay(handshake), 4);
  EXPECT_TRUE(g_asked.empty());
}

TEST_F(VodConfirm, ArrowKeysMoveBetweenTheButtons) {
  // Key 4 goes left to Cancel (state 0) and key 3 right to OK (state 1). Unlike the menu, the
  // dialog does not wrap: 3 on OK stays at 1. States 2 and -1 have nothing to move between.
  struct Step {
    int start, key, after;
  } steps[] = {
      {1, 4, 0}, {0, 3, 1}, {1, 3, 1}, {0, 4, 0}, {1, 1, 1}, {2, 3, 2}, {2, 4, 2}, {-1, 3, -1}, {-1, 4, -1},
  };
  // No doConfirmPlay runs in this test, so the buttons are made by hand; TearDown destroys them.
  createConfirmButtons();
  for (const Step& s : steps) {
    control_->m_nConfirmState = s.start;
    control_->onConfirmKey(s.key);
    EXPECT_EQ(control_->m_nConfirmState, s.after) << s.start << " key " << s.key;
  }
}

}  // namespace
