// The menu's phone-link panels as the games reach them on the real menu canvas: found by name through the
// navigator facade, the QR panel's second child the control that takes the focus while it shows (the games put
// their navigator there), and the parent panel only shown and hidden.
#include <gtest/gtest.h>

#include "navigation/qr_code_panel.h"
#include "shell/navigator.h"
#include "tests/shell/support/menu_fixture.h"

namespace games_test {
namespace {

TEST(MenuPanelsForGames, TheQrPanelsSecondChildIsItsFocusTarget) {
  platform::testing::HeadlessEngine h;
  shell_test::MenuFixture menu(h);
  auto* panel = Navigator::Get<QEVUtils_1_0::QRCodePanel>("playmode_QRCodePanel");
  ASSERT_NE(panel, nullptr);
  ASSERT_GE(panel->gameObject().ChildCount(), 2u);
  platform::GameObject* second = panel->gameObject().GetChild(1);
  EXPECT_EQ(second, panel->_cursorPosition.Get());
  ASSERT_NE(panel->_buttonSwitchIP.Get(), nullptr);
  EXPECT_EQ(second, &panel->_buttonSwitchIP->gameObject()) << "the address switch takes the focus";
  EXPECT_NE(Navigator::Get<QEVUtils_1_0::ParentPanel>("playmode_parentPanel"), nullptr);
  EXPECT_NE(Navigator::Get<QEVUtils_1_0::EmbeddedWebServer>("playmode_ews"), nullptr);
}

}  // namespace
}  // namespace games_test
