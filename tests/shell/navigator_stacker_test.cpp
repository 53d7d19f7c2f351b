/*
 * Exercises a stack of pages in which opening a page by name shows it, puts its navigator on top
 * of the input hub and adds an entry, and going back undoes this in one step. Every test builds
 * its own StackFixture and opens "selection" first, so there is a page to return to. The
 * expectations compare the stack's depth, the hub's top and the pages' active flags, which have to
 * change together. Deferred traces and the left action hang on closing a page and are tested along
 * with it.
 */
#include "shell/navigator_stacker.h"

#include <gtest/gtest.h>

#include "navigation/dynamic_navi.h"
#include "navigation/row_major_navi.h"
#include "services/trace_helper.h"
#include "tests/shell/shell_fixture.h"

namespace shell_test {
namespace {

using QEVUtils_1_0::CursorNaviBase;
using QEVUtils_1_0::DummyNavi;
using QEVUtils_1_0::DynamicNavi;
using QEVUtils_1_0::RowMajorNavi;
using RootScene::NavigatorGroup;
using RootScene::NavigatorStacker;

// A stack whose pages lie under the overlay canvas: "selection" (a directional navigator over two cards), "Tip" (a
// grid navigator over two buttons, its OK first, with a narration), "Bare" (no navigator) and "Odd" (a first control
// but a directional navigator).
struct StackFixture : ShellFixture {
  // Builds the pages under the stack's content object, whose direct children are what NavigateTo
  // finds by name. The trace records are shared by the whole process, so they are cleared here and
  // again in the destructor.
  StackFixture() {
    TraceHelper::ResetForTests();
    platform::Engine::ConstructionBatch batch(h.engine());
    GameObject* object = h.engine().CreateObject("Stacker", canvas_object);
    voice = object->AddComponent<platform::AudioSource>();
    stack = object->AddComponent<NavigatorStacker>();
    pages = h.engine().CreateObject("content", object);
    stack->content = pages->SelfHandle();

    selection = Page("selection");
    card0 = Control("card0", selection, {200, 300});
    card1 = Control("card1", selection, {500, 300});
    selection_navi = selection->AddComponent<DynamicNavi>();
    selection_navi->_targets = {card0->SelfHandle(), card1->SelfHandle()};

    tip = Page("Tip");
    tip_cancel = Control("cancel", tip, {300, 200});
    tip_ok = Control("ok", tip, {700, 200});
    tip_navi = tip->AddComponent<RowMajorNavi>();
    // Cancel comes first in the targets while FirstSelect names ok. Focus at {700, 200} then
    // proves that FirstSelect was used; starting on the first target would give {300, 200}.
    tip_navi->_targets = {tip_cancel->SelfHandle(), tip_ok->SelfHandle()};
    tip_group = tip->AddComponent<NavigatorGroup>();
    tip_group->FirstSelect = tip_ok->SelfHandle();
    tip_group->pangbai = Clip("tip_voice");

    bare = Page("Bare");
    odd = Page("Odd");
    Control("x", odd, {100, 100});
    odd->AddComponent<DynamicNavi>();
    odd->AddComponent<NavigatorGroup>()->FirstSelect = odd->GetChild(0)->SelfHandle();
    // Switched on, unlike the other pages, so "Nested/Inner" is turned down for its path and not
    // because its parent is hidden.
    Page("Nested")->SetActive(true);
    Control("Inner", pages->FindChild("Nested"), {50, 50});
  }
  ~StackFixture() { TraceHelper::ResetForTests(); }

  GameObject* Page(const std::string& name) {
    GameObject* page = h.engine().CreateObject(name, pages);
    // Pages start hidden, so a page that shows later was opened by the stack.
    page->SetActive(false);
    return page;
  }
  GameObject* Control(const std::string& name, GameObject* parent, platform::Vec2 at) {
    GameObject* o = h.engine().CreateObject(name, parent);
    o->SetPosition({at.x, at.y, 0});
    return o;
  }
  void Settle() { h.RunFrames(2); }
  // Reads the records still waiting to be sent, as "tag message", which lets a test compare one
  // string per trace.
  std::vector<std::string> Traces() const {
    std::vector<std::string> out;
    for (const auto& r : TraceHelper::PendingRecords()) out.push_back(r.tags + " " + r.msg);
    return out;
  }

  // Plain pointers into objects that belong to the engine; they are valid as long as the fixture
  // is.
  platform::AudioSource* voice;
  NavigatorStacker* stack;
  GameObject *pages, *selection, *card0, *card1, *tip, *tip_cancel, *tip_ok, *bare, *odd;
  DynamicNavi* selection_navi;
  RowMajorNavi* tip_navi;
  NavigatorGroup* tip_group;
};

TEST(NavigatorStacker, APageOverTheBasePageTakesTheRemoteAndGivesItBack) {
  StackFixture f;
  f.stack->NavigateTo("selection");
  f.Settle();
  EXPECT_EQ(f.stack->Depth(), 1u);
  EXPECT_TRUE(f.selection->ActiveSelf());
  EXPECT_EQ(f.TopOfHub(), f.selection_navi);

  f.stack->NavigateTo("Tip");
  // Depth and hub are read before any frame runs: the remote changes hands within NavigateTo
  // itself. Focus and narration are read after Settle.
  EXPECT_EQ(f.stack->Depth(), 2u);
  EXPECT_EQ(f.stack->TopNavi(), f.tip_navi);
  EXPECT_EQ(f.TopOfHub(), f.tip_navi);
  EXPECT_FALSE(f.selection_navi->IsActive()) << "only the top navigator reads keys";
  f.Settle();
  EXPECT_EQ(f.hub->GetPos(), (platform::Vec2{700, 200})) << "focus on the page's first control";
  EXPECT_TRUE(f.voice->IsPlaying());
  EXPECT_EQ(f.Plays().back(), "play tip_voice on Stacker");

  f.stack->NavigateBack();
  EXPECT_EQ(f.stack->Depth(), 1u);
  EXPECT_FALSE(f.tip->ActiveSelf());
  EXPECT_FALSE(f.voice->IsPlaying()) << "closing stops the narration";
  EXPECT_EQ(f.TopOfHub(), f.selection_navi);
  EXPECT_TRUE(f.selection_navi->IsActive());
  // The logged number is the depth before the step: 1 when Tip opens over selection, 2 when it
  // closes.
  EXPECT_TRUE(f.h.log().Contains("NavigateTo: Tip, 1"));
  EXPECT_TRUE(f.h.log().Contains("NavigateBack: 2"));
}

TEST(NavigatorStacker, APageWithoutNavigatorGetsOneThatMovesNothing) {
  StackFixture f;
  f.stack->NavigateTo("selection");
  f.stack->NavigateTo("Bare");
  f.stack->NavigateBack();
  // Opened a second time on purpose: the first visit adds the missing navigator, and this one must
  // find it and not add another.
  f.stack->NavigateTo("Bare");
  EXPECT_EQ(f.bare->GetComponents<DummyNavi>().size(), 1u) << "added once and kept";
  EXPECT_EQ(f.TopOfHub(), f.bare->GetComponent<DummyNavi>());
  EXPECT_FALSE(f.TopOfHub()->IsCursorVisible());
  f.Tap(platform::KeyCode::RightArrow);
  // The selection has two cards, so a Right that got through would have moved its index from 0 to
  // 1.
  EXPECT_EQ(f.selection_navi->CurIndex(), 0) << "keys reach no page below";
  f.stack->NavigateBack();
  EXPECT_EQ(f.TopOfHub(), f.selection_navi);
}

TEST(NavigatorStacker, PathsThatAreNoPageOpenNothing) {
  struct Case {
    const char* path;
    const char* why;
  };
  const Case cases[] = {{"Nested/Inner", "a nested part of a page"},
                        {"Missing", "no such page"},
                        {"", "no name"},
                        {"Odd", "a first control needs a grid navigator"}};
  for (const Case& c : cases) {
    StackFixture f;
    f.stack->NavigateTo("selection");
    // Stands for an action left by an earlier page. A refused path must clear it too, or a later
    // NavigateBackAndNext would run something that belongs to another page.
    f.stack->_next_cb = [] {};
    f.stack->NavigateTo(c.path);
    EXPECT_EQ(f.stack->Depth(), 1u) << c.why;
    EXPECT_EQ(f.TopOfHub(), f.selection_navi) << c.why;
    EXPECT_EQ(f.hub->NaviStack().size(), 1u) << c.why << ": nothing attached";
    EXPECT_FALSE(f.stack->_next_cb) << c.why << ": the left action is cleared";
    // The line is logged for refused paths as well, with the depth of 1 that stays as it was.
    EXPECT_TRUE(f.h.log().Contains(std::string("NavigateTo: ") + c.path + ", 1")) << c.why;
  }
}

TEST(NavigatorStacker, BackAndNextRunsTheLeftActionOnceAfterClosing) {
  StackFixture f;
  f.stack->NavigateTo("selection");
  f.stack->NavigateTo("Tip");
  int runs = 0;
  size_t depth_seen = 0;
  // The depth is noted inside the action, since after the call it would be 1 whichever came first,
  // the closing or the action.
  f.stack->_next_cb = [&] {
    ++runs;
    depth_seen = f.stack->Depth();
  };
  f.stack->NavigateBackAndNext();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(depth_seen, 1u) << "the page is closed first";
  // The action was used up by the first call. This one still closes a page, taking the depth from
  // 1 to 0, but runs nothing.
  f.stack->NavigateBackAndNext();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(f.stack->Depth(), 0u);
}

TEST(NavigatorStacker, DeferredTraceGoesOutWhenThePageClosesEvenOnAnEmptyStack) {
  StackFixture f;
  f.stack->NavigateTo("selection");
  f.stack->NavigateTo("Tip");
  TraceHelper::TraceWhenBack("page_exit", TraceHelper::Params{{"exit_info", TraceHelper::Text("no")}});
  // The trace is held back, not lost: it does not appear among the pending records until the page
  // closes.
  EXPECT_TRUE(f.Traces().empty());
  f.stack->NavigateBack();
  ASSERT_EQ(f.Traces().size(), 1u);
  EXPECT_EQ(f.Traces()[0], R"(page_exit {"exit_info":"no"})");

  // Closes the base page with no trace waiting, so the count stays at 1. The next back finds an
  // empty stack and still sends "exit", which makes 2.
  f.stack->NavigateBack();
  TraceHelper::TraceWhenBack("exit");
  f.stack->NavigateBack();
  EXPECT_EQ(f.stack->Depth(), 0u);
  EXPECT_EQ(f.Traces().size(), 2u) << "sent with nothing to close";
}

TEST(NavigatorStacker, OwnEntriesCloseThroughTheStack) {
  StackFixture f;
  f.stack->NavigateTo("selection");
  bool closed = false;
  // An entry is a closing action and a navigator. Tip's page is never shown here; the stack runs
  // the given action in place of hiding a page.
  f.stack->Push({[&] { closed = true; }, f.tip_navi->HandleAs<CursorNaviBase>()});
  EXPECT_EQ(f.stack->Depth(), 2u);
  f.stack->NavigateBack();
  EXPECT_TRUE(closed);
  // The lookups work on hidden pages too. They give null when the page lacks that component: Bare
  // has no group, and selection's navigator is directional, not a grid.
  EXPECT_EQ(f.stack->GetGroup("Tip"), f.tip_group);
  EXPECT_EQ(f.stack->GetGroup("Bare"), nullptr);
  EXPECT_EQ(f.stack->GetNavi<RowMajorNavi>("Tip"), f.tip_navi);
  EXPECT_EQ(f.stack->GetNavi<RowMajorNavi>("selection"), nullptr);
}

}  // namespace
}  // namespace shell_test
