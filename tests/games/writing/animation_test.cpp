// The model animation on the headless engine's fixed frames: step texts, the end of a key, single steps, the
// stroke drawers a new key makes, and how much of its stroke a drawer shows.
#include <gtest/gtest.h>

#include <map>

#include "games/writing/linerender_animation.h"
#include "games/writing/writing_components.h"
#include "platform/anim/anim_components.h"
#include "platform/scene/engine.h"
#include "platform/testing/headless_engine.h"

namespace PY_Jiayouzhan {
namespace {

using platform::GameObject;

// An animator as the scene holds it: the two line templates, the outline parent and the stroke parent.
class AnimatorWorld {
 public:
  AnimatorWorld() {
    platform::RegisterAnimComponents();
    RegisterWritingComponents();
    platform::Engine& e = h.engine();
    // The batch lives to the end of the constructor, so it spans both adding the components and
    // filling in the animator's fields.
    platform::Engine::ConstructionBatch batch(e);
    GameObject* letter = e.CreateObject("LetterObj");
    GameObject* builder = e.CreateObject("lineBuilder", letter);
    auto* line = builder->AddComponent<platform::LineRenderer>();
    line->use_world_space = false;
    builder->AddComponent<DrawLineRender>();
    GameObject* outline = e.CreateObject("lineShadow", letter);
    auto* shadow_line = outline->AddComponent<platform::LineRenderer>();
    shadow_line->use_world_space = false;
    shadow = e.CreateObject("shadow", letter);
    container = e.CreateObject("container", letter);
    animator = letter->AddComponent<LinerenderAnimation>();
    animator->lineBuilder = line->HandleAs<platform::LineRenderer>();
    animator->lineShadow = shadow_line->HandleAs<platform::LineRenderer>();
    animator->container = container->SelfHandle();
    animator->shadow = shadow->SelfHandle();
  }
  // Separate from the constructor so that a test can set a key first and listen later. The
  // handlers capture this, so the world must stay where it was built while they are connected.
  void Listen() {
    listeners.emplace_back(LinerenderAnimation::writeStep.Connect([this](const std::string& step) {
      steps.push_back(step);
      step_frames.push_back(h.Frame());
      // What the earlier strokes show when a step begins.
      std::vector<float> before;
      // The subtraction takes lineStepCount as already including the strokes of the step that
      // begins: at "1h" of "zhi" a count of 3 less its 2 strokes leaves stroke 0 as the only
      // earlier one.
      for (int i = 0; i < animator->lineStepCount - StrokesOf(step); ++i) before.push_back(Percent(i));
      earlier.push_back(before);
    }));
    listeners.emplace_back(LinerenderAnimation::writeAutoFinish.Connect([this](LinerenderAnimation& sender) {
      // The signal belongs to the class and not to one animator, so the sender is checked.
      EXPECT_EQ(&sender, animator);
      ++finishes;
      finish_frame = h.Frame();
    }));
    listeners.emplace_back(LinerenderAnimation::writeStepStop.Connect([this] { ++stops; }));
  }
  // How many strokes a step draws. A key of several letters has a stroke count for each letter,
  // and its step text is an index followed by one letter: "1h" loses its last character and picks
  // entry 1. For a key without such a list the text is a bare number and each step is one stroke.
  int StrokesOf(const std::string& step) const {
    const std::vector<int> letters = GetStepStep(animator->letter);
    return letters.empty() ? 1 : letters[std::stoi(step.substr(0, step.size() - 1))];
  }
  float Percent(size_t stroke) const { return animator->Drawers().at(stroke)->percent; }
  // Runs frames, noting for every stroke the first frame it shows something and the first it is whole.
  void RunNoting(int frames) {
    // One frame at a time, because a longer run would hide in which frame a stroke changed. The
    // lists of first frames are kept across calls.
    for (int i = 0; i < frames; ++i) {
      h.RunFrames(1);
      for (size_t s = 0; s < animator->Drawers().size(); ++s) {
        if (Percent(s) > 0 && !first_shown.contains(s)) first_shown[s] = h.Frame();
        // 0.999 rather than 1, so that a fraction a rounding step short of the end still counts as
        // whole.
        if (Percent(s) > 0.999f && !whole.contains(s)) whole[s] = h.Frame();
      }
    }
  }

  platform::testing::HeadlessEngine h;
  LinerenderAnimation* animator = nullptr;
  // Holds one drawer object for each stroke, while shadow below holds one outline for each.
  GameObject* container = nullptr;
  GameObject* shadow = nullptr;
  std::vector<platform::ScopedConnection> listeners;
  std::vector<std::string> steps;
  std::vector<int64_t> step_frames;
  std::vector<std::vector<float>> earlier;
  // Frame numbers by stroke index. A stroke that never got that far has no entry, so the size of
  // whole tells how many strokes were completed.
  std::map<size_t, int64_t> first_shown, whole;
  int finishes = 0;
  int64_t finish_frame = 0;
  int stops = 0;
};

TEST(LinerenderAnimation, AnEndlessRunAnnouncesEachStepAndFinishesOnce) {
  struct Case {
    const char* key;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"o", {"0"}},
      {"m", {"0", "1", "2"}},
      {"zhi", {"0z", "1h", "2i"}},
      {"yuan", {"0y", "1u", "2a", "3n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    AnimatorWorld w;
    w.Listen();
    w.animator->SetLine(c.key);
    w.h.RunFrames(1);
    w.animator->PlayAnimation(true);
    // Long enough for the longest key here, and the frames left over after the end would reveal a
    // second finish.
    w.RunNoting(1500);
    EXPECT_EQ(w.steps, c.steps);
    EXPECT_EQ(w.finishes, 1);
    // Stops the case here if a stroke is missing, since whole[last] below would otherwise insert a
    // frame 0 and compare with that.
    ASSERT_EQ(w.whole.size(), w.animator->Drawers().size()) << "every stroke was drawn whole";
    for (size_t s = 0; s < w.earlier.size(); ++s)
      for (float percent : w.earlier[s]) EXPECT_EQ(percent, 1.0f) << "earlier strokes are complete at step " << s;
    const auto last = w.animator->Drawers().size() - 1;
    if (w.animator->Drawers()[last]->points.size() > 2) {  // a dot shows whole as soon as it shows
      EXPECT_EQ(w.finish_frame, w.whole[last]) << "the key ends with its last stroke";
    }
  }
}

TEST(LinerenderAnimation, StrokesOfOneStepFollowOneFrameApartAndTheNextStepBeginsAtOnce) {
  AnimatorWorld w;
  w.Listen();
  w.animator->SetLine("zhi");  // steps: z (stroke 0), h (strokes 1, 2), i (stroke 3 and the dot 4)
  w.h.RunFrames(1);
  w.animator->PlayAnimation(true);
  w.RunNoting(1500);
  ASSERT_EQ(w.steps.size(), 3u);
  ASSERT_EQ(w.whole.size(), 5u);
  // From its start a stroke takes the same time to show something; the second stroke of a step starts one frame
  // after the first is whole.
  const int64_t lead = w.first_shown[0] - w.step_frames[0];
  // Stroke 1 is the first of step h, so it is measured from the step's announcement, as stroke 0
  // is.
  EXPECT_EQ(w.first_shown[1] - w.step_frames[1], lead);
  // Stroke 2 is in the same step and has no announcement of its own, so it is measured from the
  // end of stroke 1. With a lead of 2 and stroke 1 whole in frame 300, it first shows in frame
  // 303.
  EXPECT_EQ(w.first_shown[2] - w.whole[1], lead + 1);
  EXPECT_EQ(w.first_shown[4] - w.whole[3], lead + 1);
  // A step begins in the frame the last stroke of the step before it is whole.
  EXPECT_EQ(w.step_frames[1], w.whole[0]);
  // Stroke 2 and not stroke 1, because step h is over only when both of its strokes are drawn.
  EXPECT_EQ(w.step_frames[2], w.whole[2]);
  // Growing takes 100 waits of at least a frame each.
  EXPECT_GE(w.whole[0] - w.first_shown[0], 98);
}

TEST(LinerenderAnimation, ARunThatIsNotEndlessDrawsOneStepPerCall) {
  AnimatorWorld w;
  w.Listen();
  w.animator->SetLine("m");
  w.h.RunFrames(1);
  w.animator->PlayAnimation(false);
  // Far more frames than one stroke needs, so a second step that started by itself would show in
  // the checks below.
  w.h.RunFrames(300);
  EXPECT_EQ(w.steps, (std::vector<std::string>{"0"}));
  EXPECT_GT(w.Percent(0), 0.999f);
  EXPECT_EQ(w.Percent(1), 0.0f) << "the next step waits for its call";
  for (const char* expected : {"1", "2"}) {
    w.animator->PlayAnimationStep(false);
    w.h.RunFrames(300);
    EXPECT_EQ(w.steps.back(), expected);
  }
  EXPECT_GT(w.Percent(2), 0.999f);
  EXPECT_EQ(w.finishes, 0) << "only endless runs announce their end";
  // No frame runs between this call and the checks, so announcing step 0 and emptying the later
  // strokes must both happen inside the call.
  w.animator->PlayAnimationStep(false);  // after the last step: a new run
  EXPECT_EQ(w.steps.back(), "0");
  EXPECT_EQ(w.Percent(1), 0.0f);
  EXPECT_EQ(w.Percent(2), 0.0f);
}

TEST(LinerenderAnimation, AKeyNotInTheTableDrawsA) {
  AnimatorWorld w;
  w.Listen();
  w.animator->SetLine("qq");
  // The animator keeps the key it fell back to, not the one asked for, so later lookups by letter
  // find the strokes that are really drawn.
  EXPECT_EQ(w.animator->letter, "a");
  EXPECT_EQ(w.animator->Drawers().size(), 2u);
  w.h.RunFrames(1);
  w.animator->PlayAnimation(true);
  w.h.RunFrames(800);
  EXPECT_EQ(w.steps, (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(w.finishes, 1);
}

TEST(LinerenderAnimation, ANewKeyReplacesTheDrawersAtOnceThoughTheOldOnesLeaveAtTheEndOfTheFrame) {
  AnimatorWorld w;
  w.Listen();
  w.animator->SetLine("m");
  w.h.RunFrames(1);
  ASSERT_EQ(w.container->ChildCount(), 3u);
  w.animator->SetLine("b");
  // Three strokes of m waiting to be destroyed and two new ones of b.
  EXPECT_EQ(w.container->ChildCount(), 5u) << "the strokes of m are still there in this frame";
  // The run must follow the animator's own list of drawers. Taken from the container's children,
  // the first strokes would be those of m, which are gone after this frame.
  w.animator->PlayAnimation(true);  // in the frame of SetLine
  w.h.RunFrames(800);
  // The outlines are replaced together with the strokes, so both parents end with the two of b.
  EXPECT_EQ(w.container->ChildCount(), 2u);
  EXPECT_EQ(w.shadow->ChildCount(), 2u);
  ASSERT_EQ(w.animator->Drawers().size(), 2u);
  for (const auto& drawer : w.animator->Drawers()) {
    // The handles are checked before use: one left over from m would be empty by now.
    ASSERT_TRUE(drawer);
    EXPECT_EQ(drawer->gameObject().Parent(), w.container);
    EXPECT_GT(drawer->percent, 0.999f);
  }
  EXPECT_EQ(w.steps, (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(w.finishes, 1);
}

TEST(LinerenderAnimation, TheOutlinesShowTheWholeTrimmedKeyAndTheStrokesStartEmpty) {
  AnimatorWorld w;
  w.animator->SetLine("a");
  w.h.RunFrames(1);
  ASSERT_EQ(w.shadow->ChildCount(), 2u);
  const auto& table = StrokeTable().at("a");
  auto* outline = w.shadow->GetChild(0)->GetComponent<platform::LineRenderer>();
  // Twenty points fewer than the table has, ten of them taken from the front, as the next check
  // shows: outline point 0 is table point 10.
  EXPECT_EQ(outline->PositionCount(), static_cast<int>(table[0].size()) - 20) << "a's first stroke is trimmed";
  // Table coordinates are divided by 30 to give scene units, so a table x of 60 lies at 2.
  EXPECT_NEAR(outline->GetPosition(0).x, table[0][10].x / 30, 1e-5);
  EXPECT_NEAR(outline->GetPosition(0).y, table[0][10].y / 30, 1e-5);
  EXPECT_EQ(outline->start_width, 0.3f);
  for (const auto& drawer : w.animator->Drawers())
    EXPECT_EQ(drawer->GetComponent<platform::LineRenderer>()->PositionCount(), 0);
  EXPECT_FALSE(w.animator->lineBuilder->gameObject().ActiveSelf()) << "the templates are hidden";
  w.Listen();
  w.animator->PlayAnimation(true);
  // Stopped in the frame it was started, before any of the stroke could be drawn.
  w.animator->StopAnimation(false);
  EXPECT_EQ(w.stops, 1) << "a new run stops no routine before the first; the stop stops the run's";
  w.h.RunFrames(1);
  // Stopping does not leave the stroke empty or half drawn: one frame later it has all the points
  // of its outline.
  EXPECT_EQ(w.animator->Drawers()[0]->GetComponent<platform::LineRenderer>()->PositionCount(),
            static_cast<int>(table[0].size()) - 20);
}

TEST(DrawLineRender, ShowsTheFractionOfItsStroke) {
  struct Case {
    size_t points;
    float percent;
    int shown;
    float kept;  // the fraction afterwards
  };
  // The number shown is the fraction of the points rounded up: half of 81 is 40.5 and shows 41, a
  // quarter of 10 is 2.5 and shows 3. Fractions outside 0 to 1 are clamped. A stroke of two points
  // is a dot and follows its own rule: at 0.011 it jumps to whole, while at 0.005 it still shows
  // one point and keeps its fraction.
  const Case cases[] = {
      {81, 0.0f, 0, 0.0f},    {81, 0.5f, 41, 0.5f},
      {81, 1.0f, 81, 1.0f},   {81, 1.7f, 81, 1.0f},
      {81, -0.3f, 0, 0.0f},   {2, 0.011f, 2, 1.0f},
      {2, 0.005f, 1, 0.005f}, {2, 0.0f, 0, 0.0f},
      {10, 0.25f, 3, 0.25f},  {259, 0.9999993f, 259, 0.9999993f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.points << " points at " << c.percent);
    // A new engine and drawer for each case, so no fraction seen earlier carries over.
    platform::testing::HeadlessEngine h;
    GameObject* stroke = h.engine().CreateObject("stroke");
    auto* line = stroke->AddComponent<platform::LineRenderer>();
    auto* drawer = stroke->AddComponent<DrawLineRender>();
    for (size_t i = 0; i < c.points; ++i) drawer->points.push_back({static_cast<float>(i), 0});
    drawer->percent = 0.25f;  // a fresh drawer shows nothing until its fraction changes
    h.RunFrames(1);
    // By now a quarter of the stroke has been drawn, 21 of 81 points, so the case of 0 has to take
    // points away again and not merely leave the line empty.
    drawer->percent = c.percent;
    h.RunFrames(1);
    EXPECT_EQ(line->PositionCount(), c.shown);
    // The drawer writes its correction back into percent, so 1.7 reads as 1 afterwards and -0.3 as
    // 0.
    EXPECT_EQ(drawer->percent, c.kept);
    if (c.shown > 0) {
      // Point i lies at x = i, so the x of the last position tells which point it is: with 41
      // shown it must be 40.
      EXPECT_EQ(line->GetPosition(c.shown - 1).x, static_cast<float>(c.shown - 1));
    }
  }
}

}  // namespace
}  // namespace PY_Jiayouzhan
