/*
 * Exercises four widgets of the selection screen: the scroll that brings a card to the middle, the
 * random loading picture, the two-page introduction and the voice queue. The scroll's arithmetic
 * is first checked through its static functions, then the same numbers are followed on a real
 * strip of cards. The fixture structs extend ShellFixture and build their objects in the
 * constructor, so a test only changes state, runs frames through h where time matters, and reads
 * positions, targets, tasks or log lines.
 */
#include "shell/selection_widgets.h"

#include <gtest/gtest.h>

#include <map>

#include "navigation/row_major_navi.h"
#include "platform/core/random.h"
#include "platform/task/task.h"
#include "tests/shell/shell_fixture.h"

namespace shell_test {
namespace {

using platform::RectTransform;
using platform::Vec2;

TEST(ScrollToSelection, TargetCentresTheCardWithinTheStripsEnds) {
  struct Case {
    const char* what;
    float child_x, viewport, strip, expected;
  };
  // The offset is the card's centre less half the viewport, held between 0 and strip minus
  // viewport. A card at 200 gives 200 - 500 = -300, so 0; one at 1500 gives 1000; one at 2900
  // gives 2400, held to 3000 - 1000 = 2000. A strip shorter than its viewport has no room to
  // scroll and stays at 0.
  const Case cases[] = {
      {"strip narrower than its viewport", 300, 1000, 600, 0},
      {"a card near the left end", 200, 1000, 3000, 0},
      {"a card in the middle", 1500, 1000, 3000, 1000},
      {"the last card: right end at the viewport's right edge", 2900, 1000, 3000, 2000},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(ScrollToSelection::TargetOffset(c.child_x, c.viewport, c.strip), c.expected) << c.what;
}

TEST(ScrollToSelection, AQuarterOfWhatIsLeftButNeverBelowTheMinimumSpeed) {
  const double dt = 1.0 / 60.0;
  // The speed of 20 units a second over one frame of 1/60 second, about 0.333 units.
  const float minimum = 20.0f / 60.0f;
  bool arrived = false;
  // The first step covers a quarter of 100, the next a quarter of the remaining 75, which is
  // 18.75. Each result is fed back in as the new position.
  float x = ScrollToSelection::Step(0, -100, 20, dt, arrived);
  EXPECT_FLOAT_EQ(x, -25);
  x = ScrollToSelection::Step(x, -100, 20, dt, arrived);
  EXPECT_FLOAT_EQ(x, -43.75f);
  EXPECT_FALSE(arrived);
  // Close to the goal a quarter is less than the minimum step.
  x = ScrollToSelection::Step(-99, -100, 20, dt, arrived);
  // One unit is left, so a quarter would be 0.25; the minimum of about 0.333 wins and the strip
  // lands near -99.333.
  EXPECT_FLOAT_EQ(x, -99 - minimum);
  EXPECT_FALSE(arrived);
  x = ScrollToSelection::Step(-100 + minimum * 0.5f, -100, 20, dt, arrived);
  EXPECT_FLOAT_EQ(x, -100);
  EXPECT_TRUE(arrived) << "snaps once less than one minimum step is left";
  // Here 200 units are left in the positive direction, and a quarter of them is 50.
  x = ScrollToSelection::Step(-300, -100, 20, dt, arrived);
  EXPECT_FLOAT_EQ(x, -250) << "and moves the other way too";
}

// A scroll view of 1000 units with a strip of ten cards 300 apart.
struct Strip : ShellFixture {
  Strip() {
    platform::Engine::ConstructionBatch batch(h.engine());
    GameObject* view = h.engine().CreateObject("scroll", canvas_object);
    view->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {1000, 300});
    GameObject* viewport = h.engine().CreateObject("Viewport", view);
    auto* viewport_rect = viewport->AddComponent<RectTransform>();
    viewport_rect->pivot = {0, 0.5f};  // local x 0 at the viewport's left edge, as scroll views lay out
    viewport_rect->Stretch();
    GameObject* content = h.engine().CreateObject("Content", viewport);
    strip = content->AddComponent<RectTransform>();
    strip->pivot = {0, 0.5f};
    // With anchor and pivot both at the left edge, x is 0 when unscrolled and goes negative as the
    // strip slides left.
    strip->Place({0, 0.5f}, {0, 0}, {3000, 300});
    for (int i = 0; i < 10; ++i) {
      GameObject* card = h.engine().CreateObject("M" + std::to_string(i + 1), content);
      // Card centres lie at 150, 450 and so on up to 2850 for index 9. The expected positions in
      // the tests below follow from these numbers.
      card->AddComponent<RectTransform>()->Place({0, 0.5f}, {150.0f + 300.0f * i, 0}, {280, 280});
    }
    scroll = view->AddComponent<ScrollToSelection>();
  }
  // The strip's local x is the negative of the offset that TargetOffset gives.
  float X() const { return strip->gameObject().LocalPosition().x; }
  RectTransform* strip;
  ScrollToSelection* scroll;
};

TEST(ScrollToSelection, SlidesTheFocusedCardToTheMiddleAndStops) {
  Strip s;
  s.h.RunFrames(1);
  // Index 9 is centred at 2850, so centring asks for 2350, and the strip's end limits it to 2000.
  s.scroll->ScrollTo(9);
  ASSERT_TRUE(s.h.RunUntil([&] { return !s.scroll->moving; }, 400));
  EXPECT_FLOAT_EQ(s.X(), -2000) << "the last card: the strip's right end at the viewport's edge";
  // Index 5 is centred at 150 + 5 * 300 = 1650, less 500 is 1150. From -2000 that leaves 850, so
  // the first frame moves 212.5 to -1787.5.
  s.scroll->ScrollTo(5);
  s.h.RunFrames(1);
  EXPECT_FLOAT_EQ(s.X(), -2000 + 0.25f * (2000 - 1150)) << "a quarter of the way in the first frame";
  ASSERT_TRUE(s.h.RunUntil([&] { return !s.scroll->moving; }, 400));
  EXPECT_FLOAT_EQ(s.X(), -1150);
}

TEST(ScrollToSelection, WaitsWhileThePointerMovesOrTheIndexNamesNoCard) {
  Strip s;
  s.h.RunFrames(1);
  ASSERT_FLOAT_EQ(s.X(), 0);
  // Ten cards have the indices 0 to 9, so 10 is the first one that names none. The request stays
  // pending and is not dropped.
  s.scroll->ScrollTo(10);
  s.h.RunFrames(5);
  EXPECT_FLOAT_EQ(s.X(), 0);
  EXPECT_TRUE(s.scroll->moving) << "keeps waiting";

  // The index is valid now, so the moving pointer is what holds the strip back.
  s.scroll->ScrollTo(9);
  s.MovePointer({100, 100});
  s.MovePointer({400, 300});
  ASSERT_FALSE(s.hub->IsMouseIdle());
  const float before = s.X();
  s.h.RunFrames(5);
  EXPECT_FLOAT_EQ(s.X(), before) << "no move while a real pointer moves";
  EXPECT_TRUE(s.scroll->moving);
}

TEST(RandomLoading, ShowsExactlyOneChildChosenUniformly) {
  ShellFixture f;
  GameObject* pictures = f.h.engine().CreateObject("loading_gushi");
  // Switched off before the component is added, so each SetActive(true) in the loop is a real
  // activation. The pick happens within that call, since the children are read without running a
  // frame.
  pictures->SetActive(false);
  for (int i = 0; i < 3; ++i) f.h.engine().CreateObject("story" + std::to_string(i), pictures);
  pictures->AddComponent<RootScene::RandomLoading>();
  // A fixed seed makes the counts the same in every run.
  platform::Random::Global().Seed(7);
  std::map<std::string, int> shown;
  for (int round = 0; round < 300; ++round) {
    pictures->SetActive(true);
    int active = 0;
    for (GameObject* child : pictures->Children())
      if (child->ActiveSelf()) {
        ++active;
        ++shown[child->Name()];
      }
    ASSERT_EQ(active, 1);
    pictures->SetActive(false);
  }
  ASSERT_EQ(shown.size(), 3u);
  // 300 rounds over three children average 100 each; a bound of 60 leaves room for chance but
  // catches a lopsided choice.
  for (const auto& [name, count] : shown) EXPECT_GT(count, 60) << name;
}

struct IntroPanel : ShellFixture {
  IntroPanel() {
    platform::Engine::ConstructionBatch batch(h.engine());
    panel = h.engine().CreateObject("课程介绍", canvas_object);
    navi = panel->AddComponent<QEVUtils_1_0::RowMajorNavi>();
    p1 = h.engine().CreateObject("p1", panel);
    p2 = h.engine().CreateObject("p2", panel);
    next = Button("next", p1, {900, 100});
    // Both buttons of the second page share one height, so row-major order goes by x: front at 300
    // comes before extra at 900.
    front = Button("front", p2, {300, 100});
    extra = Button("extra", p2, {900, 100});
    intro = panel->AddComponent<RootScene::Introduce>();
    intro->p1 = p1->SelfHandle();
    intro->p2 = p2->SelfHandle();
    intro->nextPageBtn = next->HandleAs<platform::Button>();
    intro->frontPageBtn = front->HandleAs<platform::Button>();
  }
  platform::Button* Button(const std::string& name, GameObject* page, Vec2 at) {
    GameObject* o = h.engine().CreateObject(name, page);
    o->SetPosition({at.x, at.y, 0});
    return o->AddComponent<platform::Button>();
  }
  std::vector<std::string> Targets() const {
    std::vector<std::string> out;
    for (const auto& t : navi->_targets) out.push_back(t->Name());
    return out;
  }
  GameObject *panel, *p1, *p2;
  QEVUtils_1_0::RowMajorNavi* navi;
  platform::Button *next, *front, *extra;
  RootScene::Introduce* intro;
};

TEST(Introduce, PagesTurnWithTheirButtonsAndAlwaysReopenOnTheFirst) {
  IntroPanel f;
  f.hub->AttachNavi(f.navi);
  f.h.RunFrames(1);
  EXPECT_TRUE(f.p1->ActiveSelf());
  EXPECT_FALSE(f.p2->ActiveSelf());
  EXPECT_EQ(f.Targets(), std::vector<std::string>{"next"});

  // The page turns inside Press itself: pages, targets and focus are checked with no frame run in
  // between.
  f.next->Press();
  EXPECT_FALSE(f.p1->ActiveSelf());
  EXPECT_TRUE(f.p2->ActiveSelf());
  EXPECT_EQ(f.Targets(), (std::vector<std::string>{"front", "extra"}));
  EXPECT_EQ(f.hub->GetPos(), (Vec2{300, 100})) << "focus on the first target";

  // The panel is closed while on its second page, so reopening has to bring back the first page
  // and rebuild the targets.
  f.panel->SetActive(false);
  f.panel->SetActive(true);
  EXPECT_TRUE(f.p1->ActiveSelf());
  EXPECT_EQ(f.Targets(), std::vector<std::string>{"next"});
}

TEST(Introduce, APageWithoutAnActiveButtonIsLoggedOnceAndFocusesNothing) {
  IntroPanel f;
  f.front->gameObject().SetActive(false);
  f.extra->gameObject().SetActive(false);
  f.hub->AttachNavi(f.navi);
  f.h.RunFrames(1);
  f.next->Press();
  f.front->Press();
  f.next->Press();
  EXPECT_TRUE(f.navi->_targets.empty());
  // Each matching line adds one, as the comparison yields 0 or 1. The total must stay at one
  // although next was pressed twice.
  int reports = 0;
  for (const std::string& line : f.h.log().Lines(platform::LogLevel::Warning))
    reports += line.find("no active button") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

// A source whose plays the test follows, and the queue's order as clip names.
struct Queue : ShellFixture {
  Queue() {
    source = h.engine().CreateObject("voice")->AddComponent<platform::AudioSource>();
    queue = source->gameObject().AddComponent<RootScene::SoundQueueAsync>();
    queue->audioSource = source->HandleAs<platform::AudioSource>();
  }
  static std::vector<std::string> Names(const RootScene::SoundQueueAsync::Clips& clips) {
    std::vector<std::string> out;
    // An empty slot shows as "-", so a gap left in the queue is visible in the comparison.
    for (const auto& c : clips) out.push_back(c ? c->Name() : "-");
    return out;
  }
  platform::AudioSource* source;
  RootScene::SoundQueueAsync* queue;
};

TEST(SoundQueueAsync, EmptySlotsTakeTheCallersVoicesInOrder) {
  using Clips = RootScene::SoundQueueAsync::Clips;
  const auto a = ShellFixture::Clip("a"), b = ShellFixture::Clip("b"), x = ShellFixture::Clip("x"),
             y = ShellFixture::Clip("y");
  struct Case {
    const char* what;
    // No value means that no slots were set up at all, which BuildQueue treats differently from a
    // list with empty slots: only then are the caller's null voices expected to drop out.
    std::optional<Clips> slots;
    Clips insert;
    std::vector<std::string> expected;
  };
  // In the first case x takes the first gap and the second gap stays null. In the third x fills
  // the only slot and y is appended behind it.
  const Case cases[] = {
      {"slots filled, one left empty", Clips{a, nullptr, b, nullptr}, {x}, {"a", "x", "b", "-"}},
      {"no slots: the caller's voices without gaps", std::nullopt, {x, nullptr, y}, {"x", "y"}},
      {"more voices than slots", Clips{nullptr}, {x, y}, {"x", "y"}},
      {"nothing given", Clips{a}, {}, {"a"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Queue::Names(RootScene::SoundQueueAsync::BuildQueue(c.slots, c.insert)), c.expected) << c.what;
}

TEST(SoundQueueAsync, PlaysEachVoiceToItsEndThenCompletes) {
  Queue q;
  q.queue->audioClips = RootScene::SoundQueueAsync::Clips{ShellFixture::Clip("a", 0.25), nullptr};
  platform::Task<void> task = q.queue->WaitPlay({ShellFixture::Clip("x", 0.5)});
  ASSERT_TRUE(q.h.RunUntil([&] { return task.IsDone(); }, 200));
  EXPECT_EQ(q.Plays(), (std::vector<std::string>{"play a on voice", "play x on voice"}));
  // The clips last 0.75 seconds together, and 0.75 * 64 = 48 frames is the least that lets one
  // finish before the other starts.
  EXPECT_GE(q.h.Frame(), static_cast<int64_t>((0.25 + 0.5) * 64));
  EXPECT_TRUE(q.h.log().Contains("SoundQueueAsync: x"));
}

TEST(SoundQueueAsync, AMissingSourceFailsTheTask) {
  Queue q;
  q.queue->audioSource = nullptr;
  platform::Task<void> task = q.queue->WaitPlay({ShellFixture::Clip("x")});
  // The failure needs no frame: the task is done on return and holds the exception until GetResult
  // throws it.
  ASSERT_TRUE(task.IsDone());
  EXPECT_THROW(task.GetResult(), std::runtime_error);
}

}  // namespace
}  // namespace shell_test
