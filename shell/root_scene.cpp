// The selection screen: its opening, the remote's focus over menu buttons and cards, the account area, the back
// action over the page stack, quitting, the login page and tips.
#include "shell/root_scene.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "foundation/corvix/resource_loader.h"
#include "foundation/corvix/tools.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "services/cache_helper.h"
#include "services/trace_helper.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"

namespace RootScene {

using platform::GameObject;
using platform::Handle;

namespace {

constexpr const char* kLoginVoice = "common/menu/PY_tongyong3.mp3";

bool LoggedIn() { return CacheHelper::s_session_token.has_value(); }

// Accepts null and returns null, so lookups can be chained and checked once at the end, as
// ApplyParallax does.
GameObject* FirstChild(GameObject* parent) {
  return parent && parent->ChildCount() > 0 ? parent->GetChild(0) : nullptr;
}

float Width(GameObject* object) {
  auto* rect = object ? object->GetComponent<platform::RectTransform>() : nullptr;
  // A missing object or rectangle counts as width 0. ParallaxX then sees content that does not
  // exceed its viewport, or a viewport of no width.
  return rect ? rect->Size().x : 0;
}

// Runs f on the controller while it lives.
template <typename F>
auto While(Handle<RootScene> self, F f) {
  // The handle is resolved at each call and not when the listener is made, so a listener that
  // outlives the scene does nothing.
  return [self, f] {
    if (RootScene* scene = self.Get()) f(*scene);
  };
}

}  // namespace

platform::MethodTable<RootScene> RootScene::Methods() {
  using platform::MakeMethod;
  // These are the methods that can be called by name. Handlers wired in code, such as OpenHelp and
  // ClearCache, do not need an entry.
  return {MakeMethod<RootScene>("ClickLogin", &RootScene::ClickLogin),
          MakeMethod<RootScene>("QuitGame", &RootScene::QuitGame),
          MakeMethod<RootScene>("SetTimeLimit", &RootScene::SetTimeLimit),
          MakeMethod<RootScene>("DropdownClick", &RootScene::DropdownClick),
          MakeMethod<RootScene>("Dropdownback", &RootScene::Dropdownback),
          MakeMethod<RootScene>("QuitAccount", &RootScene::QuitAccount),
          MakeMethod<RootScene>("NaviBack", &RootScene::NaviBack)};
}

QEVUtils_1_0::DynamicNavi* RootScene::SelectionNavi() const {
  return stacker ? stacker->GetNavi<QEVUtils_1_0::DynamicNavi>("selection") : nullptr;
}

// The login entry is found by its place as the first menu button, and WireMenuButtons likewise
// takes the second as the introduction, so reordering the buttons in the scene changes what they
// do.
GameObject* RootScene::LoginEntry() const { return FirstChild(menu_buttons.Get()); }

void RootScene::Start() {
  platform::Log::Info("start");
  try {
    PrepareData();
  } catch (const std::exception& e) {
    // The cards still show; a unit that cannot be looked up says so when it is opened.
    platform::Log::Error(std::string("selection: ") + e.what());
  }
  SetUpView();
  // The navigator stays off until FocusCardLastPlayed turns it on a frame later, once the starting
  // focus is about to be set.
  if (QEVUtils_1_0::DynamicNavi* navi = SelectionNavi()) navi->SetEnabled(false);

  if (platform::ScrollRect* cards = _items_scroll.Get())
    cards->on_value_changed.AddListener(While(HandleAs<RootScene>(), [](RootScene& s) { s.ApplyParallax(); }));
  // Buttons and voices are paired by position up to the shorter list. With five buttons and four
  // voices, the first four speak, the fifth stays silent and a warning is logged.
  const size_t voices = std::min(menuCursorEvents.size(), menu_Aud_Name.size());
  if (menuCursorEvents.size() != menu_Aud_Name.size())
    platform::Log::Warning(fmt::format("selection: {} menu buttons with focus notices and {} voices for them",
                                       menuCursorEvents.size(), menu_Aud_Name.size()));
  for (size_t i = 0; i < voices; ++i)
    if (QEVUtils_1_0::CursorEvent* notice = menuCursorEvents[i].Get())
      notice->eventOnSelect.AddListener(
          While(HandleAs<RootScene>(),
                [path = "common/menu/" + menu_Aud_Name[i] + ".mp3"](RootScene& s) { s.PlayVoice(path); }));
  if (platform::Button* button = quitaccount0btn.Get())
    button->on_click.AddListener(While(HandleAs<RootScene>(), [](RootScene& s) { s.OpenLogoutConfirmation(); }));
}

void RootScene::SetUpView() {
  // This handler is shared by the whole menu and not owned by the scene, so it goes through While
  // and becomes harmless once the scene is gone.
  MenuManager::back = While(HandleAs<RootScene>(), [](RootScene& s) { s.NaviBack(); });
  // The list reports the chosen option, which a scene binding (fixed arguments) cannot pass on.
  if (platform::Dropdown* list = timelimit.Get())
    list->on_value_changed.AddListener([self = HandleAs<RootScene>()](int value) {
      if (RootScene* scene = self.Get()) scene->SetTimeLimit(value);
    });
  ShowRestMinutes();
  InitSelectionContent();
  SyncUnits();

  if (QEVUtils_1_0::DynamicNavi* navi = SelectionNavi()) {
    // Menu buttons come before cards in the focus order. Hidden buttons are left out, while cards
    // are added without that check.
    navi->_targets.clear();
    if (GameObject* buttons = menu_buttons.Get())
      for (GameObject* button : buttons->Children())
        if (button->ActiveSelf()) navi->_targets.push_back(button->SelfHandle());
    if (GameObject* content = selectioncontent.Get())
      for (GameObject* card : content->Children()) navi->_targets.push_back(card->SelfHandle());
    navi->Reload();
  }
  // Has to follow the building of the target list: it adds or removes the login entry there, and
  // the clear above would undo an earlier change.
  SyncButtons();
  if (NavigatorStacker* stack = stacker.Get()) stack->NavigateTo("selection");
  StartRoutine(
      CorvixEngine::Tools::DelayOneFrame(While(HandleAs<RootScene>(), [](RootScene& s) { s.FocusCardLastPlayed(); })));
  WireMenuButtons();
}

void RootScene::FocusCardLastPlayed() {
  QEVUtils_1_0::DynamicNavi* navi = SelectionNavi();
  // Done before the check for cards, so the menu buttons can still be reached when there are none.
  if (navi) navi->SetEnabled(true);
  GameObject* content = selectioncontent.Get();
  if (!content || content->ChildCount() == 0) return;
  // An empty location or a negative unit gives card 0. A unit of 7 with only five cards logs the
  // warning below and also falls back to card 0.
  size_t index = Navigator::PrevLocation.empty() ? 0 : static_cast<size_t>(std::max(Navigator::PrevLocation[0], 0));
  if (index >= content->ChildCount()) {
    platform::Log::Warning(fmt::format("selection: the unit last played ({}) has no card; the focus goes to the first",
                                       Navigator::PrevLocation[0]));
    index = 0;
  }
  GameObject* card = content->GetChild(index);
  if (navi) navi->SetPos(card);
  // The card's select listeners are run directly, whether or not there is a navigator to take the
  // focus.
  if (auto* notice = card->GetComponent<QEVUtils_1_0::CursorEvent>()) notice->eventOnSelect.Invoke();
}

void RootScene::WireMenuButtons() {
  const Handle<RootScene> self = HandleAs<RootScene>();
  if (GameObject* intro = menu_buttons ? menu_buttons->GetChild(1) : nullptr)
    if (auto* button = intro->GetComponent<platform::Button>())
      button->on_click.AddListener(While(self, [](RootScene& s) { s.OpenIntroduction(); }));
  if (platform::Button* button = helpbtn.Get())
    button->on_click.AddListener(While(self, [](RootScene& s) { s.OpenHelp(); }));
  if (platform::Button* button = settingbtn.Get())
    button->on_click.AddListener(While(self, [](RootScene& s) { s.OpenSettings(); }));
  if (platform::Button* button = clearcachebtn.Get())
    button->on_click.AddListener(While(self, [](RootScene& s) { s.ClearCache(); }));
}

void RootScene::OpenIntroduction() {
  if (NavigatorStacker* stack = stacker.Get()) stack->NavigateTo("课程介绍");
  TraceHelper::Trace("click_intro");
  TraceHelper::TraceWhenBack("click_intro", TraceHelper::Params{{"intro_info", TraceHelper::Text("back")}});
}

void RootScene::OpenHelp() {
  if (NavigatorStacker* stack = stacker.Get()) stack->NavigateTo("帮助");
  TraceHelper::Trace("help");
}

float RootScene::ParallaxX(float card_x, float card_viewport, float card_content, float bg_viewport, float bg_content) {
  // Cards that fit their viewport never scroll, and a background that fits its own has nowhere to go.
  if (card_content - card_viewport <= 0 || bg_content - bg_viewport <= 0) return 0;
  // The background covers the same share of its own range as the cards do of theirs. With cards of
  // 3000 in a viewport of 1000 and a background of 1500 in 1000, a card position of -1000 gives
  // -1000 * 500 / 2000 = -250.
  const float x = card_x * (bg_content - bg_viewport) / (card_content - card_viewport);
  // Keeps the background's edges outside its viewport when the cards are pulled past their end: in
  // the same example, a card position of 100 gives 25, which becomes 0.
  return std::clamp(x, bg_viewport - bg_content, 0.0f);
}

void RootScene::ApplyParallax() {
  // Each scroll object is expected to have its viewport as first child and the moving content as
  // that viewport's first child. If either content is missing, nothing moves.
  GameObject* card_view = _items_scroll ? FirstChild(&_items_scroll->gameObject()) : nullptr;
  GameObject* bg_view = _bg_scroll ? FirstChild(&_bg_scroll->gameObject()) : nullptr;
  GameObject* cards = FirstChild(card_view);
  GameObject* bg = FirstChild(bg_view);
  if (!cards || !bg) return;
  platform::Vec3 position = bg->LocalPosition();
  position.x = ParallaxX(cards->LocalPosition().x, Width(card_view), Width(cards), Width(bg_view), Width(bg));
  bg->SetLocalPosition(position);
}

void RootScene::SyncButtons() {
  const bool logged_in = LoggedIn();
  // Set before the login entry is looked up, so the logout button is right even in a scene without
  // that entry.
  if (platform::Button* button = quitaccount0btn.Get()) button->gameObject().SetActive(logged_in);
  GameObject* entry = LoginEntry();
  if (!entry) return;
  // Child 0 of the entry is the view for logged-out users and child 1 the one for logged-in users;
  // exactly one of them is switched on when both exist.
  if (GameObject* logged_out_view = entry->GetChild(0)) logged_out_view->SetActive(!logged_in);
  GameObject* logged_in_view = entry->ChildCount() > 1 ? entry->GetChild(1) : nullptr;
  if (logged_in_view) logged_in_view->SetActive(logged_in);

  QEVUtils_1_0::DynamicNavi* navi = SelectionNavi();
  const auto is_entry = [entry](const Handle<GameObject>& t) { return t.Get() == entry; };
  if (logged_in) {
    userid = CacheHelper::s_credential ? std::to_string(CacheHelper::s_credential->account_id) : "未登录";
    if (GameObject* label = logged_in_view && logged_in_view->ChildCount() > 1 ? logged_in_view->GetChild(1) : nullptr)
      if (auto* text = label->GetComponent<platform::Text>()) text->SetText(userid);
    // The navigator is reloaded only if something was removed, so calling this again in the same
    // login state leaves the focus list untouched.
    if (navi && std::erase_if(navi->_targets, is_entry) > 0) navi->Reload();
  } else if (navi && std::none_of(navi->_targets.begin(), navi->_targets.end(), is_entry)) {
    navi->_targets.push_back(entry->SelfHandle());
    navi->Reload();
  }
}

void RootScene::ShowAllUnit() {
  const Handle<RootScene> self = HandleAs<RootScene>();
  // The delivered value is ignored: SyncButtons reads the login state from CacheHelper. On failure
  // only a warning is logged and the screen stays as it was. AddTo ties the subscription to this
  // component, and the handle is checked as well.
  CacheHelper::GetAccountInfo(2)
      .ObserveOnMainThread()
      .Subscribe(
          [self](const std::optional<CacheHelper::AccountInfo>&) {
            platform::Log::Info("获取用户数据成功");
            if (RootScene* scene = self.Get()) {
              scene->SyncButtons();
              scene->SyncUnits();
            }
          },
          [](std::exception_ptr) { platform::Log::Warning("网络不好，获取用户数据失败，稍后再试"); })
      .AddTo(*this);
}

void RootScene::NaviBack() {
  NavigatorStacker* stack = stacker.Get();
  if (!stack) return;
  // Above the bottom page, back closes one page. On the bottom page it opens the quit confirmation
  // instead, so a further back from there returns to the selection.
  if (stack->Depth() > 1) {
    stack->NavigateBack();
    return;
  }
  stack->NavigateTo("确认退出程序");
  TraceHelper::Trace("page_exit");
  TraceHelper::TraceWhenBack("page_exit", TraceHelper::Params{{"exit_info", TraceHelper::Text("no")}});
}

void RootScene::QuitGame() {
  // NaviBack has left a "no" answer waiting for the way back. It is cancelled first so that
  // quitting counts only as "yes", and the flush comes before Quit so the answer is not left
  // queued when the program ends.
  TraceHelper::CancelTraceWhenBack();
  TraceHelper::Trace("page_exit", TraceHelper::Params{{"exit_info", TraceHelper::Text("yes")}});
  TraceHelper::Flush();
  engine().Quit();
}

void RootScene::ClickLogin(const std::string& from) {
  NavigatorStacker* stack = stacker.Get();
  if (!stack) return;
  while (stack->Depth() > 1) stack->NavigateBack();
  stack->NavigateTo("扫码登录");
  TraceHelper::ClickLogin(from);
  PlayVoice(kLoginVoice);
  platform::Log::Info("展示登录界面内");
}

void RootScene::ShowTip(const std::string& text, std::shared_ptr<const platform::AudioClip> pangbai) {
  NavigatorStacker* stack = stacker.Get();
  if (!stack) return;
  // Text and voice are put in place before the page is opened. A null pangbai replaces the
  // previous one too, so a silent tip does not keep the voice of the tip before it.
  if (GameObject* page = stack->content ? stack->content->FindChild("Tip/Text") : nullptr)
    if (auto* label = page->GetComponent<platform::Text>()) label->SetText(text);
  if (NavigatorGroup* group = stack->GetGroup("Tip")) group->pangbai = std::move(pangbai);
  stack->NavigateTo("Tip");
}

}  // namespace RootScene
