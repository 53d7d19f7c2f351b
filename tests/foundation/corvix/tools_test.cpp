/*
 * Exercises helpers that search and clear object trees, run delayed actions and tweens, pick
 * random subsets, match and cluster points, and serve a layout's children. The object tests share
 * one small tree in which a single child lacks the marker component, so that skipping and index
 * counting become visible. Timed tests advance the engine by whole frames of 1/64 s and check just
 * before and just after a deadline. The collection tests need no engine and work on plain values,
 * catching log output with a sink of their own where a refusal is expected.
 */
#include "foundation/corvix/tools.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/corvix/custom_layout.h"
#include "foundation/corvix/extension.h"
#include "platform/testing/headless_engine.h"

namespace {

using CorvixEngine::Extension::Extension;
using platform::GameObject;
using platform::Vec2;
using platform::Vec3;
namespace Tools = CorvixEngine::Tools;
using Strings = std::vector<std::string>;

class Mark : public platform::Component {
 public:
  int value = 0;
  std::string label;
  // Names each field to a visitor together with a reference to it. CopyComponent is expected to
  // carry over the fields listed here, so a new field needs a line of its own.
  template <typename V>
  void Describe(V& v) {
    v.Field("value", value);
    v.Field("label", label);
  }
};
// Has no behaviour; it gives routines and triggers a component to run on.
class Host : public platform::Component {};

Strings Names(const std::vector<GameObject*>& objects) {
  Strings out;
  for (const GameObject* o : objects) out.push_back(o->Name());
  return out;
}
template <typename T>
Strings OwnerNames(const std::vector<T*>& items) {
  Strings out;
  for (const T* t : items) out.push_back(t->gameObject().Name());
  return out;
}

// Builds root with children a to e in that order. Each but b gets a Mark whose value is its
// distance from 'a': a=0, c=2, d=3, e=4. The expected lists below depend on these values, for
// example d being the one odd mark.
class ToolsTest : public ::testing::Test {
 protected:
  ToolsTest() {
    root_ = host_.engine().CreateObject("root");
    for (const char* name : {"a", "b", "c", "d", "e"}) {
      GameObject* child = host_.engine().CreateObject(name, root_);
      if (std::string(name) != "b") child->AddComponent<Mark>()->value = name[0] - 'a';
    }
  }
  // Makes a new object on each call, so two calls give two separate hosts.
  Host* MakeHost() { return host_.engine().CreateObject("host")->AddComponent<Host>(); }

  platform::testing::HeadlessEngine host_;
  GameObject* root_ = nullptr;
};

TEST_F(ToolsTest, ChildListsKeepSiblingOrderAndSkipChildrenWithoutTheComponent) {
  EXPECT_EQ(Names(Extension::GetChildren<GameObject>(*root_)), (Strings{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(OwnerNames(Extension::GetChildren<Mark>(*root_)), (Strings{"a", "c", "d", "e"}));
  EXPECT_EQ(Extension::FindChildren<Mark>(*root_), Extension::GetChildren<Mark>(*root_));
  auto odd = [](Mark* m) { return m->value % 2 == 1; };
  EXPECT_EQ(OwnerNames(Extension::FindChildren<Mark>(*root_, odd)), (Strings{"d"}));
  EXPECT_EQ(Extension::FindChild<Mark>(*root_, odd)->gameObject().Name(), "d");
  // The index counts marks, not siblings. With b skipped the list is a, c, d, e, so d is at 2
  // although it is the fourth child.
  EXPECT_EQ(Extension::FindIndex<Mark>(*root_, odd), 2);
  // No match gives -1 for an index and null for a child.
  EXPECT_EQ(Extension::FindIndex<Mark>(*root_, [](Mark*) { return false; }), -1);
  EXPECT_EQ(Extension::FindChild<Mark>(*root_, [](Mark*) { return false; }), nullptr);
}

TEST_F(ToolsTest, ChildrenForEachPassesIndicesAndTheList) {
  Strings seen;
  Extension::ChildrenForEach<GameObject>(*root_,
                                         [&](GameObject* o, int i) { seen.push_back(o->Name() + std::to_string(i)); });
  EXPECT_EQ(seen, (Strings{"a0", "b1", "c2", "d3", "e4"}));
  size_t sizes = 0;
  // The callback may take the item alone, the item with its index, or both with the full list.
  // Four marks each see a list of four, so the sum is 4 × 4 = 16.
  Extension::ChildrenForEach<Mark>(*root_, [&](Mark*, int, const std::vector<Mark*>& all) { sizes += all.size(); });
  EXPECT_EQ(sizes, 16u);
  int count = 0;
  Extension::ChildrenForEach<Mark>(*root_, [&](Mark*) { ++count; });
  EXPECT_EQ(count, 4);
}

TEST_F(ToolsTest, PickChildrenTakesAtMostCountOfTheAccepted) {
  auto low = [](Mark* m) { return m->value < 4; };  // a, c, d
  EXPECT_EQ(OwnerNames(Extension::PickChildren<Mark>(*root_, 5, false, low)), (Strings{"a", "c", "d"}));
  EXPECT_EQ(OwnerNames(Extension::PickChildren<Mark>(*root_, 2, false, low)), (Strings{"a", "c"}));
  // Random picks come in no fixed order, so the names are sorted before comparing. Asking for 5
  // when three are accepted must return those three once each.
  Strings random = OwnerNames(Extension::PickChildren<Mark>(*root_, 5, true, low));
  std::sort(random.begin(), random.end());
  EXPECT_EQ(random, (Strings{"a", "c", "d"}));
  EXPECT_TRUE(Extension::PickChildren<Mark>(*root_, 0, true).empty());
}

TEST_F(ToolsTest, NamedLookupsSearchDepthFirstIncludingHiddenObjects) {
  GameObject* c = root_->FindChild("c");
  GameObject* deep = host_.engine().CreateObject("deep", c);
  // Hiding c makes deep inactive through its parent, so the lookups below succeed only if they
  // walk into hidden branches.
  c->SetActive(false);
  EXPECT_EQ(Extension::GetChildByName(root_, "deep"), deep);
  EXPECT_EQ(Extension::GetChildByName(root_, "root"), nullptr);  // the parent itself is excluded
  EXPECT_EQ(Extension::GetChildByName(nullptr, "deep"), nullptr);
  EXPECT_EQ(Extension::GetChildByName(root_, ""), nullptr);
  EXPECT_EQ(Tools::FindObject(root_, "root"), root_);  // here the parent comes first
  EXPECT_EQ(Tools::FindObject(root_, "deep"), deep);
  EXPECT_EQ(Tools::FindObject(root_, "nobody"), nullptr);
}

TEST_F(ToolsTest, RemoveAllChildrenDetachesEveryDescendantAtOnce) {
  GameObject* nested = host_.engine().CreateObject("nested", root_->FindChild("a"));
  root_->FindChild("e")->SetActive(false);
  // Taken before the removal because nested is destroyed during the next frame and its pointer
  // must not be used after that.
  const auto nested_handle = nested->SelfHandle();
  Extension::RemoveAllChildren(*root_, true);
  EXPECT_EQ(root_->ChildCount(), 0u);
  // The grandchild is cut loose from a as well, so detaching works through the whole subtree and
  // not just the direct children. Destruction itself follows with the frame.
  EXPECT_EQ(nested->Parent(), nullptr);
  host_.RunFrames(1);
  EXPECT_FALSE(nested_handle);
  EXPECT_FALSE(root_->IsDestroyed());
}

TEST_F(ToolsTest, ToolsRemoveAllChildrenWaitsForTheEndOfTheFrame) {
  Tools::RemoveAllChildren(*root_);
  // The children are still attached here, unlike with the Extension variant, so code that refills
  // the parent in the same frame would see old and new children together.
  EXPECT_EQ(root_->ChildCount(), 5u);
  host_.RunFrames(1);
  EXPECT_EQ(root_->ChildCount(), 0u);
}

TEST_F(ToolsTest, RemoveAllChildrenImmediateEmptiesTheParentNow) {
  Tools::RemoveAllChildrenImmediate(*root_);
  // No frame is run before the check, which is the difference from the variant above.
  EXPECT_EQ(root_->ChildCount(), 0u);
}

TEST_F(ToolsTest, CopyComponentCopiesTheDescribedFields) {
  // The original sits on the stack without a game object, so the copy can depend on nothing but
  // the described fields.
  Mark original;
  original.value = 7;
  original.label = "seven";
  Mark* copy = Tools::CopyComponent(original, *host_.engine().CreateObject("copy"));
  EXPECT_EQ(copy->value, 7);
  EXPECT_EQ(copy->label, "seven");
  EXPECT_EQ(copy->gameObject().Name(), "copy");
}

TEST_F(ToolsTest, FrameDelaysCountFrames) {
  Host* host = MakeHost();
  Strings calls;
  // StartRoutine runs a routine up to its first wait before it returns. A delay of 0 has no wait,
  // so the action has already run on the next line.
  host->StartRoutine(Tools::DelayMultiFrame([&] { calls.push_back("zero"); }, 0));
  EXPECT_EQ(calls, Strings{"zero"});  // in its first step
  host->StartRoutine(Tools::DelayMultiFrame([&] { calls.push_back("one"); }, 1));
  host->StartRoutine(Tools::DelayOneFrame([&] { calls.push_back("next"); }));
  host->StartRoutine(Tools::DelayMultiFrame([&] { calls.push_back("three"); }, 3));
  EXPECT_EQ(calls.size(), 1u);
  host_.RunFrames(1);
  // A delay of one frame and DelayOneFrame fall due together and run in the order they were
  // started. The three-frame delay needs the two further frames below.
  EXPECT_EQ(calls, (Strings{"zero", "one", "next"}));
  host_.RunFrames(2);
  EXPECT_EQ(calls.back(), "three");
}

TEST_F(ToolsTest, DelayActionWaitsGameTime) {
  Host* host = MakeHost();
  int called = 0;
  host->StartRoutine(Tools::DelayAction([&] { ++called; }, 0.5));
  // 31 frames are about 0.484 s, short of 0.5. Two more make 33 frames, about 0.516 s.
  host_.RunFrames(31);  // 31/64 s
  EXPECT_EQ(called, 0);
  host_.RunFrames(2);
  EXPECT_EQ(called, 1);
}

TEST_F(ToolsTest, DelayedTriggerRestartsOnlyWhenArmedUnlessForced) {
  Host* host = MakeHost();
  Strings events;
  // The callback refers to the trigger being constructed. That works because it runs from a later
  // frame, when construction is complete.
  Tools::DelayedTrigger trigger(*host,
                                [&] { events.push_back(trigger.IsPending() ? "fired while pending" : "fired idle"); });
  EXPECT_FALSE(trigger.ReDelay(2, false));  // idle: nothing
  EXPECT_FALSE(trigger.IsPending());
  // ReDelay reports whether the trigger was already armed, not whether it is armed now: this
  // forced call arms it and still returns false.
  EXPECT_FALSE(trigger.ReDelay(0.25, true));  // forced
  EXPECT_TRUE(trigger.IsPending());
  host_.RunFrames(8);                         // 0.125 s
  // The restart discards the 8 frames already waited and begins a new 0.25 s, which is 16 frames.
  // After 12 more, 20 frames have passed since the first arming and nothing has fired; the
  // following 6 bring the count since the restart to 18.
  EXPECT_TRUE(trigger.ReDelay(0.25, false));  // armed: restarts
  host_.RunFrames(12);
  EXPECT_TRUE(events.empty());
  host_.RunFrames(6);
  // The trigger is already idle when its action runs, so an action that checks IsPending() sees
  // false. Cancel() then finds nothing to stop.
  EXPECT_EQ(events, Strings{"fired idle"});
  EXPECT_FALSE(trigger.Cancel());
}

TEST_F(ToolsTest, DelayedTriggerArmedAtConstructionAndReset) {
  Host* host = MakeHost();
  int first = 0, second = 0;
  Tools::DelayedTrigger trigger(*host, 0.1, [&] { ++first; });
  EXPECT_TRUE(trigger.IsPending());
  EXPECT_TRUE(trigger.Cancel());
  // 20 frames are about 0.31 s, well past the 0.1 s delay, so a cancelled action that still ran
  // would be noticed.
  host_.RunFrames(20);
  EXPECT_EQ(first, 0);
  // Reset replaces host, action and delay together. The flag decides whether the trigger is armed
  // at once: true here, so second reaches 1 in one frame; false below, so it stays at 1.
  trigger.Reset(
      *MakeHost(), [&] { ++second; }, true, -1);  // negative: no delay beyond one frame
  host_.RunFrames(1);
  EXPECT_EQ(second, 1);
  trigger.Reset(
      *host, [&] { ++second; }, false, 0);
  host_.RunFrames(5);
  EXPECT_EQ(second, 1);
}

TEST_F(ToolsTest, ShakesReturnToTheCapturedValues) {
  GameObject* card = root_->FindChild("a");
  card->SetLocalEulerAngles({0, 0, 30});
  card->SetLocalScale({2, 2, 1});
  // Swings by 10 degrees around the captured angle, two cycles in 0.5 s. Four frames are 1/16 s,
  // an eighth of the run and so a quarter cycle, giving 30 + 10 = 40. Linear easing is set because
  // another curve would shift that point.
  Tools::DOShakeRotZ(*card, 0.5, 10, 2).SetEase(platform::Ease::Linear);
  host_.RunFrames(4);  // t = 1/8 of 2 cycles: sin(π/2)
  EXPECT_NEAR(card->LocalEulerAngles().z, 40, 1e-3);
  host_.RunFrames(40);
  EXPECT_NEAR(card->LocalEulerAngles().z, 30, 1e-3);
  // Half the scale is added at the peak and the wave starts a quarter cycle in, where the sine is
  // 1. A scale of 2 therefore begins and ends near 2 × 1.5 = 3, and z goes from 1 to 1.5. With a
  // start phase other than zero the final scale is not the captured one.
  Tools::DOShakeScale(*card, 0.5, 0.5f, 0.25f, 1).SetEase(platform::Ease::Linear);
  host_.RunFrames(1);
  EXPECT_NEAR(card->LocalScale().x, 3, 0.1);  // sin at the start quarter: 1.5 times
  host_.RunFrames(40);
  EXPECT_NEAR(card->LocalScale().x, 3, 1e-3);  // a whole cycle later: the same phase
  EXPECT_NEAR(card->LocalScale().z, 1.5, 1e-3);
}

TEST_F(ToolsTest, DOPlayAudioPlaysAnOverlayThenWaitsForTheVoice) {
  auto* source = host_.engine().CreateObject("speaker")->AddComponent<platform::AudioSource>();
  // The source has a clip of its own so that the check on Clip() can show the voice is played over
  // it without replacing it.
  auto own = platform::AudioClip::Silent("own", 3);
  source->SetClip(own);
  auto voice = platform::AudioClip::Silent("voice", 0.5);
  bool after = false;
  platform::Sequence outer = platform::Tweens::Sequence();
  outer.Append(Tools::DOPlayAudio(*source, voice, 1)).AppendCallback([&] { after = true; });
  host_.RunFrames(2);
  EXPECT_TRUE(source->IsPlaying());  // the one-shot
  EXPECT_EQ(source->Clip(), own);
  EXPECT_FALSE(after);
  // The voice lasts 0.5 s, or 32 frames. Two have passed already, so the callback appended after
  // it has run by now.
  host_.RunFrames(32);
  EXPECT_TRUE(after);
  EXPECT_DOUBLE_EQ(Tools::DOPlayAudio(*source, voice, 2).Duration(), 1.0);
}

TEST(Collections, RandomSubsetHonoursTheValidCounts) {
  const std::vector<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::function<bool(const int&)> even = [](const int& v) { return v % 2 == 0; };
  struct Row {
    int subset, min_valid, max_valid;
    size_t size;
    int valid_low, valid_high;
  };
  // Columns are subset size, least and most valid elements, then the expected size and range of
  // valid ones. Five of the ten numbers are even. In the third row the maximum lies below the
  // minimum and the minimum of 5 holds; in the last, 20 is more than the list has, so all ten come
  // back with all five even ones.
  for (const Row& row :
       std::vector<Row>{{4, 2, 2, 4, 2, 2}, {4, 1, 3, 4, 1, 3}, {6, 5, 0, 6, 5, 5}, {20, 0, 9, 10, 5, 5}}) {
    // The choice is random, so each row is repeated to cover more than one draw.
    for (int run = 0; run < 20; ++run) {
      const std::vector<int> taken =
          Tools::RandomSubsetWithValidElements(all, even, row.subset, row.min_valid, row.max_valid);
      EXPECT_EQ(taken.size(), row.size);
      const int valid = static_cast<int>(std::count_if(taken.begin(), taken.end(), even));
      EXPECT_GE(valid, row.valid_low);
      EXPECT_LE(valid, row.valid_high);
      // The input has no duplicates, so a set of equal size proves that no element was taken
      // twice.
      EXPECT_EQ(std::set<int>(taken.begin(), taken.end()).size(), taken.size());
    }
  }
}

// Entry i of the result is the column given to row i. In the first table, taking columns 1 and 0
// costs 1 + 1 = 2 instead of 5 + 5 = 10. In the three-row table the result {2, 0, 1} costs 3,
// while the diagonal would cost 27.
TEST(Collections, MatchCostsExchangesWhileThatLowersTheSum) {
  EXPECT_EQ(Tools::matchCosts({{5, 1}, {1, 5}}), (std::vector<int>{1, 0}));
  EXPECT_EQ(Tools::matchCosts({{1, 5}, {5, 1}}), (std::vector<int>{0, 1}));
  EXPECT_EQ(Tools::matchCosts({{9, 9, 1}, {1, 9, 9}, {9, 1, 9}}), (std::vector<int>{2, 0, 1}));
  const std::vector<Vec2> s1{{0, 0}, {10, 0}}, s2{{10, 1}, {0, 1}};
  auto distance = [](Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); };
  // Each point pairs with the one directly above it at distance 1, which means crossing the
  // indices; equal indices would be about 10 apart.
  EXPECT_EQ(Tools::matchPointSets(s1, s2, distance), (std::vector<int>{1, 0}));
}

TEST(Collections, MatchingRefusesTablesThatAreNotSquare) {
  auto log = std::make_shared<platform::CapturingLogSink>();
  // Sends log output to the capturing sink for the rest of this test, since there is no engine
  // whose log could be read.
  platform::ScopedLogSink scoped(log);
  struct Case {
    std::vector<std::vector<double>> costs;
    std::string logged;
  };
  // The message names the first row whose length differs from the number of rows. In the second
  // table row 0 has two columns and passes, so row 1 is reported.
  for (const Case& c : std::vector<Case>{{{{1, 2, 3}, {4, 5, 6}}, "row 0 of 2 has 3 columns"},
                                         {{{1, 2}, {3}}, "row 1 of 2 has 1 columns"},
                                         {{{1}, {2}, {3}}, "row 0 of 3 has 1 columns"}}) {
    log->Clear();
    EXPECT_TRUE(Tools::matchCosts(c.costs).empty());
    EXPECT_TRUE(log->Contains(c.logged)) << c.logged;
  }
  auto distance = [](Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); };
  struct Sets {
    std::vector<Vec2> s1, s2;
    std::string logged;
  };
  for (const Sets& c : std::vector<Sets>{{{{0, 0}, {1, 0}, {2, 0}}, {{0, 1}}, "(3 and 1)"},
                                         {{{0, 0}}, {{0, 1}, {1, 1}}, "(1 and 2)"},
                                         {{}, {{0, 1}}, "(0 and 1)"}}) {
    log->Clear();
    EXPECT_TRUE(Tools::matchPointSets(c.s1, c.s2, distance).empty());
    EXPECT_TRUE(log->Contains(c.logged)) << c.logged;
  }
  // An empty table also gives an empty result, so the return value alone does not tell a refusal
  // from having nothing to match.
  EXPECT_TRUE(Tools::matchCosts({}).empty());
}

// No points give one empty group, not an empty list, and two points stay apart even when close.
// With more points, near neighbours are joined first, and input order does not keep interleaved
// groups from being separated.
TEST(Collections, ClusterLinksTheClosestPairsFirst) {
  using Groups = std::vector<std::vector<Vec2>>;
  EXPECT_EQ(Tools::Cluster({}), Groups{{}});
  EXPECT_EQ(Tools::Cluster({{1, 1}}), (Groups{{{1, 1}}}));
  EXPECT_EQ(Tools::Cluster({{0, 0}, {1, 0}}), (Groups{{{0, 0}}, {{1, 0}}}));
  // two tight groups far apart, interleaved in the input
  EXPECT_EQ(Tools::Cluster({{0, 0}, {100, 0}, {1, 0}, {101, 0}, {2, 0}}),
            (Groups{{{0, 0}, {1, 0}, {2, 0}}, {{100, 0}, {101, 0}}}));
  // evenly spaced points keep merging into one group
  EXPECT_EQ(Tools::Cluster({{0, 0}, {1, 0}, {2, 0}, {3, 0}}).size(), 1u);
}

TEST(Collections, TakeLastAndNodes) {
  const std::vector<int> v{1, 2, 3};
  // Keeps the original order. A count above the size returns the whole list, and zero or a
  // negative count returns nothing.
  EXPECT_EQ(SequenceExtensions::TakeLast(v, 2), (std::vector<int>{2, 3}));
  EXPECT_EQ(SequenceExtensions::TakeLast(v, 5), v);
  EXPECT_TRUE(SequenceExtensions::TakeLast(v, 0).empty());
  EXPECT_TRUE(SequenceExtensions::TakeLast(v, -1).empty());
  std::list<std::string> list{"x", "y"};
  Strings walked;
  // The leading :: is needed because the using declaration above makes plain Extension mean the
  // class. Nodes yields positions that have to be dereferenced to reach the value.
  for (auto node : ::Extension::Nodes(list)) walked.push_back(*node);
  EXPECT_EQ(walked, (Strings{"x", "y"}));
}

TEST_F(ToolsTest, CustomLayoutServesItsDirectChildren) {
  auto* layout = root_->AddComponent<CorvixEngine::CustomLayout>();
  // The count limits the children that carry the component, so b is passed over and c is the
  // second. Asking for 9 gives the four there are.
  EXPECT_EQ(OwnerNames(layout->GetActor<Mark>(2)), (Strings{"a", "c"}));
  EXPECT_EQ(layout->GetActor<Mark>(9).size(), 4u);
  EXPECT_EQ(layout->FindChildren<Mark>(), layout->GetChildren<Mark>());
  EXPECT_EQ(layout->FindChild<Mark>(CorvixEngine::CustomLayout::NoFilter<Mark>)->gameObject().Name(), "a");
  EXPECT_EQ(layout->GetRandomActor<Mark>(3).size(), 3u);
  layout->HideAllActor();
  // Checks every child, including b, so hiding does not depend on a Mark.
  for (GameObject* child : root_->Children()) EXPECT_FALSE(child->ActiveSelf());
}

}  // namespace
