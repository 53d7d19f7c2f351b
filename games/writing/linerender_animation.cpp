/*
 * Builds the strokes of one key as scene objects and then grows them step by step. SetLine copies
 * the table's points, trims and scales them and makes a drawer per stroke; PlayAnimationStep picks
 * the strokes of the next step, and StartStep hands them to a StepStrokes routine, which raises
 * each drawer's percent through GrowStroke. Refresh, run in the late update, turns percent into
 * line points. The lock, the counters and the letter carry the state from one step to the next, so
 * SetLine has to come before a step can play.
 */
#include "games/writing/linerender_animation.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "foundation/corvix/tools.h"
#include "platform/core/log.h"
#include "platform/routine/routine.h"
#include "platform/scene/engine.h"
#include "platform/scene/object_copy.h"

namespace PY_Jiayouzhan {
namespace {

using platform::GameObject;

constexpr float kTableScale = 1.0f / 30;
constexpr float kLineWidth = 0.3f;
constexpr double kStrokeDelay = 0.4;
constexpr int kGrowSteps = 100;
constexpr double kGrowWait = 0.01;

// Grows one stroke from nothing to whole; ends at once when the stroke is gone.
platform::Routine GrowStroke(platform::Handle<DrawLineRender> drawer) {
  if (!drawer) co_return;
  co_await platform::WaitSeconds{kStrokeDelay};
  float fraction = 0;
  for (int i = 0; i < kGrowSteps; ++i) {
    // The object can be destroyed while the routine waits, so the handle is tested again after
    // every wait.
    if (!drawer) co_return;
    drawer->percent = fraction;
    fraction += 0.01f;
    co_await platform::WaitSeconds{kGrowWait};
  }
  // The loop's last value is about 0.99, so the full fraction is set here. A hundred additions of
  // 0.01f need not give exactly 1; the clamp and the rounding up in Refresh absorb the difference.
  if (drawer) drawer->percent = fraction;
}

// Strokes index to end - 1 of one step, one frame apart; then the next step (endless runs) or the end of the key.
platform::Routine StepStrokes(LinerenderAnimation* self, int index, int end, bool endless) {
  const int count = static_cast<int>(self->Drawers().size());
  // An end of 0 or less, or one at or past the number of drawers, means all the remaining strokes.
  const int length = end > 0 && end < count ? end : count;
  for (;;) {
    // The handle is a local of its own: g++ 12 destroys temporaries of a co_await expression twice.
    platform::Handle<DrawLineRender> drawer;
    // An index without a drawer leaves the handle empty, and GrowStroke then returns at once.
    if (index < count) drawer = self->Drawers()[index];
    co_await GrowStroke(drawer);
    if (index + 1 >= length) break;
    co_await platform::NextFrame{};
    ++index;
  }
  // In an endless run of "an" (2 and 2 strokes) the first routine has length 2 of 4 and starts the
  // next step; the second has length 4 and finishes the key.
  if (!endless) co_return;
  if (length != count) self->PlayAnimationStep(endless);  // stops this routine: nothing may follow
  else LinerenderAnimation::writeAutoFinish(*self);
}

// Puts a copy of the template's object at the parent's origin, or returns nullptr when there is no
// copy. The template is inactive after the first SetLine, so the copy is switched on explicitly.
GameObject* CopyUnder(const platform::LineRenderer& original, platform::GameObject& parent) {
  GameObject* copy = platform::Instantiate(original.gameObject(), &parent, platform::Placement::KeepLocal);
  if (!copy) return nullptr;
  copy->SetActive(true);
  copy->SetLocalPosition({0, 0, 0});
  return copy;
}

}  // namespace

void DrawLineRender::Refresh() {
  // Replacing points alone redraws nothing; percent has to change. NaN equals no value, so it gets
  // past this test and is drawn as 0.
  if (percent == percentTemp) return;
  percent = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 1.0f);
  percentTemp = percent;
  auto* line = GetComponent<platform::LineRenderer>();
  if (!line) return;
  const size_t total = points.size();
  // Rounds up: 81 points at 0.5 give 40.5 and show 41, and a stroke with points shows at least one
  // at any fraction above 0.
  size_t shown = static_cast<size_t>(std::ceil(static_cast<double>(total) * percent));
  if (total == 2 && percent > 0.01f) {  // a dot shows whole as soon as it shows at all
    // GrowStroke goes on writing its own small fractions over this value; those above 0.01 are
    // raised to 1 again here, so the dot stays whole.
    percent = percentTemp = 1;
    shown = total;
  }
  std::vector<platform::Vec3> positions;
  positions.reserve(shown);
  for (size_t i = 0; i < shown && i < total; ++i) positions.push_back({points[i].x, points[i].y, 0});
  line->SetPositions(std::move(positions));
}

platform::MethodTable<LinerenderAnimation> LinerenderAnimation::Methods() {
  using A = LinerenderAnimation;
  return {
      platform::MakeMethod<A>("SetLetter", &A::SetLetter),
      platform::MakeMethod<A>("SelectItem", &A::SelectItem),
      platform::MakeMethod<A>("SetLineByGo", &A::SetLineByGo),
      platform::MakeMethod<A>("PlayAnimation", &A::PlayAnimation),
      platform::MakeMethod<A>("PlayAnimationStep", &A::PlayAnimationStep),
      platform::MakeMethod<A>("AutoPlayAnimationStep", &A::AutoPlayAnimationStep),
      platform::MakeMethod<A>("StopAnimation", &A::StopAnimation),
  };
}

void LinerenderAnimation::Awake() { _instance = HandleAs<LinerenderAnimation>(); }

void LinerenderAnimation::OnEnable() { engine().GetInput().SetMultiTouchEnabled(false); }

void LinerenderAnimation::OnDestroy() {
  // A newer animator may have taken the handle over, and its entry must survive the end of an
  // older one.
  if (_instance.Get() == this) _instance.Reset();
}

void LinerenderAnimation::SetLineByGo(platform::GameObject* go) {
  if (go) SetLine(go->Name());
}

void LinerenderAnimation::SetLine(const std::string& l) {
  letter = l;
  if (container) CorvixEngine::Tools::RemoveAllChildren(*container);
  if (shadow) CorvixEngine::Tools::RemoveAllChildren(*shadow);
  drawers_.clear();

  auto found = PointData.find(l);
  if (found == PointData.end()) {
    platform::Log::Warning(fmt::format("LinerenderAnimation: no strokes for \"{}\", drawing \"a\"", l));
    found = PointData.find("a");
    // PlayAnimationStep looks the steps up by letter, so it must name the key that is really
    // drawn.
    letter = "a";
  }
  std::vector<DrawStroke> strokes;
  for (const StrokePath& path : found->second) {
    DrawStroke& points = strokes.emplace_back();
    points.reserve(path.size());
    for (const StrokePoint& p : path) points.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  }
  // Trims this call's own copies, so the shared table keeps its full strokes. The outline copies
  // get the same trimmed points as the drawn strokes.
  CutLetterPath(letter, strokes);

  for (const DrawStroke& stroke : strokes) {
    std::vector<platform::Vec2> scaled;
    scaled.reserve(stroke.size());
    for (platform::Vec2 p : stroke) scaled.push_back(p * kTableScale);
    if (lineBuilder && container) {
      if (GameObject* copy = CopyUnder(*lineBuilder, *container)) {
        auto* line = copy->GetComponent<platform::LineRenderer>();
        // Drops the points that came with the template, so they do not show before the drawer's
        // first redraw.
        line->SetPositions({});
        line->start_width = line->end_width = kLineWidth;
        auto* drawer = copy->GetComponent<DrawLineRender>();
        if (!drawer) drawer = copy->AddComponent<DrawLineRender>();
        drawer->points = scaled;
        drawers_.push_back(drawer->HandleAs<DrawLineRender>());
      }
    }
    if (lineShadow && shadow) {
      if (GameObject* copy = CopyUnder(*lineShadow, *shadow)) {
        auto* line = copy->GetComponent<platform::LineRenderer>();
        std::vector<platform::Vec3> positions;
        positions.reserve(scaled.size());
        for (platform::Vec2 p : scaled) positions.push_back({p.x, p.y, 0});
        line->SetPositions(std::move(positions));
        line->start_width = line->end_width = kLineWidth;
      }
    }
  }
  if (lineBuilder) lineBuilder->gameObject().SetActive(false);
  if (lineShadow) lineShadow->gameObject().SetActive(false);
  parriallineStepLock = false;
  // Has to follow the filling of drawers_: it stops a routine still working for the former key and
  // sets the new drawers to 0.
  StopAnimation(true);
  lineStepCount = 0;
  stepstepCount = 1;
}

void LinerenderAnimation::PlayAnimation(bool endless) {
  parriallineStepLock = false;
  PlayAnimationStep(endless);
}

// For "zh" (1 and 2 strokes) the first call starts stroke 0 with the text "0z", the second starts
// strokes 1 and 2 with "1h". That reaches the last of the 3 drawers and opens the lock, so a third
// call starts over.
void LinerenderAnimation::PlayAnimationStep(bool endless) {
  if (drawers_.empty()) {
    platform::Log::Warning(fmt::format("LinerenderAnimation: no strokes to animate for \"{}\"", letter));
    return;
  }
  const std::vector<int> letters = GetStepStep(letter);
  const bool multi = !letters.empty();
  if (parriallineStepLock && multi && stepstepCount + 1 >= static_cast<int>(letters.size()))
    parriallineStepLock = false;  // no letter left for a further step: start over
  int strokes = 1;
  std::string step_text;
  if (!parriallineStepLock) {
    parriallineStepLock = true;
    lineStepCount = 0;
    stepstepCount = 0;
    StopAnimation(true);
    if (multi) strokes = letters[0];
    step_text = multi ? "0" + letter.substr(0, 1) : "0";
  } else {
    // Stops the routine directly, since StopAnimation would also empty the strokes already drawn
    // and send writeStepStop.
    if (routine_.IsRunning()) StopRoutine(routine_);
    // The index stays in range because the test above opens the lock when no letter is left.
    if (multi) strokes = letters[++stepstepCount];
    // Completes the strokes of the earlier steps, including one whose routine was just cut short.
    for (int i = 0; i < lineStepCount && i < static_cast<int>(drawers_.size()); ++i)
      if (drawers_[i]) drawers_[i]->percent = 1;
    step_text = multi ? std::to_string(stepstepCount) + letter.substr(stepstepCount, 1)
                      : std::to_string(lineStepCount + strokes - 1);
  }
  StartStep(lineStepCount, lineStepCount + strokes, endless, step_text);
}

void LinerenderAnimation::StartStep(int index, int end, bool endless, const std::string& step_text) {
  if (end > static_cast<int>(drawers_.size()) - 1) parriallineStepLock = false;  // the last step
  routine_ = StartRoutine(StepStrokes(this, index, end, endless));
  routine_started_ = true;
  lineStepCount += end - index;
  // Sent last, when the lock, the routine and lineStepCount already describe the new step.
  writeStep(step_text);
}

// Leaves the lock and the counters alone, so a following PlayAnimationStep goes on with the run if
// one is under way.
void LinerenderAnimation::StopAnimation(bool isclear) {
  if (routine_started_) {
    if (routine_.IsRunning()) StopRoutine(routine_);
    writeStepStop();
  }
  // Comes after the stop, or the routine would overwrite the fraction of the stroke it was
  // growing.
  SetAllPercent(isclear ? 0.0f : 1.0f);
}

bool LinerenderAnimation::AllDrawnBeyond(float fraction) const {
  // all_of is true for an empty range, so the case without drawers is answered first.
  if (drawers_.empty()) return false;
  return std::all_of(drawers_.begin(), drawers_.end(),
                     [fraction](const auto& drawer) { return drawer && drawer->percent > fraction; });
}

void LinerenderAnimation::SetAllPercent(float fraction) {
  for (const auto& drawer : drawers_)
    if (drawer) drawer->percent = fraction;
}

}  // namespace PY_Jiayouzhan
