/*
 * Implements four components that work independently of each other. ScrollToSelection finds its
 * objects in Start and moves the strip from Update, with the arithmetic kept in two static
 * functions free of scene state. Introduce sends its opening and both buttons through ShowPage,
 * which also rebuilds the focus targets. SoundQueueAsync settles the whole playing order first,
 * then hands it to a coroutine that plays it.
 */
#include "shell/selection_widgets.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "foundation/corvix/await_extensions.h"
#include "navigation/row_major_navi.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/engine.h"
#include "shell/navigator.h"

using platform::GameObject;
using platform::RectTransform;

namespace {

RectTransform* FirstChildRect(const GameObject* parent) {
  GameObject* child = parent && parent->ChildCount() > 0 ? parent->GetChild(0) : nullptr;
  return child ? child->GetComponent<RectTransform>() : nullptr;
}

}  // namespace

// With a viewport of 800 and a strip of 2000, child_x 1000 gives 600, child_x 100 gives -300
// raised to 0, and child_x 1900 gives 1500 cut to 1200. The max comes last, so a strip narrower
// than the viewport yields 0 and not a negative offset.
float ScrollToSelection::TargetOffset(float child_x, float viewport_width, float strip_width) {
  return std::max(std::min(child_x - 0.5f * viewport_width, strip_width - viewport_width), 0.0f);
}

// With speed 20 and dt 0.05 the minimum is 1: a distance of 40 moves by 10, a distance of 2 moves
// by 1, and 0.5 snaps. A distance equal to the minimum may land on the goal, but arrival is
// reported only in the next frame.
float ScrollToSelection::Step(float position, float goal, float speed, double dt, bool& arrived) {
  const float d = goal - position;
  const float minimum = static_cast<float>(speed * dt);
  arrived = std::abs(d) < minimum;
  if (arrived) return goal;
  const float step = std::max(minimum, 0.25f * std::abs(d));
  return position + (d > 0 ? step : -step);
}

void ScrollToSelection::Start() {
  if (auto* hub = Navigator::Get<QEVUtils_1_0::MultiInputHelper>("MultiInputHelper"))
    _mih = hub->HandleAs<QEVUtils_1_0::MultiInputHelper>();
  if (RectTransform* container = FirstChildRect(Object())) {
    _container = container->HandleAs<RectTransform>();
    // The container just found is on child 0, so GetChild(0) names an existing object here. A
    // missing level leaves its handle empty, and Update then does nothing.
    if (RectTransform* strip = FirstChildRect(Object()->GetChild(0))) _content = strip->HandleAs<RectTransform>();
  }
}

void ScrollToSelection::Update() {
  RectTransform* container = _container.Get();
  RectTransform* strip = _content.Get();
  QEVUtils_1_0::MultiInputHelper* hub = _mih.Get();
  if (!moving || !container || !strip || !hub || !hub->IsMouseIdle()) return;
  GameObject& strip_object = strip->gameObject();
  if (cur_sel < 0 || cur_sel >= static_cast<int>(strip_object.ChildCount())) return;

  const float target = TargetOffset(strip_object.GetChild(static_cast<size_t>(cur_sel))->LocalPosition().x,
                                    container->Size().x, strip->Size().x);
  platform::Vec3 position = strip_object.LocalPosition();
  bool arrived = false;
  // The strip moves left to reveal children further right, hence the negated goal: an offset of
  // 600 means x = -600.
  position.x = Step(position.x, -target, scrollSpeed, engine().Time().delta, arrived);
  strip_object.SetLocalPosition(position);
  if (arrived) moving = false;
}

namespace RootScene {

void RandomLoading::OnEnable() {
  const std::vector<GameObject*> children = gameObject().Children();
  if (children.empty()) return;
  // Hiding all of them first leaves one child showing, whatever states the scene document gave
  // them.
  for (GameObject* child : children) child->SetActive(false);
  std::vector<std::pair<double, GameObject*>> draws;
  for (GameObject* child : children) draws.emplace_back(platform::Random::Global().Value01(), child);
  // The smallest of equally distributed draws wins, which gives the children equal chances. Only
  // the numbers are compared, so a tie keeps child order and never falls back on pointer values.
  std::stable_sort(draws.begin(), draws.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  draws.front().second->SetActive(true);
}

void Introduce::Start() {
  const platform::Handle<Introduce> self = HandleAs<Introduce>();
  // Makes one listener per direction; the handle is resolved at the click, not when the listener
  // is added.
  const auto turn_to = [self](bool first) {
    return [self, first] {
      if (Introduce* panel = self.Get()) panel->ShowPage(first);
    };
  };
  if (platform::Button* next = nextPageBtn.Get()) next->on_click.AddListener(turn_to(false));
  if (platform::Button* front = frontPageBtn.Get()) front->on_click.AddListener(turn_to(true));
}

void Introduce::OnEnable() { ShowPage(true); }

void Introduce::ShowPage(bool first) {
  GameObject* shown = first ? p1.Get() : p2.Get();
  // The pages are switched before SetHandGroup runs, because the targets it gathers are meant to
  // be buttons that are active by then.
  if (GameObject* page = p1.Get()) page->SetActive(first);
  if (GameObject* page = p2.Get()) page->SetActive(!first);
  SetHandGroup(shown);
}

void Introduce::SetHandGroup(GameObject* page) {
  auto* navi = GetComponent<QEVUtils_1_0::RowMajorNavi>();
  if (!navi) return;
  navi->_targets.clear();
  if (page)
    for (platform::Button* button : page->GetComponentsInChildren<platform::Button>())
      navi->_targets.push_back(button->gameObject().SelfHandle());
  navi->Reload();
  if (navi->_targets.empty()) {
    if (!reported_empty_page_)
      platform::Log::Warning("Introduce: the page \"" + (page ? page->Name() : std::string()) +
                             "\" has no active button to focus");
    // Nothing resets this flag, so turning the pages back and forth does not repeat the warning.
    reported_empty_page_ = true;
    return;
  }
  navi->SetPos(0, 0);
}

// Slots [A, empty, B, empty] with voices [x, y, z] give A, x, B, y, z; with only [x] they give A,
// x, B, empty.
SoundQueueAsync::Clips SoundQueueAsync::BuildQueue(const std::optional<Clips>& slots, Clips insert) {
  std::erase(insert, nullptr);
  if (!slots) return insert;
  Clips queue;
  auto next = insert.begin();
  for (const auto& slot : *slots) {
    if (slot || next == insert.end()) queue.push_back(slot);
    else queue.push_back(*next++);
  }
  // By now `next` stands past the voices the slots took, so none is queued twice.
  queue.insert(queue.end(), next, insert.end());
  return queue;
}

namespace {

// Both parameters are taken by value: they live in the coroutine's frame and stay valid across
// each co_await after the caller has returned. The source is looked up again for each clip, since
// it can go away while the previous one plays.
platform::Task<void> PlayInOrder(platform::Handle<platform::AudioSource> source, SoundQueueAsync::Clips queue) {
  for (auto& clip : queue) {
    platform::AudioSource* audio = source.Get();
    if (!audio) throw std::runtime_error("SoundQueueAsync: no audio source");
    audio->SetClip(clip);
    co_await ::AwaitExtensions::WaitPlay(*audio);
  }
}

}  // namespace

platform::Task<void> SoundQueueAsync::WaitPlay(Clips insert) {
  // Empty entries must go before the log loop, which dereferences each clip.
  std::erase(insert, nullptr);
  for (const auto& clip : insert) platform::Log::Info("SoundQueueAsync: " + clip->Name());
  return PlayInOrder(audioSource, BuildQueue(audioClips, std::move(insert)));
}

}  // namespace RootScene
