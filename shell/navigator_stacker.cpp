/*
 * Opening a page builds a close action from weak lookups of the page and its navigator and pushes
 * it as a stack entry; going back pops the top entry and runs that action. Because the entry
 * carries its own way to close, NavigateBack treats pages and entries given to Push alike. Both
 * directions clear _next_cb, so an action meant to follow a back step has to be stored after the
 * last navigation.
 */
#include "shell/navigator_stacker.h"

#include "foundation/corvix/tools.h"
#include "navigation/row_major_navi.h"
#include "platform/core/log.h"
#include "services/trace_helper.h"
#include "shell/navigator.h"

namespace RootScene {

using platform::GameObject;
using platform::Handle;
using QEVUtils_1_0::CursorNaviBase;
using QEVUtils_1_0::MultiInputHelper;
using QEVUtils_1_0::RowMajorNavi;

// The cast picks the one-argument NavigateTo; without it the overloaded name would be ambiguous
// here.
platform::MethodTable<NavigatorStacker> NavigatorStacker::Methods() {
  return {platform::MakeMethod<NavigatorStacker>(
              "NavigateTo", static_cast<void (NavigatorStacker::*)(const std::string&)>(&NavigatorStacker::NavigateTo)),
          platform::MakeMethod<NavigatorStacker>("NavigateBack", &NavigatorStacker::NavigateBack),
          platform::MakeMethod<NavigatorStacker>("NavigateBackAndNext", &NavigatorStacker::NavigateBackAndNext)};
}

MultiInputHelper* NavigatorStacker::_mih() { return Navigator::Get<MultiInputHelper>("MultiInputHelper"); }

// An empty name gives nullptr, so a caller without a page name never reaches the search below
// content.
GameObject* NavigatorStacker::Page(std::string_view name) const {
  GameObject* parent = content.Get();
  return parent && !name.empty() ? parent->FindChild(name) : nullptr;
}

NavigatorGroup* NavigatorStacker::GetGroup(std::string_view name) const {
  GameObject* page = Page(name);
  return page ? page->GetComponent<NavigatorGroup>() : nullptr;
}

// Also nullptr when the top entry holds no navigator or its navigator is gone, so a null result
// does not prove the stack empty.
CursorNaviBase* NavigatorStacker::TopNavi() const {
  return _cursor_navis.empty() ? nullptr : _cursor_navis.back().cursor_navi.Get();
}

void NavigatorStacker::PlayVoice(std::shared_ptr<const platform::AudioClip> clip) const {
  platform::AudioSource* voice = Voice();
  // Returning before SetClip lets the current voice play on when there is no new clip, as when a
  // page without narration opens.
  if (!voice || !clip) return;
  voice->SetClip(std::move(clip));
  voice->Play();
}

void NavigatorStacker::NavigateTo(const std::string& subview, int, int) { NavigateTo(subview); }

void NavigatorStacker::NavigateTo(const std::string& subview) {
  platform::Log::Info("NavigateTo: " + subview + ", " + std::to_string(_cursor_navis.size()));
  // Cleared before the page is checked, so even a call that opens nothing drops the waiting
  // action.
  _next_cb = nullptr;
  GameObject* page = Page(subview);
  // Nested parts of a page (its option list) belong to the page's controller, never to the stack.
  if (subview.find('/') != std::string::npos || !page) return;

  NavigatorGroup* group = page->GetComponent<NavigatorGroup>();
  auto* navi = page->GetComponent<CursorNaviBase>();
  const bool wants_first = group && group->FirstSelect;
  // This test comes before the page is changed: on a mismatch it stays hidden, nothing reaches the
  // hub and the depth is unchanged.
  if (wants_first && navi && !dynamic_cast<RowMajorNavi*>(navi)) {
    platform::Log::Error("NavigateTo: " + subview + ": a first control needs a grid navigator on the page");
    return;
  }
  // A page without a navigator gets a placeholder, so the hub and the stack entry below have one
  // to work with.
  if (!navi) navi = page->AddComponent<QEVUtils_1_0::DummyNavi>();

  page->SetActive(true);
  if (MultiInputHelper* hub = _mih()) hub->AttachNavi(navi, -1);
  if (group) PlayVoice(group->pangbai);
  if (dynamic_cast<RowMajorNavi*>(navi))
    FocusNowAndNextFrame(navi->HandleAs<CursorNaviBase>(), wants_first ? group->FirstSelect : nullptr);

  const Handle<GameObject> page_handle = page->SelfHandle();
  const Handle<CursorNaviBase> navi_handle = navi->HandleAs<CursorNaviBase>();
  // The action captures handles and looks the hub up when it runs. Page and navigator are checked
  // separately, so one being gone does not keep the other from being closed.
  _cursor_navis.push_back({[page_handle, navi_handle] {
                             if (GameObject* p = page_handle.Get()) p->SetActive(false);
                             CursorNaviBase* n = navi_handle.Get();
                             MultiInputHelper* hub = _mih();
                             if (n && hub) hub->DetachNavi(n);
                           },
                           navi_handle});
}

void NavigatorStacker::FocusNowAndNextFrame(Handle<CursorNaviBase> navi, Handle<GameObject> first) {
  // had_first records whether a control was asked for at the start. If that control is destroyed
  // before the second run, the focus stays put instead of falling back to the current cell.
  const auto focus = [navi, first, had_first = static_cast<bool>(first)] {
    auto* grid = dynamic_cast<RowMajorNavi*>(navi.Get());
    if (!grid) return;
    if (!had_first) grid->SetPos();
    else if (GameObject* f = first.Get()) grid->SetPos(f);
  };
  focus();
  // The immediate call has already set the focus; an inactive stack starts no routine and makes do
  // with that.
  if (IsActiveAndEnabled()) StartRoutine(CorvixEngine::Tools::DelayOneFrame(focus));
}

void NavigatorStacker::NavigateBack() {
  platform::Log::Info("NavigateBack: " + std::to_string(_cursor_navis.size()));
  TraceHelper::TraceNaviBack();
  if (platform::AudioSource* voice = Voice()) voice->Stop();
  _next_cb = nullptr;
  if (_cursor_navis.empty()) return;
  // The entry leaves the stack before its action runs, so the action sees the reduced depth:
  // closing the second of two pages runs with Depth() at 1.
  NavigatorParam top = std::move(_cursor_navis.back());
  _cursor_navis.pop_back();
  if (top.cb) top.cb();
}

void NavigatorStacker::NavigateBackAndNext() {
  // Taken out first because NavigateBack clears _next_cb. Running the local copy last lets the
  // action open a page or store a new follow-up.
  std::function<void()> next = std::move(_next_cb);
  NavigateBack();
  if (next) next();
}

}  // namespace RootScene
