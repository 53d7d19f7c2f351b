/*
 * Runs a card-matching game in which a word card and its picture card have to be turned up
 * together. InitData starts or restarts the round given by huihe: it drops the old attempt, reads
 * the unit's lists and deals a layout. TurnCard collects turned cards in current_AllTrans, and
 * CiCardIsSure judges two of them and schedules RightPair or WrongPair. When the matched cards
 * equal the cards dealt, WonRound plays the closing scene and calls InitData for the next round or
 * leaves through Navigator. Delayed steps are kept in attempt_work_ so that a restart can stop
 * them.
 */
#include "games/quiz/card_matching/game_controller.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundation/corvix/resource_loader.h"
#include "games/common/game_kit.h"
#include "games/common/unit_folder.h"
#include "games/quiz/card_matching/panel.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/tween/tween.h"
#include "platform/ui/selectable.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"

namespace Fanfankan_1_0 {
namespace {

using platform::GameObject;

void SetWalking(GameObject* figure, const char* flag, bool value) {
  if (auto* animator = figure ? figure->GetComponent<platform::Animator>() : nullptr) animator->SetBool(flag, value);
}

void SetInteractable(GameObject* card, bool interactable) {
  if (auto* button = card ? card->GetComponent<platform::Button>() : nullptr) button->SetInteractable(interactable);
}

}  // namespace

void GameController::Awake() { _instance = HandleAs<GameController>(); }

void GameController::OnDestroy() {
  // The shared handle is cleared only if it still points here, so a controller that has already
  // taken over keeps its place.
  if (_instance.Get() == this) _instance.Reset();
}

void GameController::Start() {
  const std::optional<std::string> unit_id = games::MenuUnitId();
  param = unit_id.value_or("");
  xuhao_str = games::UnitFolder(unit_id, games::kDefaultUnitFolder);
  m_AuPath = "PY" + xuhao_str;
  if (auto* source = GetComponent<platform::AudioSource>()) audioSource = source->HandleAs<platform::AudioSource>();
  Register();
  InitData();
}

void GameController::Register() {
  if (rowMajorNavi) Navigator::Do("AttachCursorNavi", rowMajorNavi.Get(), {});
  const auto self = HandleAs<GameController>();
  // "dialog_ok" deals the current round afresh; huihe is left as it is, so rounds already won are
  // not repeated.
  Navigator::Set("dialog_ok", std::function<void()>([self] {
                   if (GameController* c = self.Get()) c->InitData();
                 }));
}

// Fills the word, picture and voice lists so that index i means the same word in all of them; the
// pairing and the voice of a match depend on this. Returns false, after logging, when a list is
// missing or too few words remain.
bool GameController::ReadData() {
  zika_Str.clear();
  tuka_Str.clear();
  clipka_Str.clear();
  const JsonMapper_1_0::JsonData table = games::ReadTable(kTable);
  platform::Log::Info(fmt::format("huihe == {}", huihe));
  const std::string key = games::UnitKey(games::MenuUnitId(), kDataFallback);
  const JsonMapper_1_0::JsonData* unit = games::MemberOf(&table, key);
  const auto words = games::StringsOf(games::MemberOf(unit, "list_Z"));
  const auto pictures = games::StringsOf(games::MemberOf(unit, "list_C"));
  const auto voices = games::StringsOf(games::MemberOf(unit, "list_A"));
  if (!words || !pictures || !voices) {
    platform::Log::Error(
        fmt::format("{} has no lists \"list_Z\", \"list_C\" and \"list_A\" for unit \"{}\"", kTable, key));
    return false;
  }
  // The lists are cut to the shortest one, so no index lacks its word, picture or voice. Lists of
  // 12, 12 and 11 entries give 11 usable words, and it is this number that must reach
  // kWordsDrawnFrom.
  const size_t count = std::min({words->size(), pictures->size(), voices->size()});
  if (count < static_cast<size_t>(kWordsDrawnFrom)) {
    platform::Log::Error(
        fmt::format("{}: unit \"{}\" has {} words, fewer than {}", kTable, key, count, kWordsDrawnFrom));
    return false;
  }
  zika_Str.assign(words->begin(), words->begin() + count);
  tuka_Str.assign(pictures->begin(), pictures->begin() + count);
  clipka_Str.assign(voices->begin(), voices->begin() + count);

  // InitData reads the data again for every round and restart, so these lists are emptied first;
  // otherwise the new entries would land behind the old ones and the indexes would no longer
  // agree.
  cicard_Spr.clear();
  tucard_Spr.clear();
  cicard_Name.clear();
  tucard_Name.clear();
  audio_lis.clear();
  for (size_t i = 0; i < count; ++i) {
    cicard_Spr.push_back(
        CorvixEngine::Tools::LoadResourceByPath<platform::Sprite>(m_AuPath + "/Sprites/" + zika_Str[i] + ".png"));
    tucard_Spr.push_back(
        CorvixEngine::Tools::LoadResourceByPath<platform::Sprite>(m_AuPath + "/Sprites/" + tuka_Str[i] + ".png"));
    cicard_Name.push_back(zika_Str[i]);
    tucard_Name.push_back(tuka_Str[i]);
  }
  // The voice folder is worked out separately from m_AuPath because it has its own fallback when
  // the menu gives no unit.
  const std::string voices_root = "PY" + games::UnitFolder(games::MenuUnitId(), kVoiceFolderFallback);
  for (size_t i = 0; i < count; ++i)
    audio_lis.push_back(CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>(voices_root + "/Audios1/" +
                                                                                     clipka_Str[i] + ".mp3"));
  return true;
}

// Stops the delayed steps of the previous attempt, so that a late RightPair or WrongPair can't act
// on newly dealt cards, and takes down the mask they would have removed. WonRound is not in this
// list, so the InitData call at its end doesn't stop the routine it runs in.
void GameController::ForgetAttempt() {
  for (const platform::RoutineHandle& work : attempt_work_) StopRoutine(work);
  attempt_work_.clear();
  current_AllTrans.clear();
  singleOrDouble = 0;
  games::SetActive(maskpanel.Get(), false);
}

// The current layout is the last child of guanka_ParentTran, or null if there is none.
GameObject* GameController::Layout() const {
  return guanka_ParentTran && guanka_ParentTran->ChildCount() > 0
             ? guanka_ParentTran->GetChild(guanka_ParentTran->ChildCount() - 1)
             : nullptr;
}

// The cards are the children of the layout's first child, so anything else placed under that
// holder would count as a card, both for the navigator and for the winning total.
std::vector<GameObject*> GameController::Cards() const {
  GameObject* holder = games::ChildAt(Layout(), {0});
  return holder ? holder->Children() : std::vector<GameObject*>();
}

// Can be called at any point of a round. It puts back everything WonRound moves or hides, so a new
// round starts from the same scene as the first one. Each failure ends the part at once instead of
// leaving a half-dealt table.
void GameController::InitData() {
  ForgetAttempt();
  if (!ReadData()) {
    games::EndPartForBadData(kGame, "the unit's words cannot make a round");
    return;
  }
  // Rounds count from 1 and the layouts from 0, so round 1 uses guanka_Obj[0].
  if (huihe < 1 || huihe > static_cast<int>(guanka_Obj.size()) || !guanka_Obj[huihe - 1] || !guanka_ParentTran) {
    games::EndPartForBadData(kGame, fmt::format("the scene has no layout for round {}", huihe));
    return;
  }
  if (rowMajorNavi) rowMajorNavi->SetEnabled(true);
  if (door && doorOri_Pos) door->SetPosition(doorOri_Pos->Position());
  if (pibbon_Trans) {
    pibbon_Trans->SetActive(true);
    if (pibbon_OriTrans) pibbon_Trans->SetPosition(pibbon_OriTrans->Position());
  }
  if (pibbon_Trans2) {
    pibbon_Trans2->SetActive(false);
    pibbon_Trans2->SetLocalScale({0.6f, 0.6f, 0.6f});
    // The second figure waits, hidden, at the spot where the first one ends its sideways walk, so
    // WonRound can swap them in place.
    if (pibbon_TarTrans) pibbon_Trans2->SetPosition(pibbon_TarTrans->Position());
  }
  SetWalking(pibbon_Trans.Get(), "zou", false);
  SetWalking(pibbon_Trans2.Get(), "zou", false);
  fanpai_Count = 0;
  // Old layouts are removed before the new one is created, since Layout and Cards expect the
  // current one under this parent.
  for (GameObject* old : guanka_ParentTran->Children()) engine().DestroyImmediate(old);
  GameObject* layout =
      platform::Instantiate(*guanka_Obj[huihe - 1], guanka_ParentTran.Get(), platform::Placement::Reset);
  // Dealt is asked right after the layout is created, so the panel must have finished dealing by
  // the time Instantiate returns.
  const Panel* panel = layout ? layout->GetComponent<Panel>() : nullptr;
  if (!panel || !panel->Dealt()) {
    games::EndPartForBadData(kGame, fmt::format("round {} could not be dealt", huihe));
    return;
  }
  const auto self = HandleAs<GameController>();
  // The navigator receives the cards 0.2 seconds after the deal. The step belongs to the attempt,
  // so a restart within that time drops it.
  attempt_work_.push_back(StartRoutine(games::AfterSeconds(0.2, [self] {
    GameController* c = self.Get();
    if (!c || !c->rowMajorNavi) return;
    c->rowMajorNavi->_targets = games::HandlesOf(c->Cards());
    c->rowMajorNavi->SuperAutoNavi(10);
    if (!c->rowMajorNavi->_targets.empty()) c->rowMajorNavi->SetPos(c->rowMajorNavi->_targets.front().Get());
  })));
}

// Word names are searched before picture names, so a name found in both lists gives the word's
// index. An unknown name gives 0, the same as the first entry.
int GameController::CurrentIndex(const std::string& cur_name) const {
  if (auto it = std::find(cicard_Name.begin(), cicard_Name.end(), cur_name); it != cicard_Name.end())
    return static_cast<int>(it - cicard_Name.begin());
  if (auto it = std::find(tucard_Name.begin(), tucard_Name.end(), cur_name); it != tucard_Name.end())
    return static_cast<int>(it - tucard_Name.begin());
  return 0;
}

void GameController::TurnCard(ButtonController& card) {
  // singleOrDouble counts the cards turned in this try. The first card finds 0 and makes it 1, the
  // second finds 1 and makes it 2; at 2 no further card turns until RightPair or WrongPair sets it
  // back to 0.
  if (singleOrDouble == 0 || singleOrDouble % 2 == 1) {
    GameObject& object = card.gameObject();
    // A turned card can't be pressed again, so it can't be paired with itself.
    SetInteractable(&object, false);
    TweenRotation(object, {0, 180, 0}, 0.2f);
    PlaySound(sound_da);
    ++singleOrDouble;
    current_AllTrans.push_back(object.SelfHandle());
  }
  if (current_AllTrans.size() > 1 && current_AllTrans.size() % 2 == 0) CiCardIsSure();
}

// Judges the last two turned cards under the mask, which stays up until 0.8 seconds after the
// result. The result is delayed, 1.5 seconds for a match and 1 second for a miss, so both faces
// can be seen first.
void GameController::CiCardIsSure() {
  games::SetActive(maskpanel.Get(), true);
  if (current_AllTrans.size() < 2) return;
  auto* last = current_AllTrans.back() ? current_AllTrans.back()->GetComponent<ButtonController>() : nullptr;
  const auto& before = current_AllTrans[current_AllTrans.size() - 2];
  auto* second = before ? before->GetComponent<ButtonController>() : nullptr;
  // A match needs the same word on cards of different kinds: word 3 as text and word 3 as picture
  // match, two text cards of word 3 don't. A negative word never matches, so two cards without a
  // word are not taken for a pair.
  const bool pair =
      last && second && last->Word() >= 0 && last->Word() == second->Word() && last->CardKind() != second->CardKind();
  if (pair) {
    // Kept in a member because RightPair and WonRound run later and take the voice from it.
    audio_index = last->Word();
    platform::Log::Error("词卡is对应---------------");
    PlaySound(good_clip);
    DelayTime(1.5f, [this] { RightPair(); });
  } else {
    platform::Log::Error("词卡false对应---------------");
    DelayTime(1.0f, [this] { WrongPair(); });
  }
}

void GameController::BackCard() {
  // Starts at the second to last card. The size test keeps the unsigned subtraction from wrapping
  // round when fewer than two cards are held.
  for (size_t i = current_AllTrans.size() >= 2 ? current_AllTrans.size() - 2 : 0; i < current_AllTrans.size(); ++i)
    if (GameObject* card = current_AllTrans[i].Get()) {
      TweenRotation(*card, {0, 0, 0}, 0.2f);
      SetInteractable(card, true);
    }
  current_AllTrans.clear();
  platform::Log::Info(fmt::format("current_AllTrans.Count==={}", current_AllTrans.size()));
}

// The cards need 0.2 seconds to turn back and the mask goes after 0.8, so they lie face down again
// before it is lifted.
void GameController::WrongPair() {
  BackCard();
  PlaySound(bad_clip);
  singleOrDouble = 0;
  DelayTime(0.8f, [this] { games::SetActive(maskpanel.Get(), false); });
}

// Matched cards stay face up and can't be pressed, because they leave current_AllTrans without
// passing through BackCard. Each match adds two to fanpai_Count; with eight cards the fourth pair
// brings it to 8 and wins the round.
void GameController::RightPair() {
  const auto voice =
      audio_index >= 0 && audio_index < static_cast<int>(audio_lis.size()) ? audio_lis[audio_index] : nullptr;
  PlaySound(voice);
  singleOrDouble = 0;
  current_AllTrans.clear();
  fanpai_Count += 2;
  DelayTime(0.8f, [this] { games::SetActive(maskpanel.Get(), false); });
  if (fanpai_Count != static_cast<int>(Cards().size())) return;
  platform::Log::Error("胜利喽----稍后前往下一关");
  if (rowMajorNavi) rowMajorNavi->SetEnabled(false);
  PlaySound(voice);
  StartRoutine(WonRound());
}

// Plays the closing scene as a chain of timed steps: the voice, the fireworks, the door, a walk
// sideways and a walk through the door. The waits are matched to the tweens and delayed steps
// started before them, so a changed duration needs its wait changed too.
platform::Routine GameController::WonRound() {
  const auto voice =
      audio_index >= 0 && audio_index < static_cast<int>(audio_lis.size()) ? audio_lis[audio_index] : nullptr;
  co_await platform::WaitSeconds{games::LengthOf(voice)};
  if (guanka_ParentTran)
    for (GameObject* layout : guanka_ParentTran->Children()) engine().Destroy(layout);
  games::SetActive(yanhua_ParticleObj.Get(), true);
  co_await platform::WaitSeconds{1};
  platform::Log::Info("开启后第一秒");
  if (door && doorTar_Pos) TweenPosition(*door, doorTar_Pos->Position(), 1);
  PlaySound(kaimen_clip);
  DelayTime(1, [this] {
    if (audioSource) audioSource->Stop();
  });
  SetWalking(pibbon_Trans.Get(), "win", false);
  // From here on InitData deals the next round, as huihe has moved on before the walk begins.
  ++huihe;
  co_await platform::WaitSeconds{1};
  platform::Log::Info("Pibbon移动横向----");
  if (pibbon_Trans && pibbon_TarTrans) TweenPosition(*pibbon_Trans, pibbon_TarTrans->Position(), 2);
  SetWalking(pibbon_Trans.Get(), "zou", true);
  if (audioSource) {
    // The walking sound loops through both walks. The delayed step further down stops it and
    // switches looping off again, since the same source also plays the single sounds of the next
    // round.
    audioSource->SetLoop(true);
    games::PlayVoice(audioSource.Get(), walk_clip);
  }
  co_await platform::WaitSeconds{2};
  platform::Log::Info("Pibbon移动纵向----");
  // The first figure has just finished its two-second walk to pibbon_TarTrans, where the second
  // has been waiting. The second then shrinks from 0.6 to 0.2 as it moves on.
  games::SetActive(pibbon_Trans.Get(), false);
  games::SetActive(pibbon_Trans2.Get(), true);
  SetWalking(pibbon_Trans2.Get(), "zou", true);
  if (pibbon_Trans2 && pibbon_TarTrans2) {
    TweenPosition(*pibbon_Trans2, pibbon_TarTrans2->Position(), 1.5f);
    TweenScale(*pibbon_Trans2, {0.2f, 0.2f, 0.2f}, 1.5f);
  }
  DelayTime(1.5f, [this] {
    if (!audioSource) return;
    audioSource->Stop();
    audioSource->SetLoop(false);
  });
  DelayTime(1.5f, [this] { games::SetActive(pibbon_Trans2.Get(), false); });
  // These two seconds outlast the 1.5-second steps above. A shorter wait would let InitData cancel
  // them through ForgetAttempt, and the walking sound would keep looping.
  co_await platform::WaitSeconds{2};
  platform::Log::Info("移动后即将切题");
  games::SetActive(yanhua_ParticleObj.Get(), false);
  // huihe was raised above, so after the last round it is kRounds + 1 and the game moves on.
  if (huihe <= kRounds) InitData();
  else Navigator::Next();
}

// Runs func later as part of the current attempt. Work started here is stopped by ForgetAttempt,
// so a step that must survive a restart can't use it.
void GameController::DelayTime(float timer, std::function<void()> func) {
  attempt_work_.push_back(StartRoutine(games::AfterSeconds(timer, std::move(func))));
}

void GameController::PlaySound(std::shared_ptr<platform::AudioClip> clip) {
  games::PlayVoice(audioSource.Get(), std::move(clip));
}

void GameController::TweenRotation(GameObject& trans, platform::Vec3 euler, float duration) {
  // Linear easing keeps the speed even for the whole duration. These tweens are not entered in
  // attempt_work_, so ForgetAttempt doesn't stop them.
  platform::DOLocalRotate(trans, euler, duration).SetEase(platform::Ease::Linear);
}

void GameController::TweenPosition(GameObject& trans, platform::Vec3 target, float duration) {
  platform::DOMove(trans, target, duration).SetEase(platform::Ease::Linear);
}

void GameController::TweenScale(GameObject& trans, platform::Vec3 scale, float duration) {
  platform::DOScale(trans, scale, duration).SetEase(platform::Ease::Linear);
}

}  // namespace Fanfankan_1_0
