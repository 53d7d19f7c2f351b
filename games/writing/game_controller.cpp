/*
 * Runs the rounds of the writing game as a chain of timed steps: show the model of a key, open the
 * answer buttons, replay the finished key in blue, move on. Start reads the unit's rounds into
 * parallel lists, loads their pictures and sounds, and then connects the menu and the animator's
 * signals, so ReadData has to come first. Init deals round huihe from those lists and starts the
 * model; OpenPicking unlocks the buttons, and Next begins the win sequence that raises huihe. The
 * steps are queued through Later into round_work_, which StopRoundWork empties before a new round
 * or a repeat of the model. The mask and audio source 0 are shared by these steps, and a
 * generation count keeps an old timer from hiding a newer mask.
 */
#include "games/writing/game_controller.h"

#include <algorithm>
#include <numeric>

#include <fmt/format.h>

#include "foundation/corvix/random_order.h"
#include "foundation/corvix/resource_loader.h"
#include "foundation/json_mapper/json_mapper.h"
#include "games/common/unit_folder.h"
#include "platform/assets/text_asset.h"
#include "platform/core/log.h"
#include "platform/routine/routine.h"
#include "shell/menu_manager.h"

namespace PY_Jiayouzhan {
namespace {

using platform::GameObject;

constexpr const char* kTable = "Json/data_write";
constexpr const char* kDataFallback = "M1";
// Fractions of the strokes that end the wait for the model and for the blue replay. Both lie below
// 1, so an animation counts as drawn slightly before its very end.
constexpr float kModelDrawn = 0.95f;
constexpr float kBlueDrawn = 0.9f;
constexpr platform::Color kBlue{73 / 255.0f, 163 / 255.0f, 221 / 255.0f, 1};

// The callable is taken by value because a coroutine keeps its parameters in its own frame; a
// reference would dangle once the caller returns, long before the wait is over.
platform::Routine Wait(double seconds, std::function<void()> call) {
  co_await platform::WaitSeconds{seconds};
  call();
}

// Tests done() every second (the first test one second after the start) until it holds, then runs then().
platform::Routine EverySecondUntil(std::function<bool()> done, std::function<void()> then) {
  do co_await platform::WaitSeconds{1.0};
  while (!done());
  then();
}

// still_ours is asked after the wait, not before it, so a change of the mask during those seconds
// cancels this hiding.
platform::Routine ShowFor(platform::GameObject* mask, double seconds, std::function<bool()> still_ours) {
  co_await platform::WaitSeconds{seconds};
  if (still_ours()) mask->SetActive(false);
}

// A missing or non-string member gives an empty string, which lets ReadData push one entry per
// record and keep its lists aligned.
std::string StringMember(const JsonMapper_1_0::JsonData& record, const char* key) {
  const JsonMapper_1_0::JsonData* value = record.ObjectValue.Find(key);
  return value && value->IsString() ? value->StringValue : std::string();
}

}  // namespace

platform::MethodTable<GameController> GameController::Methods() {
  using C = GameController;
  return {
      platform::MakeMethod<C>("VideoSound", &C::VideoSound),
      platform::MakeMethod<C>("ButtonTwoClick", &C::ButtonTwoClick),
      platform::MakeMethod<C>("ShowMaskPanel", &C::ShowMaskPanel),
      platform::MakeMethod<C>("ButtonSelfOrTogether", &C::ButtonSelfOrTogether),
      platform::MakeMethod<C>("OnPostRender2", &C::OnPostRender2),
  };
}

void GameController::Awake() { _instance = HandleAs<GameController>(); }

void GameController::Start() {
  // An empty id is turned into nullopt so that the folder and the table key are each requested
  // with their own default; param keeps the id as it was read.
  const std::optional<std::string> unit_id =
      RootScene::MenuManager::unitID.empty() ? std::nullopt : std::optional(RootScene::MenuManager::unitID);
  param = RootScene::MenuManager::unitID;
  xuhao_str = games::UnitFolder(unit_id, games::kDefaultUnitFolder);
  m_AuPath = "PY" + xuhao_str;
  ReadData(games::UnitKey(unit_id, kDataFallback));

  // Picture i of a round stays at the index of its name in xuanxiang_ImgLis; Init depends on that
  // when it deals and when it logs. With folder "03" and name "a1" the path is
  // "PY03/jiayouzhan/Sprites/a1.png".
  AllQuestionImg_Lis.clear();
  for (const std::vector<std::string>& names : xuanxiang_ImgLis) {
    auto& pictures = AllQuestionImg_Lis.emplace_back();
    for (const std::string& name : names)
      pictures.push_back(CorvixEngine::Tools::LoadResourceByPath<platform::Sprite>(
          fmt::format("{}/jiayouzhan/Sprites/{}.png", m_AuPath, name)));
  }
  // One clip entry is pushed for each name, even an empty one, so the index into letter_Clip is
  // the round number.
  letter_Clip.clear();
  for (const std::string& name : audio_name)
    letter_Clip.push_back(CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>(
        fmt::format("{}/jiayouzhan/Audios/{}.mp3", m_AuPath, name)));

  audioSources.clear();
  for (platform::AudioSource* source : gameObject().GetComponents<platform::AudioSource>())
    audioSources.push_back(source->HandleAs<platform::AudioSource>());
  if (Panel_Two) Panel_Two->SetActive(false);
  if (Panel_One) Panel_One->SetActive(true);
  if (LetterObj) LetterObj->SetActive(true);
  Register();

  const auto self = HandleAs<GameController>();
  Own(LinerenderAnimation::writeAutoFinish.Connect([self](LinerenderAnimation&) {
    if (GameController* c = self.Get()) c->OnWriteAutoFinish();
  }));
  Own(LinerenderAnimation::writeStep.Connect([self](const std::string& step) {
    if (GameController* c = self.Get()) c->OnWriteStep(step);
  }));
}

void GameController::OnDestroy() {
  // The menu's buttons may already be gone at this point, so each handle is tested before its
  // listener is removed.
  for (const ClickListener& click : clicks_)
    if (click.button) click.button->on_click.RemoveListener(click.id);
  clicks_.clear();
  if (_ews && phone_listener_) _ews->_complex_handler.RemoveListener(*phone_listener_);
  phone_listener_.reset();
  // A newer controller may have registered itself in Awake before this one is destroyed; its
  // registration must survive.
  if (_instance.Get() == this) _instance.Reset();
}

// Each object record adds exactly one entry to each of the four lists, so index r means the same
// round in all of them. A missing asset, a parse error or an unknown unit leaves the lists empty,
// and Init then ends the part at once because round 0 is already past the end.
void GameController::ReadData(const std::string& unit) {
  currentUnit_Zimu.clear();
  currentUnit_Bihua.clear();
  xuanxiang_ImgLis.clear();
  audio_name.clear();
  const auto text = CorvixEngine::Tools::LoadResourceByPath<platform::TextAsset>(kTable);
  JsonMapper_1_0::JsonData table;
  try {
    if (text) table = JsonMapper_1_0::JsonMapper::ToObject<JsonMapper_1_0::JsonData>(text->Text());
  } catch (const std::exception& e) {
    platform::Log::Error(fmt::format("{}: {}", kTable, e.what()));
  }
  const JsonMapper_1_0::JsonData* rounds = table.IsObject() ? table.ObjectValue.Find(unit) : nullptr;
  if (!rounds || !rounds->IsArray())
    platform::Log::Error(fmt::format("{} has no rounds for unit \"{}\"", kTable, unit));
  // Gives the conditional below a second lvalue of the same type, so the loop binds to the parsed
  // array instead of copying it.
  static const std::vector<JsonMapper_1_0::JsonData> kNoRounds;
  for (const JsonMapper_1_0::JsonData& record : rounds && rounds->IsArray() ? rounds->ArrayValue : kNoRounds) {
    // Skipped before anything is pushed; a partial entry would shift every later round in some
    // lists only.
    if (!record.IsObject()) continue;
    currentUnit_Zimu.push_back(StringMember(record, "zimu"));
    currentUnit_Bihua.push_back(StringMember(record, "bihua"));
    // Added before the member is looked up, so a record without pictures still gets an empty list
    // of its own.
    std::vector<std::string>& names = xuanxiang_ImgLis.emplace_back();
    if (const JsonMapper_1_0::JsonData* pictures = record.ObjectValue.Find("Pic_name"); pictures && pictures->IsArray())
      for (const JsonMapper_1_0::JsonData& name : pictures->ArrayValue)
        if (name.IsString()) names.push_back(name.StringValue);
    audio_name.push_back(StringMember(record, "Audio_name"));
  }
  // The same keys in two forms: the list that the rounds walk through, and its JSON text, for
  // example ["a","o"].
  question_Lis = currentUnit_Zimu;
  tigan_str = JsonMapper_1_0::JsonMapper::ToJson(currentUnit_Zimu);
}

// Adds a click listener and records its id in clicks_, from which OnDestroy removes it. A null
// button is passed over, so a menu without that control needs no test at the call.
template <typename F>
void GameController::OnClick(platform::Button* button, F handler) {
  if (!button) return;
  const auto self = HandleAs<GameController>();
  const auto id = button->on_click.AddListener([self, handler] {
    if (GameController* c = self.Get()) (c->*handler)();
  });
  clicks_.push_back({button->HandleAs<platform::Button>(), id});
}

void GameController::Register() {
  if (rowMajorNavi) {
    // The navigator is attached but switched off; the first model started by Init enables it.
    Navigator::Do("AttachCursorNavi", rowMajorNavi.Get(), nullptr);
    rowMajorNavi->SetEnabled(false);
  }
  playmode_ = Navigator::Register("playmode");
  // std::any remembers the exact static type it is given, so the cast to the interface pointer and
  // the explicit std::string matter: a bare this or a string literal would be stored as another
  // type and fail a cast to the expected one.
  playmode_->Do("Bind", {std::any(static_cast<PlayMode::DoubleMode*>(this))})
      .Do("SetIndex", {std::any(std::string("write_pinyin.html"))})
      .Do("ClearMode", {});

  // Turns a pointer that may be null into a handle, empty when the menu has no such control.
  auto handle = [](auto* component) {
    using T = std::remove_pointer_t<decltype(component)>;
    return component ? component->template HandleAs<T>() : platform::Handle<T>();
  };
  _ews = handle(Navigator::Get<QEVUtils_1_0::EmbeddedWebServer>("playmode_ews"));
  single_toggle = handle(Navigator::Get<platform::Button>("playmode_single"));
  double_toggle = handle(Navigator::Get<platform::Button>("playmode_double"));
  erweima_Panel = handle(Navigator::Get<QEVUtils_1_0::QRCodePanel>("playmode_QRCodePanel"));
  if (double_toggle) double_toggle->gameObject().SetActive(true);

  if (_ews) {
    // Drops whatever listened to the simple event before; the game itself listens to the complex
    // one, and keeps that listener's id for removal.
    _ews->_simple_handler.RemoveAllListeners();
    const auto self = HandleAs<GameController>();
    phone_listener_ = _ews->_complex_handler.AddListener([self](const platform::net::ListenerRequest* request) {
      if (GameController* c = self.Get()) c->OnPhoneRequest(request);
    });
  }
  OnClick(Navigator::Get<platform::Button>("playmode_quitDoubleModeOK"), &GameController::OnQuitDoubleModeOK);
  OnClick(Navigator::Get<platform::Button>("playmode_quitDoubleModeNO"), &GameController::OnQuitDoubleModeNO);
  OnClick(single_toggle.Get(), &GameController::OnSingleModeClick);
  OnClick(double_toggle.Get(), &GameController::OnDoubleModeClick);

  const auto self = HandleAs<GameController>();
  // Start begins no round. Round 0 waits until this stored function is called.
  Navigator::Set("dialog_ok", std::function<void()>([self] {
                   if (GameController* c = self.Get()) c->Init();
                 }));
}

// The single-letter table is asked first, so a key found in both takes its stroke count. A letter
// with strokcount 3 gives 3; a key whose moreCut entry has two elements gives 2.
std::optional<int> GameController::PicksOf(const std::string& key) const {
  if (const auto it = cut.find(key); it != cut.end()) return it->second.strokcount;
  if (const auto it = moreCut.find(key); it != moreCut.end()) return static_cast<int>(it->second.size());
  return std::nullopt;
}

std::vector<GameObject*> GameController::AnswerButtons() const {
  return AnswerPanel ? AnswerPanel->Children() : std::vector<GameObject*>();
}

// Looked up afresh at each use because many callers run after a wait. The result can be null, and
// callers have to test it.
LinerenderAnimation* GameController::Animator() const {
  if (LinerenderAnimation* animator = LinerenderAnimation::_instance.Get()) return animator;
  return LetterObj ? LetterObj->GetComponentInChildren<LinerenderAnimation>(true) : nullptr;
}

// Steps nested inside a step are added as they start, so the chain can be stopped at whatever
// stage it has reached. Handles of finished steps stay in the list until StopRoundWork clears it.
void GameController::Later(double seconds, std::function<void()> call) {
  round_work_.push_back(StartRoutine(Wait(seconds, std::move(call))));
}

// Can run from inside round work: the last step of the win sequence calls Init, which calls this
// while that step's own handle is still in the list. Waits started by DelayTime and
// ShowMask(timer) are not in the list and carry on.
void GameController::StopRoundWork() {
  for (const platform::RoutineHandle& work : round_work_) StopRoutine(work);
  round_work_.clear();
  StopRoutine(model_wait_);
}

void GameController::ShowMask() {
  ++mask_generation_;
  if (maskPanel) maskPanel->SetActive(true);
}

void GameController::HideMask() {
  ++mask_generation_;
  if (maskPanel) maskPanel->SetActive(false);
}

void GameController::ShowMask(float timer) {
  ShowMask();
  if (!maskPanel) return;
  // Example: a timed showing remembers generation 5, then HideMask makes it 6 and another ShowMask
  // 7. When the first timer ends, 5 differs from 7 and the mask stays up.
  const int generation = mask_generation_;
  StartRoutine(ShowFor(maskPanel.Get(), timer, [this, generation] { return generation == mask_generation_; }));
}

void GameController::ShowMaskPanel(float timer) { ShowMask(timer); }

// Not round work: a new round does not cancel this call.
void GameController::DelayTime(float timer, std::function<void()> call) { StartRoutine(Wait(timer, std::move(call))); }

void GameController::SetAnswerButtonsInteractable(bool interactable) {
  for (GameObject* button : AnswerButtons())
    if (auto* b = button->GetComponent<platform::Button>()) b->SetInteractable(interactable);
}

void GameController::HideBadges() {
  // An answer button keeps its picture in child 0 and its badge in child 2.
  for (GameObject* button : AnswerButtons())
    if (GameObject* badge = button->GetChild(2)) badge->SetActive(false);
}

// Replaces all targets. Null entries are dropped, so callers can pass controls that may be absent,
// and the cursor goes to the first target left, which makes the order of the list matter.
void GameController::FocusOn(const std::vector<GameObject*>& targets) {
  if (!rowMajorNavi) return;
  rowMajorNavi->_targets.clear();
  for (GameObject* target : targets)
    if (target) rowMajorNavi->_targets.push_back(target->SelfHandle());
  rowMajorNavi->SuperAutoNavi(10);
  if (!rowMajorNavi->_targets.empty()) rowMajorNavi->SetPos(rowMajorNavi->_targets.front().Get());
}

GameObject* GameController::MenuControl(const char* key) const { return Navigator::Get(key); }

void GameController::Init() {
  // Comes first so that a step left from the previous round cannot act on the new one.
  StopRoundWork();
  // Also guards the indexing by huihe further down.
  if (huihe >= static_cast<int>(question_Lis.size())) {
    EndPart();
    return;
  }
  NotDrawing();
  const std::vector<GameObject*> buttons = AnswerButtons();
  // The previous round may have hidden buttons it had no picture for, so all are shown before
  // dealing.
  for (GameObject* button : buttons) button->SetActive(true);
  HideBadges();
  isBlue = false;
  if (Video_Btn) Video_Btn->SetInteractable(true);
  if (win_ParticleObj) win_ParticleObj->SetActive(false);
  answer_Lis.clear();
  temp = 1;
  SetAnswerButtonsInteractable(true);

  const std::vector<std::shared_ptr<platform::Sprite>>& pictures = AllQuestionImg_Lis.at(huihe);
  // Indices are shuffled rather than the pictures, so the stored lists keep their writing order.
  // With three pictures and order 2, 0, 1, button 0 shows picture 2, button 1 shows picture 0,
  // button 2 shows picture 1, and a fourth button is hidden.
  std::vector<size_t> order(pictures.size());
  std::iota(order.begin(), order.end(), 0);
  order = CorvixEngine::Tools::RandomOrder(std::move(order));
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (i >= order.size()) {
      buttons[i]->SetActive(false);
      continue;
    }
    if (GameObject* face = buttons[i]->GetChild(0))
      if (auto* image = face->GetComponent<platform::Image>()) image->sprite = pictures[order[i]];
  }
  if (pictures.size() > buttons.size())
    platform::Log::Error(
        fmt::format("round {} has {} pictures for {} answer buttons", huihe, pictures.size(), buttons.size()));

  const std::string& key = question_Lis[huihe];
  std::string dealt;
  for (size_t i : order) dealt += " " + (i < xuanxiang_ImgLis[huihe].size() ? xuanxiang_ImgLis[huihe][i] : "?");
  platform::Log::Info(fmt::format("writing game: round {} \"{}\" dealt{}", huihe, key, dealt));
  const std::optional<int> picks = PicksOf(key);
  if (!picks) {
    platform::Log::Error(fmt::format("round {}: \"{}\" is in no letter table; going on to the next round", huihe, key));
    // The round number grows before the call, so a run of unknown keys ends at the size check
    // above at the latest.
    ++huihe;
    Init();
    return;
  }
  currentBihua_Count = *picks;
  const std::vector<std::string>& names = xuanxiang_ImgLis[huihe];
  // The first names of a round are its right answers in order and the rest are decoys. Four names
  // with a count of 3 give the first three as answers; a list shorter than the count is taken
  // whole.
  answer_Lis.assign(names.begin(), names.begin() + std::min<size_t>(names.size(), currentBihua_Count));

  if (LetterObj) LetterObj->SetActive(true);
  if (LinerenderAnimation* animator = Animator()) animator->SetLetter(key);
  currentZimu = key;
  model_round_ = static_cast<size_t>(huihe);
  // Stays up through the whole model animation; OpenPicking takes it down if nothing has done so
  // earlier.
  ShowMask();
  Later(1.0, [this] {
    if (LinerenderAnimation* animator = Animator()) animator->PlayAnimation(true);
    if (rowMajorNavi) rowMajorNavi->SetEnabled(true);
    // While the model draws, the cursor can reach only the control for the two-player mode.
    FocusOn({MenuControl("playmode_double")});
    isPlaying = true;
    PlayAnimationIsOK();
  });
}

// Stops the wait before it, so a model restarted midway cannot open the picking twice. Without an
// animator the test stays false, and the wait runs until it is stopped.
void GameController::WhenModelDrawn(float fraction, std::function<void()> then) {
  StopRoutine(model_wait_);
  model_wait_ = StartRoutine(EverySecondUntil(
      [this, fraction] {
        LinerenderAnimation* animator = Animator();
        return animator && animator->AllDrawnBeyond(fraction);
      },
      std::move(then)));
}

// Shared by a new round and by VideoSound. The buttons locked here are unlocked again in
// OpenPicking.
void GameController::PlayAnimationIsOK() {
  HideBadges();
  if (Video_Btn) Video_Btn->SetInteractable(false);
  SetAnswerButtonsInteractable(false);
  WhenModelDrawn(kModelDrawn, [this] { OpenPicking(); });
}

void GameController::OpenPicking() {
  // Gathered before the pause and left empty in phone mode. The mode is asked again after the
  // pause, since it can change in between.
  std::vector<GameObject*> shown;
  if (!InPhoneMode())
    for (GameObject* button : AnswerButtons())
      if (button->ActiveSelf()) shown.push_back(button);
  Later(1.5, [this, shown] {
    if (!InPhoneMode()) {
      // The answer buttons go in first, so the cursor lands on the first one shown.
      std::vector<GameObject*> targets = shown;
      targets.push_back(Video_Btn ? &Video_Btn->gameObject() : nullptr);
      targets.push_back(MenuControl("playmode_double"));
      FocusOn(targets);
    }
    // Wipes the model, so the picking starts with no strokes drawn.
    if (LinerenderAnimation* animator = Animator()) animator->SetAllPercent(0);
    if (InPhoneMode()) EndReplay();
    if (Video_Btn) Video_Btn->SetInteractable(true);
    HideMask();
    SetAnswerButtonsInteractable(true);
    // isPlaying outlasts the unlocking by two seconds, so it falls 3.5 seconds after the model was
    // found drawn.
    Later(2.0, [this] { isPlaying = false; });
  });
}

void GameController::OnWriteStep(const std::string& step) {
  // The blue replay gets no stroke voices because the energy sound is playing.
  if (isBlue || step.size() != 1) return;  // a multi-letter key's steps name no stroke
  const std::string& key = InPhoneMode() ? letterPhone : currentZimu;
  // The letter from the phone need not belong to this unit; for such a letter no stroke is named.
  if (!IsUnitKey(key)) return;
  PlayStepVoice(step, key);
}

void GameController::PlayStepVoice(const std::string& step, const std::string& key) {
  const auto letter = cut.find(key);
  if (letter == cut.end()) return;
  // A letter with a single stroke has its own clip, whatever digit the step carries.
  if (letter->second.strokcount == 1) {
    PlaySound(yibiEnd_Clip);
    return;
  }
  const std::shared_ptr<platform::AudioClip> voices[] = {diyibi_Clip, dierbi_Clip, disanbi_Clip, disibi_Clip};
  // Steps count from 0: "0" plays the first clip and "2" the third. "7", or a character that is no
  // digit, falls outside the four clips and stays silent.
  const int k = step[0] - '0';
  if (k >= 0 && k < 4) PlaySound(voices[k]);
}

bool GameController::IsUnitKey(const std::string& key) const {
  return std::find(question_Lis.begin(), question_Lis.end(), key) != question_Lis.end();
}

std::optional<size_t> GameController::VoiceRound(const std::string& key) const {
  if (!InPhoneMode())  // the round whose model is shown: the win sequence moves huihe on before its replay ends
    return model_round_ < question_Lis.size() && question_Lis[model_round_] == key ? std::optional(model_round_)
                                                                                   : std::nullopt;
  // If a key occurs in several rounds, the first of them supplies the voice.
  const auto it = std::find(question_Lis.begin(), question_Lis.end(), key);
  return it == question_Lis.end() ? std::nullopt : std::optional<size_t>(it - question_Lis.begin());
}

// Runs at the end of the blue replay as well as of the model.
void GameController::OnWriteAutoFinish() {
  const std::optional<size_t> round = VoiceRound(InPhoneMode() ? letterPhone : currentZimu);
  if (!round) return;
  if (platform::AudioSource* source = audioSources.empty() ? nullptr : audioSources[0].Get();
      source && source->IsActiveAndEnabled()) {
    // Stopping and clearing the loop flag also ends the energy sound that BlueReplay leaves
    // looping on this source, even if the round has no clip of its own.
    source->Stop();
    source->SetLoop(false);
    if (*round < letter_Clip.size() && letter_Clip[*round]) {
      source->SetClip(letter_Clip[*round]);
      source->Play();
    }
  }
  // The mask comes down after the voice has had 2.5 seconds, unless it was shown or hidden again
  // in the meantime.
  const int generation = mask_generation_;
  Later(2.5, [this, generation] {
    if (generation == mask_generation_) HideMask();
  });
}

void GameController::PlaySound(const std::shared_ptr<const platform::AudioClip>& clip) {
  platform::AudioSource* source = audioSources.empty() ? nullptr : audioSources[0].Get();
  if (!source || !clip || !source->IsActiveAndEnabled()) return;
  // The loop flag belongs to the source, not to the clip, so a sound looping there loses it too.
  source->SetLoop(false);
  source->PlayOneShot(clip);
}

void GameController::Next() {
  if (win_ParticleObj) win_ParticleObj->SetActive(true);
  DelayNext();
}

// The steps add up: wipe after 1.0 second, blue replay at 1.2, polling from 1.7 with its first
// test at 2.7. The next round therefore starts 5.2 seconds after the key was completed at the
// earliest.
void GameController::DelayNext() {
  ShowMask();
  if (Video_Btn) Video_Btn->SetInteractable(false);
  Later(1.0, [this] {
    if (LinerenderAnimation* animator = Animator()) animator->SetAllPercent(0);
    Later(0.2, [this] {
      BlueReplay();
      Later(0.5, [this] {
        // Kept in round_work_ instead of going through WhenModelDrawn, so it leaves model_wait_
        // alone.
        round_work_.push_back(StartRoutine(EverySecondUntil(
            [this] {
              LinerenderAnimation* animator = Animator();
              return animator && animator->AllDrawnBeyond(kBlueDrawn);
            },
            [this] {
              // With four rounds, finishing round 3 makes this 4 and ends the part; otherwise Init
              // deals the new number after a pause.
              ++huihe;
              if (huihe >= static_cast<int>(question_Lis.size())) EndPart();
              else Later(2.5, [this] { Init(); });
            })));
      });
    });
  });
}

void GameController::BlueReplay() {
  LinerenderAnimation* animator = Animator();
  if (animator)
    for (const auto& drawer : animator->Drawers())
      if (drawer)
        if (auto* line = drawer->GetComponent<platform::LineRenderer>()) line->start_color = line->end_color = kBlue;
  // Set before the animation starts, so that even its first step finds the stroke voices switched
  // off.
  isBlue = true;
  if (animator) animator->PlayAnimation(true);
  if (platform::AudioSource* source = audioSources.empty() ? nullptr : audioSources[0].Get();
      source && source->IsActiveAndEnabled() && nengliang_Clip) {
    source->SetClip(nengliang_Clip);
    // Loops because the length of the replay depends on the letter; OnWriteAutoFinish ends it.
    source->SetLoop(true);
    source->Play();
  }
  FocusOn({MenuControl("playmode_double")});
}

void GameController::EndPart() {
  if (LetterObj) LetterObj->SetActive(true);
  DelayTranslataScene();
}

void GameController::DelayTranslataScene() {
  // Part of the round work, so a StopRoundWork within this second cancels the hand-over to the
  // shell.
  Later(1.0, [] { Navigator::Next(); });
}

// Repeats the model for the same round: huihe, the dealt pictures and answer_Lis stay, while temp
// returns to 1 and the badges are hidden, so the picking begins again from the first answer.
void GameController::VideoSound() {
  StopRoundWork();
  temp = 1;
  SetAnswerButtonsInteractable(false);
  if (LinerenderAnimation* animator = Animator()) animator->SetAllPercent(0);
  FocusOn({MenuControl("playmode_double")});
  if (Video_Btn) Video_Btn->SetInteractable(false);
  Later(1.0, [this] {
    if (LinerenderAnimation* animator = Animator()) animator->PlayAnimation(true);
    isPlaying = true;
    PlayAnimationIsOK();
  });
}

void GameController::OnModeChanged(int) { throw Navigator::NotImplemented("GameController.OnModeChanged"); }

void GameController::OnMessaged(std::string v) { platform::Log::Error(v); }

void GameController::OnScanSucceed() { throw Navigator::NotImplemented("GameController.OnScanSucceed"); }

}  // namespace PY_Jiayouzhan
