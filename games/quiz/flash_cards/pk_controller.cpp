/*
 * Opens the card panel, fills it with one item per stored word and starts the contest's loading
 * scene. A button press and a return from the contest both end in LoadCards, which reads the
 * stored text asynchronously and hands it to FillCards on the main thread. The return is signalled
 * by a static flag, since this component does not outlive the scene change.
 */
#include "games/quiz/flash_cards/pk_controller.h"

#include <fmt/format.h>

#include "foundation/corvix/tools.h"
#include "games/quiz/flash_cards/static_data.h"
#include "games/quiz/stored_values.h"
#include "platform/core/log.h"
#include "platform/rx/disposable.h"
#include "platform/scene/engine.h"
#include "platform/ui/selectable.h"
#include "services/cache_helper.h"
#include "services/trace_helper.h"
#include "shell/navigator.h"

namespace PY_Shequ {

using platform::GameObject;

platform::MethodTable<PKController> PKController::Methods() {
  using platform::MakeMethod;
  return {MakeMethod<PKController>("BeginPK", &PKController::BeginPK),
          MakeMethod<PKController>("UpClick", &PKController::UpClick),
          MakeMethod<PKController>("DownClick", &PKController::DownClick)};
}

void PKController::Start() {
  if (auto* button = GetComponent<platform::Button>())
    button_listener_ = games::ClickListener(button, [self = HandleAs<PKController>()] {
      if (PKController* pk = self.Get()) pk->OnButtonClick();
    });
  else platform::Log::Error("PK button: no button on " + gameObject().Name());
}

void PKController::OnButtonClick() {
  TraceHelper::Trace("click_pk");
  if (RootScene::NavigatorStacker* stack = stacker.Get()) stack->NavigateTo(kPanel);
  LoadCards();
}

void PKController::ShowCardPanel() {
  if (RootScene::NavigatorStacker* stack = stacker.Get()) stack->NavigateTo(kPanel);
  LoadCards();
}

void PKController::LoadCards() {
  const platform::Handle<PKController> self = HandleAs<PKController>();
  // The panel is already open when the reply comes. AddTo ties the subscription to this component,
  // and the handle is checked again before the cards are filled.
  CacheHelper::LoadData(kCardsKey, 1)
      .ObserveOnMainThread()
      .Subscribe(
          [self](const std::string& text) {
            if (PKController* pk = self.Get()) pk->FillCards(text);
          },
          [](std::exception_ptr) { platform::Log::Warning("cards: not read; the panel stays empty"); })
      .AddTo(*this);
}

void PKController::FillCards(const std::string& text) {
  GameObject* parent = scrollview_content.Get();
  if (!parent) return;
  // Emptied before the template check, so old items do not stay and a second filling does not
  // double the list.
  CorvixEngine::Tools::RemoveAllChildrenImmediate(*parent);
  if (!card_obj) {
    platform::Log::Error("PK panel: no card template");
    return;
  }
  const std::vector<std::string> words = games::quiz::ParseWordList(text);
  for (const std::string& word : words) {
    GameObject* item = platform::Instantiate(*card_obj, parent, platform::Placement::Reset);
    Cards* card = item ? item->GetComponent<Cards>() : nullptr;
    if (card && card->wordTe) card->wordTe->SetText(word);
  }
  platform::Log::Info(fmt::format("PK panel: {} cards", words.size()));
}

void PKController::BeginPK() {
  Navigator::PrevLocation.clear();
  engine().LoadSceneImmediate(kLoadingScene);
}

void PKController::WatchReturn() {
  if (!StaticData::isShowCardPanel) return;
  // Cleared before the panel opens: Update and FixedUpdate both call this method, and the second
  // call must find the flag down.
  StaticData::isShowCardPanel = false;
  watch_fixed_steps_ = false;
  ShowCardPanel();
}

void PKController::MoveList(float dy) {
  if (GameObject* list = contentTrans.Get()) {
    // Moves from the current position: from y = 0, UpClick gives 261 and a following DownClick
    // gives 0 again.
    platform::Vec3 p = list->LocalPosition();
    p.y += dy;
    list->SetLocalPosition(p);
  }
}

void PKController::UpClick() { MoveList(kRowStep); }
void PKController::DownClick() { MoveList(-kRowStep); }

}  // namespace PY_Shequ
