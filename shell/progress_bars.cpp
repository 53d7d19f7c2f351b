/*
 * Shows progress on two kinds of bar, a row of dots and a row of stars with a growing bar. The
 * dots are redrawn in full from one index, which adding a step raises by one. Each star update
 * clears the bar first and then marks, pulses and widens; reaching the last star hands over to a
 * timed sequence that sends out flying copies and then reveals the big star. Rebuilding the row
 * sets the star count and the star list together, and the later drawing relies on both.
 */
#include "shell/progress_bars.h"

#include "platform/scene/engine.h"
#include "platform/scene/object_copy.h"
#include "platform/tween/jump_tween.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect_transform.h"

namespace {

// This is the length of one half, so a full pulse takes 0.5 seconds.
constexpr double kPulse = 0.25;  // seconds up to 1.2 and back
// Used both for the jump and for the wait before ShowBigStar, so the flying copies are removed
// just as they land. Changing only one of the two uses would break that.
constexpr double kFlight = 0.5;

void SetActive(platform::GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

platform::GameObject* ChildOf(platform::GameObject* object, size_t index) {
  // The index is checked against the child count first, so a row with fewer children than expected
  // is simply skipped.
  return object && index < object->ChildCount() ? object->GetChild(index) : nullptr;
}

void Pulse(platform::GameObject& object) {
  platform::Sequence pulse = platform::Tweens::Sequence(object);
  pulse.Append(platform::DOScale(object, 1.2f, kPulse)).Append(platform::DOScale(object, 1.0f, kPulse));
}

void Size(platform::GameObject* object, platform::Vec2 size) {
  if (auto* rect = object ? object->GetComponent<platform::RectTransform>() : nullptr) rect->SetSize(size);
}

void Anchor(platform::GameObject* object, platform::Vec2 position) {
  if (auto* rect = object ? object->GetComponent<platform::RectTransform>() : nullptr)
    rect->SetAnchoredPosition(position);
}

}  // namespace

platform::MethodTable<JinDuTiao_Controller> JinDuTiao_Controller::Methods() {
  return {platform::MakeMethod<JinDuTiao_Controller>("DoShowStar", &JinDuTiao_Controller::DoShowStar),
          platform::MakeMethod<JinDuTiao_Controller>("DoAddStar", &JinDuTiao_Controller::DoAddStar),
          platform::MakeMethod<JinDuTiao_Controller>("DoClearAll", &JinDuTiao_Controller::DoClearAll)};
}

void JinDuTiao_Controller::DoShowStar(int i) {
  // With i = 2, dots 0 and 1 are filled, dot 2 is current, and dots 3 and 4 show neither mark.
  // With i = 5 all five are filled and none is current.
  index = i;
  for (int d = 0; d < kDots; ++d) {
    platform::GameObject* dot = ChildOf(jindu_dian.Get(), static_cast<size_t>(d));
    SetActive(ChildOf(dot, 0), d < i);
    SetActive(ChildOf(dot, 1), d == i);
  }
}

void JinDuTiao_Controller::DoAddStar() { DoShowStar(index + 1); }

// An index of -1 matches no dot, and the next DoAddStar then lands on dot 0.
void JinDuTiao_Controller::DoClearAll() { DoShowStar(-1); }

platform::MethodTable<JindutiaoController> JindutiaoController::Methods() {
  return {platform::MakeMethod<JindutiaoController>("DoShowStar", &JindutiaoController::DoShowStar),
          platform::MakeMethod<JindutiaoController>("DoClearAll", &JindutiaoController::DoClearAll),
          platform::MakeMethod<JindutiaoController>("DoWin", &JindutiaoController::DoWin),
          platform::MakeMethod<JindutiaoController>("DoSetStartCount", &JindutiaoController::DoSetStartCount)};
}

void JindutiaoController::SetBarWidth(float width) { Size(Bar.Get(), {width, kBarHeight}); }

void JindutiaoController::ShowAllOfParent(bool shown) {
  if (platform::GameObject* parent = AllStartParent.Get())
    for (platform::GameObject* child : parent->Children()) child->SetActive(shown);
}

void JindutiaoController::PlayOnce(const std::shared_ptr<platform::AudioClip>& clip) {
  if (platform::AudioSource* audio = m_audio.Get(); audio && clip) audio->PlayOneShot(clip);
}

void JindutiaoController::DoClearAll() {
  // A finished celebration leaves these children hidden, so they are shown again before the marks
  // are removed.
  ShowAllOfParent(true);
  for (const auto& star : StarList) SetActive(ChildOf(star.Get(), 0), false);
  SetBarWidth(0);
  SetActive(BigStar.Get(), false);
  SetActive(EndBar.Get(), false);
}

void JindutiaoController::DoShowStar(int Num) {
  DoClearAll();
  ShowAllOfParent(true);
  // With the defaults of 3 stars and 50 units, Num = 1 marks stars 0 and 1, pulses star 1 and sets
  // the width to 100. Num = 2 gives 150 and starts DoWin.
  if (Num < 0 || Num > StarCount - 1) return;
  for (size_t s = 0; s < StarList.size(); ++s) SetActive(ChildOf(StarList[s].Get(), 0), static_cast<int>(s) <= Num);
  // StarList is filled separately from StarCount and may be shorter, so the index is checked
  // against the list as well.
  if (static_cast<size_t>(Num) < StarList.size())
    if (platform::GameObject* star = StarList[Num].Get()) Pulse(*star);
  SetBarWidth(static_cast<float>(Num + 1) * StartJianju);
  if (Num + 1 == StarCount) DoWin();
  else PlayOnce(m_Audio_ShowStartClip);
}

void JindutiaoController::DoWin() {
  // DoWin can also be called by name without DoShowStar, so it brings the marks and the width to
  // their full state itself.
  for (const auto& star : StarList) SetActive(ChildOf(star.Get(), 0), true);
  SetActive(EndBar.Get(), true);
  SetBarWidth(static_cast<float>(StarCount) * StartJianju);
  auto self = HandleAs<JindutiaoController>();
  platform::Sequence win = platform::Tweens::Sequence(*this);
  // The stars take off at 0.2 seconds, the big star appears at 0.7, and its pulse ends at 1.2. The
  // callbacks hold a handle because the component may be destroyed in between.
  win.AppendInterval(0.2);
  win.AppendCallback([self] {
    if (self) self->FlyStars();
  });
  win.AppendInterval(kFlight);
  win.AppendCallback([self] {
    if (self) self->ShowBigStar();
  });
  if (platform::GameObject* big = BigStar.Get())
    win.Append(platform::DOScale(*big, 1.2f, kPulse)).Append(platform::DOScale(*big, 1.0f, kPulse));
}

void JindutiaoController::FlyStars() {
  ShowAllOfParent(false);
  PlayOnce(m_Audio_WinStarFly);
  platform::GameObject* parent = WinStartParent.Get();
  platform::GameObject* flying = WinStart.Get();
  if (!parent || !flying) return;
  for (int s = 0; s < StarCount && static_cast<size_t>(s) < StarList.size(); ++s) {
    platform::GameObject* star = StarList[s].Get();
    if (!star) continue;
    platform::GameObject* copy = platform::Instantiate(*flying, parent);
    // The copy is switched on explicitly, so the template itself can stay hidden in the scene.
    copy->SetActive(true);
    copy->SetPosition(star->Position());
  }
  if (platform::GameObject* big = BigStar.Get()) {
    const std::vector<platform::GameObject*> children = parent->Children();
    // The sign alternates, so neighbouring stars arc to opposite sides: with a power of 0.5, child
    // 0 gets -0.5 and child 1 gets 0.5.
    for (size_t k = 0; k < children.size(); ++k)
      platform::DOJump(*children[k], big->Position(), k % 2 == 1 ? StartSpeed : -StartSpeed, 1, kFlight);
  }
}

void JindutiaoController::ShowBigStar() {
  SetActive(BigStar.Get(), true);
  PlayOnce(m_Audio_ShowStartClip);
  if (platform::GameObject* parent = WinStartParent.Get())
    for (platform::GameObject* child : parent->Children()) engine().Destroy(child);
}

void JindutiaoController::DoSetStartCount(int count) {
  // Runs while the old list is still valid, so a template that is in the list loses its mark
  // before it is copied.
  DoClearAll();
  for (size_t s = 1; s < StarList.size(); ++s)
    if (platform::GameObject* star = StarList[s].Get()) engine().DestroyImmediate(star);
  StarList.clear();
  StarCount = count;
  platform::GameObject* first = StarObj.Get();
  platform::GameObject* row = first ? first->Parent() : nullptr;
  if (row) {
    // The list is taken before the loop, so removing children at once does not shift the indexes.
    // Immediate removal matters: the row is read again below and must hold only the template and
    // its new copies.
    const std::vector<platform::GameObject*> children = row->Children();
    for (size_t c = 1; c < children.size(); ++c) engine().DestroyImmediate(children[c]);
    for (int c = 1; c < count; ++c) platform::Instantiate(*first, row);
    for (platform::GameObject* star : row->Children()) StarList.push_back(star->SelfHandle());
    for (size_t j = 0; j < StarList.size(); ++j) {
      platform::Vec3 at = StarList[j]->LocalPosition();
      // With a spacing of 50, the stars stand at 50, 100 and 150, which are the widths SetBarWidth
      // receives as each one is reached.
      at.x = static_cast<float>(j + 1) * StartJianju;
      StarList[j]->SetLocalPosition(at);
    }
  }
  const float width = StartJianju * static_cast<float>(StarCount);
  platform::GameObject* bar_holder = Bar ? Bar->Parent() : nullptr;
  // For three stars at 50 units, the holder is 150 wide and placed at x = 75, half its width; the
  // holder of the end piece goes to x = 175, half a spacing beyond the bar.
  Size(bar_holder, {width, kBarHeight});
  Anchor(bar_holder, {StartJianju * 0.5f * static_cast<float>(StarCount), -20.5f});
  Anchor(EndBar ? EndBar->Parent() : nullptr, {StartJianju * 0.5f + width, -20.5f});
  ShowAllOfParent(true);
}
