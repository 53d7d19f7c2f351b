// The remote alone reaches every control the game lists in each of its states, from the state's first focus.
#include <gtest/gtest.h>

#include <set>

#include "tests/games/writing/writing_fixture.h"
#include "tests/shell/support/reachability.h"

namespace writing_test {
namespace {

using platform::GameObject;

// Holds an engine and a loaded writing scene for the test below, which walks the game through its
// states and in each compares the controls listed for the remote with those its keys can reach.
class WritingReach : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(f.Loaded()); }
  std::set<GameObject*> Listed() const {
    std::set<GameObject*> out;
    // Collecting into a set drops order and duplicates, so the comparison is about which controls
    // are listed, not where.
    for (const auto& target : f.C().rowMajorNavi->_targets) out.insert(target.Get());
    return out;
  }
  // Every listed control is reached with the four direction keys from the first one.
  void ExpectEveryListedReached(const std::set<GameObject*>& expected) {
    // A mismatch ends this helper only; the calling test carries on with its next state.
    ASSERT_EQ(Listed(), expected);
    shell_test::Reachability reach(h, f.Game().Hub());
    const auto first = f.C().rowMajorNavi->_targets.front();
    const std::vector<GameObject*> reached = reach.Reach([&] {
      // Puts the focus back on the first listed control and runs one frame, giving the search the
      // same starting point each time it calls this.
      f.C().rowMajorNavi->SetPos(first.Get());
      h.RunFrames(1);
    });
    EXPECT_EQ(std::set<GameObject*>(reached.begin(), reached.end()), expected);
  }

  // Declared before f, which is built from it and therefore destroyed first.
  platform::testing::HeadlessEngine h;
  WritingFixture f{h};
};

TEST_F(WritingReach, EveryStateListsItsControlsAndTheRemoteReachesThemAll) {
  f.Start();
  SCOPED_TRACE("the model animation");
  ExpectEveryListedReached({&f.Double().gameObject()});

  ASSERT_TRUE(f.UntilPicking());
  {
    SCOPED_TRACE("picking");
    std::set<GameObject*> picking{&f.Double().gameObject(), &f.C().Video_Btn->gameObject()};
    // Taken from the current deal, so the expectation holds whatever pictures come up.
    for (const std::string& picture : f.Dealt()) picking.insert(f.ButtonOf(picture));
    ExpectEveryListedReached(picking);
  }
  f.Double().Press();
  {
    SCOPED_TRACE("waiting for a phone");
    ExpectEveryListedReached({&f.Single().gameObject(), f.QrPanel().GetChild(1)});
  }
  ASSERT_EQ(f.Http("/").status, 200);
  {
    SCOPED_TRACE("joined");
    ExpectEveryListedReached({&f.Single().gameObject()});
  }
  h.RunUntil([&] { return !f.C().isPlaying; }, 200);
  ASSERT_EQ(f.Http("/push", "POST", DrawingOf("b")).status, 200);
  {
    SCOPED_TRACE("a drawing shown");
    ExpectEveryListedReached({&f.C().Video_Btn2->gameObject(), &f.Single().gameObject()});
  }
  f.Single().Press();
  {
    SCOPED_TRACE("the quit question");
    ExpectEveryListedReached({&f.QuitNo().gameObject(), &f.QuitOk().gameObject()});
  }
}

}  // namespace
}  // namespace writing_test
