// The browser calls and widget objects the form elements use: the back
// command to the toolbar panel, the message-box rectangle, and the teardown
// of a widget object.
#include <gtest/gtest.h>

#include <vector>

#include "layout/tests/support/FormPage.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/BrowserServices.h"
#include "layout/views/XButton.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

class BrowserCalls : public FormPage {};

TEST_F(BrowserCalls, BackGoesToTheToolbarPanelOnly) {
  const zelHPORT port = zelMsgPort_Create();
  const zelHVIEW panel = zelView_Create(0, 0, 0, 10, 10, port);
  ASSERT_NE(panel, 0);
  auto commands = [&] {
    std::vector<tagMessage> got;
    tagMessage m{};
    for (int i = 0; i < 100 && zelMsgPort_Peek(port, &m, 1); ++i)
      if (m.id == BROWSER_COMMAND_NOTIFY) got.push_back(m);
    return got;
  };
  commands();
  // Without a toolbar nothing is posted: a message to handle 0 would reach
  // every pane, this one included.
  browserGoBack();
  EXPECT_TRUE(commands().empty());
  browserDouble().toolbarPanel = panel;
  browserGoBack();
  const std::vector<tagMessage> got = commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].view, panel);
  EXPECT_EQ(got[0].p1, -1);
  EXPECT_EQ(got[0].p2, 3);
  zelView_Destroy(panel);
  zelMsgPort_Destroy(port);
}

TEST_F(BrowserCalls, MessageBoxRectangleDefaults) {
  EXPECT_EQ(_BrowserDlg::m_nHTMLMessageX1, 150);
  EXPECT_EQ(_BrowserDlg::m_nHTMLMessageY1, 180);
  EXPECT_EQ(_BrowserDlg::m_nHTMLMessageX2, 430);
  EXPECT_EQ(_BrowserDlg::m_nHTMLMessageY2, 330);
}

TEST_F(BrowserCalls, WidgetObjectsDestroyTheirViews) {
  zelHVIEW h = 0;
  {
    _xButton button;
    ASSERT_EQ(button.create(kWidgetButton, reinterpret_cast<zelHVIEW>(static_cast<Pane*>(view)), 1, 2, 40, 20, 0,
                            7, -1, -1, nullptr),
              1);
    h = button.handle();
    EXPECT_EQ(button.m_lWidth, 40);
    EXPECT_EQ(button.m_lHeight, 19);
    zelView_SetValue(h, 14, 99);
    button.move(100, 50);
    EXPECT_EQ(button.m_lLeft, 100);
    EXPECT_EQ(button.m_lTop, 50);
    EXPECT_EQ(button.m_lWidth, 40);
    EXPECT_EQ(zelView_GetValue(h, 1), 7);
  }
  EXPECT_FALSE(Pane::IsPane(reinterpret_cast<Pane*>(h)));
  // A parent that is no live view gives a null handle, and calls on it do
  // nothing.
  _xButton orphan;
  EXPECT_EQ(orphan.create(kWidgetButton, 0x1234, 0, 0, 9, 9, 0, 1, -1, -1, nullptr), 0);
  orphan.move(5, 5);
  orphan.setFocus();
}

}  // namespace
