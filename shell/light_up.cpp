/*
 * Turns presses into a count of lit pieces and draws that count by switching the children of two
 * parallel parents on and off. OnEnable resets picture and count and looks up the input hub and
 * the grid navigator; Update then passes key presses and clicks to AddW, which raises shou_index,
 * moves the focus, draws through ShowW and changes scene at the last piece. Add is a separate way
 * in for the scene's bindings: it draws a given count without touching shou_index and can end in
 * cb.
 */
#include "shell/light_up.h"

#include <fmt/format.h>

#include "foundation/corvix/extension.h"
#include "platform/core/log.h"
#include "platform/routine/routine.h"
#include "platform/scene/engine.h"
#include "platform/ui/graphic.h"
#include "shell/navigator.h"

namespace RootScene {

namespace {

using platform::GameObject;

// Child i of the unlit parent shows while it is still unlit; the lit parent's child i (0 the base) once lit.
void ShowChildren(GameObject* parent, int index, bool lit) {
  if (!parent) return;
  for (size_t i = 0; i < parent->ChildCount(); ++i) {
    const int j = static_cast<int>(i);
    parent->GetChild(i)->SetActive(lit ? j <= index : j >= index);
  }
}

// Same rule as ShowChildren, applied to the images and indices that ChildrenForEach passes.
void ShowImages(GameObject* parent, int index, bool lit) {
  if (!parent) return;
  CorvixEngine::Extension::Extension::ChildrenForEach<platform::Image>(
      *parent, [&](platform::Image* image, int j) { image->gameObject().SetActive(lit ? j <= index : j >= index); });
}

}  // namespace

platform::MethodTable<W> W::Methods() {
  return {platform::MakeMethod<W>("AddW", &W::AddW), platform::MakeMethod<W>("Clear", &W::Clear),
          platform::MakeMethod<W>("ShowW", &W::ShowW), platform::MakeMethod<W>("Add", &W::Add)};
}

void W::Start() {
  if (platform::AudioSource* audio = _audio.Get(); audio && audio->Clip()) audio->Play();
}

void W::OnEnable() {
  Clear();
  auto* hub = Navigator::Get<QEVUtils_1_0::MultiInputHelper>("MultiInputHelper");
  mih = hub ? hub->HandleAs<QEVUtils_1_0::MultiInputHelper>() : nullptr;
  auto* navi = GetComponent<QEVUtils_1_0::RowMajorNavi>();
  rmn = navi ? navi->HandleAs<QEVUtils_1_0::RowMajorNavi>() : nullptr;
  if (navi) Navigator::Do("AttachCursorNavi", navi, {});
  const auto self = HandleAs<W>();
  // The handle is a parameter because a coroutine keeps its parameters in its own frame; a capture
  // would die with the temporary lambda before the routine resumes.
  StartRoutine([](platform::Handle<W> self) -> platform::Routine {
    co_await platform::NextFrame{};
    if (!self) co_return;
    self->PlaceFocus(0, 0);
    self->FollowFocus();
  }(self));
  shou_index = 0;
}

void W::Update() {
  if (QEVUtils_1_0::MultiInputHelper::GetAnyKeyDown()) AddW();
  if (engine().GetInput().GetPointerButtonDown(0)) AddW();
}

// With index 0 every unlit child passes j >= 0. The lit side has its own loop because ShowChildren
// with index 0 would leave its child 0, the base, showing.
void W::Clear() {
  ShowChildren(content_f.Get(), 0, false);
  if (GameObject* lit = content_b.Get())
    for (size_t i = 0; i < lit->ChildCount(); ++i) lit->GetChild(i)->SetActive(false);
}

void W::AddW() {
  if (shou_index >= kPieces) return;
  if (platform::AudioSource* audio = _audio.Get(); audio && audio->Clip()) audio->Stop();
  // Raised first so that focus, picture and sound agree: the third press makes it 3, places the
  // focus on cell 3, keeps unlit children from 3 on and shows lit children 0 to 3.
  ++shou_index;
  PlaceFocus(0, shou_index);
  FollowFocus();
  ShowW(shou_index);
  if (shou_index == kPieces) {
    if (QEVUtils_1_0::RowMajorNavi* navi = rmn.Get()) navi->HideCursor(0);
    Navigator::JumpToScene(Navigator::kRootScene, false);
  }
}

void W::ShowW(int index) {
  ShowChildren(content_f.Get(), index, false);
  ShowChildren(content_b.Get(), index, true);
  PlaySound(index);
}

platform::Task<void> W::Add(int index) {
  platform::Log::Info(fmt::format("{}个数", index));
  PlaySound(index);
  ShowImages(content_f.Get(), index, false);
  ShowImages(content_b.Get(), index, true);
  if (index != kPieces || !cb) co_return;
  if (QEVUtils_1_0::RowMajorNavi* navi = rmn.Get()) navi->SetEnabled(false);
  // The page may be gone after the delay, so cb is reached through the handle and tested again.
  const auto self = HandleAs<W>();
  co_await platform::Task<>::Delay(kEndDelay);
  if (self && self->cb) self->cb();
}

void W::PlaceFocus(int row, int col) {
  QEVUtils_1_0::RowMajorNavi* navi = rmn.Get();
  if (!navi) return;
  navi->SetActive(true);
  navi->SetPos(row, col);
  navi->SetActive(false);
}

void W::FollowFocus() {
  if (QEVUtils_1_0::MultiInputHelper* hub = mih.Get()) hub->SetPos(hub->GetPos(), true);
}

// An index outside the list and an unset entry both end as null: with three entries, index 3 fails
// 3 < 3 and takes the silent path.
void W::PlaySound(int index) {
  platform::AudioSource* sound =
      index >= 0 && static_cast<size_t>(index) < dianliangs.size() ? dianliangs[index].Get() : nullptr;
  if (sound) {
    sound->Play();
    return;
  }
  if (silent_logged_) return;
  silent_logged_ = true;
  platform::Log::Warning(fmt::format("RootScene.W: no light-up sound for {} pieces; the page stays silent", index));
}

}  // namespace RootScene
