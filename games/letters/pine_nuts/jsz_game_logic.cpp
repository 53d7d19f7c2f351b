/*
 * Runs a letter-listening game: Start loads and checks the unit's letters, and the "dialog_ok"
 * callback begins the first round. UseData hangs the nuts, OnStart walks the mascot in, and
 * OnPlayGame speaks one letter and opens the answers. OnClickLetter judges a press and leads to
 * the same letter again, to the next one, or through OnComplete to the next round. isStartAnswer
 * is the gate between these steps: only while it is set do presses count and the reminder clock in
 * Update run. curLettersList holds the letters still to be asked and cloneNutList the nuts still
 * hanging.
 */
#include "games/letters/pine_nuts/jsz_game_logic.h"

#include <fmt/format.h>

#include "foundation/corvix/random_order.h"
#include "foundation/corvix/resource_loader.h"
#include "foundation/corvix/tools.h"
#include "foundation/json_mapper/json_mapper.h"
#include "foundation/json_mapper/ordered_map.h"
#include "games/common/unit_folder.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/text.h"
#include "platform/scene/engine.h"
#include "platform/scene/object_copy.h"
#include "platform/ui/rect_transform.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"

namespace QEV_PICKPINENUTS_1_0 {

using games::letters::LengthOf;
using platform::GameObject;
using platform::Handle;

namespace {

constexpr const char* kGame = "pine-nut picking";

// Counts UTF-8 characters, not bytes, by skipping continuation bytes (those of the form 10xxxxxx).
// "ü" is the two bytes C3 BC, of which only C3 counts, so the result is 1; "zh" gives 2.
// SetFontSize picks the nut's size from this number.
size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

// ---- JSZ_DoublePlayers

void JSZ_DoublePlayers::Start() {
  Navigator::Do("AttachCursorNavi", rowMajorNavi.Get(), {});
  if (auto* hub = Navigator::Get<QEVUtils_1_0::MultiInputHelper>("MultiInputHelper"))
    multiInputHelper = hub->HandleAs<QEVUtils_1_0::MultiInputHelper>();
  Navigator::Register("replay");
  if (auto* button = Navigator::Get<platform::Button>("replay")) {
    btn_AudioAgain = button->HandleAs<platform::Button>();
    // The listener holds a handle instead of a plain pointer, so a press that comes after this
    // component is gone does nothing.
    auto self = HandleAs<JSZ_DoublePlayers>();
    again_listener_ = games::letters::ClickListener(button, [self] {
      if (self) self->PlayAgain.Invoke();
    });
  }
}

void JSZ_DoublePlayers::OnDestroy() {
  again_listener_.Reset();
  // The menu's button outlives the scene: give it back switched on.
  if (platform::Button* button = btn_AudioAgain.Get()) {
    // Two separate switches are restored because the game uses both: SetNutState turns the
    // button's enabled state off and on, OnPlayAgain its interactable state. Restoring just one
    // could leave the menu with a dead button.
    button->SetEnabled(true);
    button->SetInteractable(true);
  }
}

// Replaces the whole target list. The hear-again button goes in last, so the focus lands on a nut
// as long as one is left, and on hear-again when there is none. Null buttons are dropped, which
// covers a menu without a "replay" button.
void JSZ_DoublePlayers::SetTargetGroup(std::vector<platform::Button*> btns, int /*rows*/) {
  if (!rowMajorNavi) return;
  btns.push_back(btn_AudioAgain.Get());
  rowMajorNavi->_targets.clear();
  for (platform::Button* button : btns)
    if (button) rowMajorNavi->_targets.push_back(button->gameObject().SelfHandle());
  rowMajorNavi->SuperAutoNavi(100);
  if (!rowMajorNavi->_targets.empty()) rowMajorNavi->SetPos(rowMajorNavi->_targets.front().Get());
}

// ---- JSZ_GameLogic

platform::MethodTable<JSZ_GameLogic> JSZ_GameLogic::Methods() {
  return {platform::MakeMethod<JSZ_GameLogic>("InitGame", &JSZ_GameLogic::InitGame),
          platform::MakeMethod<JSZ_GameLogic>("InitTime", &JSZ_GameLogic::InitTime)};
}

void JSZ_GameLogic::Start() {
  const std::string& unit_id = RootScene::MenuManager::unitID;
  xuhao_str = games::UnitFolder(unit_id, games::kDefaultUnitFolder);
  param = unit_id;
  m_AuPath = "PY" + xuhao_str;
  // The table is searched by unit id, so an empty id must become a real key here, before ReadJson
  // uses it. The voice folder gets its own default from UnitFolder.
  lessonNum = unit_id.empty() ? kFallbackKey : unit_id;
  ReadJson();
  // The check stands before the listeners and "dialog_ok" are set up, so with bad data no round
  // can be started from here. The later methods rely on what it has established and don't test it
  // again.
  if (const std::string problem = DataProblem(); !problem.empty()) {
    ended_ = true;
    games::letters::EndPartForBadData(kGame, problem);
    return;
  }
  if (doublePlayer) {
    auto self = HandleAs<JSZ_GameLogic>();
    doublePlayer->PlayAgain.AddListener([self] {
      if (self) self->OnPlayAgain();
    });
  }
  auto self = HandleAs<JSZ_GameLogic>();
  // Nothing is dealt in Start itself; the first round waits for this callback. GetData has to run
  // before UseData, which draws from the lists it fills.
  Navigator::Set("dialog_ok", std::function<void()>([self] {
                   if (!self || self->ended_) return;
                   self->GetData();
                   self->UseData();
                   self->OnStart();
                 }));
}

void JSZ_GameLogic::OnDestroy() { again_.Kill(); }

// Looks up the record for lessonNum. jd is emptied first, so a missing table or unit leaves empty
// lists, which DataProblem then reports.
void JSZ_GameLogic::ReadJson() {
  jd = {};
  const auto table = games::letters::ReadBuiltInTable<JsonMapper_1_0::OrderedMap<std::string, JsonData>>(kGame, kTable);
  if (!table) return;
  if (const JsonData* record = table->Find(lessonNum)) jd = *record;
}

// Returns the first problem found, or "" when a round can be dealt. All letters of the unit are
// checked, not just seven, since UseData may draw any of them.
std::string JSZ_GameLogic::DataProblem() const {
  if (jd.list_AudioName.empty()) return fmt::format("no letters for unit {}", lessonNum);
  // Letters and voice names are paired by index in ShownText, so the two lists must be equally
  // long.
  if (jd.list_Letter.size() != jd.list_AudioName.size())
    return fmt::format("unit {} has {} letters for {} voice names", lessonNum, jd.list_Letter.size(),
                       jd.list_AudioName.size());
  // UseData cuts its shuffled lists down with resize. With too few entries resize would pad them
  // instead, giving nuts with empty names or null slots.
  if (jd.list_AudioName.size() < static_cast<size_t>(letterNumber))
    return fmt::format("unit {} has {} letters, fewer than {}", lessonNum, jd.list_AudioName.size(), letterNumber);
  if (itemParents.size() < static_cast<size_t>(letterNumber)) return "fewer than seven slots on the tree";
  if (!item) return "no nut template";
  for (const std::string& letter : jd.list_Letter)
    if (CharacterCount(letter) < 1 || CharacterCount(letter) > arr_ImageSize.size())
      return fmt::format("the letter \"{}\" of unit {} is not one to three characters long", letter, lessonNum);
  return "";
}

void JSZ_GameLogic::GetData() {
  lettersList = jd.list_Letter;
  lettersNameList = jd.list_AudioName;
}

std::string JSZ_GameLogic::ShownText(const std::string& voice_name) const {
  for (size_t i = 0; i < lettersNameList.size(); ++i)
    if (lettersNameList[i] == voice_name) return i < lettersList.size() ? lettersList[i] : "";
  return "";
}

// Both the pressed nut's name and the spoken one pass through here, so the two spellings match
// either way round: with "PY_y" spoken, a nut named "PY_i" becomes "PY_y" and is right.
std::string JSZ_GameLogic::Normalised(const std::string& voice_name) {
  if (voice_name == "PY_i") return "PY_y";
  if (voice_name == "PY_u") return "PY_w";
  return voice_name;
}

platform::Sequence JSZ_GameLogic::NewSequence() { return platform::Tweens::Sequence(*this); }

platform::Button* JSZ_GameLogic::ButtonOf(const Handle<GameObject>& nut) const {
  return nut ? nut->GetComponent<platform::Button>() : nullptr;
}

// Deals one round. Slots and voice names are shuffled independently and each cut to letterNumber,
// so both the choice of letters and their places change from round to round. It appends to
// cloneNutList, so the nuts of an earlier round must be cleared first.
void JSZ_GameLogic::UseData() {
  std::vector<Handle<GameObject>> slots = CorvixEngine::Tools::RandomOrder(itemParents);
  slots.resize(letterNumber);
  curLettersList = CorvixEngine::Tools::RandomOrder(lettersNameList);
  curLettersList.resize(letterNumber);
  for (int k = 0; k < letterNumber; ++k) {
    if (!slots[k]) continue;
    GameObject* nut = platform::Instantiate(*item, slots[k].Get(), platform::Placement::Reset);
    if (!nut) continue;
    nut->SetActive(true);
    nut->SetLocalPosition({});
    nut->SetLocalScale(platform::Vec3::One());
    // This name is what OnClickLetter judges by; the text on the nut is for display only.
    if (auto* attribute = nut->GetComponent<JSZ_Attribute>()) attribute->_name = curLettersList[k];
    const std::string shown = ShownText(curLettersList[k]);
    games::letters::SetTextIn(nut, shown);
    if (auto* button = nut->GetComponent<platform::Button>()) {
      auto self = HandleAs<JSZ_GameLogic>();
      // Both the game and the nut are held by handle, since a nut is destroyed once it has been
      // picked correctly.
      button->on_click.AddListener([self, handle = nut->SelfHandle()] {
        if (self && handle) self->OnClickLetter(handle.Get());
      });
    }
    SetFontSize(*nut, static_cast<int>(CharacterCount(shown)));
    cloneNutList.push_back(nut->SelfHandle());
  }
  SetGroup();
  // The nuts hang visibly while the mascot walks in, but stay switched off until OnPlayGame has
  // started a letter's voice.
  SetNutState(false);
}

// Longer texts get a larger nut: one character takes arr_ImageSize[0], 128 by 175, and three take
// arr_ImageSize[2], 215 by 395. Lengths outside the table leave the template's size.
void JSZ_GameLogic::SetFontSize(GameObject& clone, int letterLength) {
  if (letterLength < 1 || letterLength > static_cast<int>(arr_ImageSize.size())) return;
  if (auto* rect = clone.GetComponent<platform::RectTransform>()) rect->SetSize(arr_ImageSize[letterLength - 1]);
}

// Rebuilds the navigator's targets from the nuts still in cloneNutList, so it has to be called
// again after a nut has gone. SuperAutoNavi(10) runs after the call with 100 inside SetTargetGroup
// and so has the last word on the layout.
void JSZ_GameLogic::SetGroup() {
  if (!doublePlayer) return;
  std::vector<platform::Button*> buttons;
  for (const auto& nut : cloneNutList)
    if (platform::Button* button = ButtonOf(nut)) buttons.push_back(button);
  doublePlayer->SetTargetGroup(buttons, 0);
  if (doublePlayer->rowMajorNavi) doublePlayer->rowMajorNavi->SuperAutoNavi(10);
}

// Opens or closes the nuts, the hear-again button and the navigator together, so that no way of
// pressing is left open while a letter is introduced or judged.
void JSZ_GameLogic::SetNutState(bool isCanClick) {
  for (const auto& nut : cloneNutList)
    if (platform::Button* button = ButtonOf(nut)) button->SetEnabled(isCanClick);
  if (!doublePlayer) return;
  if (platform::Button* again = doublePlayer->GetAgainBtn()) again->SetEnabled(isCanClick);
  if (doublePlayer->rowMajorNavi) doublePlayer->rowMajorNavi->SetEnabled(isCanClick);
}

void JSZ_GameLogic::PB_SetState(const std::string& anim_Name) {
  if (auto* animator = pb ? pb->GetComponent<platform::Animator>() : nullptr) animator->Play(anim_Name);
}

std::shared_ptr<platform::AudioClip> JSZ_GameLogic::PlayAudio(std::shared_ptr<platform::AudioClip> clip, bool isLoop) {
  return games::letters::PlayOn(audioSource.Get(), std::move(clip), isLoop);
}

void JSZ_GameLogic::InitGame() {
  UseData();
  OnStart();
}

void JSZ_GameLogic::InitTime() {
  time_Clip = 0;
  isStartAnswer = false;
}

// The mascot goes from x = -11.5 to x = -3.5 in three seconds. The callback inserted at time 0
// starts the walking animation and sound along with the move; the appended steps follow it in
// order: instruction, a wait for its full length, then the first letter.
void JSZ_GameLogic::OnStart() {
  PB_SetState(anim_Idle);
  if (!pb) return;
  pb->SetPosition(pb_PosArr[0]);
  platform::Sequence s = NewSequence();
  s.Append(platform::DOMove(*pb, pb_PosArr[1], 3).SetEase(platform::Ease::Linear));
  s.InsertCallback(0, [this] {
    PB_SetState(anim_Walk);
    PlayAudio(clip_Walk, true);
  });
  s.AppendCallback([this] {
    PB_SetState(anim_Idle);
    PlayAudio(clip_StartPickNuts, false);
  });
  s.AppendInterval(LengthOf(clip_StartPickNuts));
  s.AppendCallback([this] { OnPlayGame(); });
}

// Draws the next letter and removes it from curLettersList, so each nut's letter is asked once per
// round. The empty check is needed because the upper bound of the draw would otherwise be -1.
void JSZ_GameLogic::OnPlayGame() {
  if (curLettersList.empty()) return;
  const int at = platform::Random::Global().UniformInt(0, static_cast<int>(curLettersList.size()) - 1);
  curLetter = curLettersList[at];
  curLettersList.erase(curLettersList.begin() + at);
  clip_Cur = CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>(
      fmt::format("{}/Audios/AllLetters/{}.mp3", m_AuPath, curLetter));
  PlayAudio(clip_Cur, false);
  // Answers open one second after the voice starts, whatever its length.
  platform::Sequence s = NewSequence();
  s.AppendInterval(1);
  s.AppendCallback([this] {
    SetNutState(true);
    // A nut picked for the previous letter has left cloneNutList, so the navigator's targets are
    // rebuilt before the next answer.
    SetGroup();
    isStartAnswer = true;
  });
}

// Speaks the letter again after every eight seconds without an answer. The clock stands still
// while isStartAnswer is off, and a press sets it back to zero.
void JSZ_GameLogic::Update() {
  if (!isStartAnswer) return;
  time_Clip += static_cast<float>(engine().Time().delta);
  if (time_Clip >= 8) {
    PlayAudio(clip_Cur, false);
    time_Clip = 0;
  }
}

// Repeats the letter and blocks hear-again and the navigator for the length of the clip. The nuts
// themselves stay open, so a press can arrive before the re-enabling step; OnClickLetter cancels
// that step.
void JSZ_GameLogic::OnPlayAgain() {
  if (!doublePlayer) return;
  again_.Kill();
  if (doublePlayer->rowMajorNavi) doublePlayer->rowMajorNavi->SetEnabled(false);
  games::letters::SetInteractable(doublePlayer->GetAgainBtn(), false);
  PlayAudio(clip_Cur, false);
  again_ = NewSequence();
  again_.AppendInterval(LengthOf(clip_Cur));
  again_.AppendCallback([this] {
    if (doublePlayer->rowMajorNavi) doublePlayer->rowMajorNavi->SetEnabled(true);
    games::letters::SetInteractable(doublePlayer->GetAgainBtn(), true);
  });
}

void JSZ_GameLogic::OnClickLetter(GameObject* nut) {
  if (!nut || !isStartAnswer) return;
  // A pick ends a hear-again play still pending: its re-enable must not open the nuts mid-judging.
  if (again_.IsActive()) {
    again_.Kill();
    games::letters::SetInteractable(doublePlayer ? doublePlayer->GetAgainBtn() : nullptr, true);
  }
  // The answer is closed before judging begins, so a second press during the sounds and tweens
  // below is turned away by the isStartAnswer check.
  SetNutState(false);
  time_Clip = 0;
  isStartAnswer = false;
  const auto* attribute = nut->GetComponent<JSZ_Attribute>();
  const std::string picked = Normalised(attribute ? attribute->_name : "");
  // Only the name used for comparison changes here; clip_Cur still holds the voice loaded under
  // the original name, so a repeat sounds the same.
  curLetter = Normalised(curLetter);
  const Handle<GameObject> handle = nut->SelfHandle();
  platform::Sequence s = NewSequence();
  if (picked == curLetter) {
    PlayAudio(clip_Right, false);
    s.AppendInterval(LengthOf(clip_Right));
    s.AppendCallback([this, handle] {
      // The nut flies to a point on the mascot's figure, found by position: the ninth child of its
      // first child. Reordering the figure's children would move the landing point or lose it.
      GameObject* point = pb && pb->GetChild(0) ? pb->GetChild(0)->GetChild(8) : nullptr;
      if (!handle || !point) return;
      platform::DOMove(*handle, point->Position() + platform::Vec3{0, 0.9f, 0}, 0.5);
      platform::DOScale(*handle, platform::Vec3{0.2f, 0.2f, 0.2f}, 0.5);
    });
    // The two flight tweens run outside this sequence, so it waits out their half second before
    // the nut is removed.
    s.AppendInterval(0.5);
    s.AppendCallback([this, handle] {
      PlayAudio(clip_NutInto, false);
      // The nut leaves the list before it is destroyed, so later passes over cloneNutList no
      // longer meet it.
      std::erase(cloneNutList, handle);
      if (handle) engine().Destroy(handle.Get());
      PB_SetState(anim_NutInto);
    });
    s.AppendInterval(1);
    s.AppendCallback([this] {
      PB_SetState(anim_Idle);
      if (!curLettersList.empty()) {
        OnPlayGame();
        return;
      }
      PB_SetState(anim_Right);
      // prograss counts finished rounds and is raised only in OnComplete, so during the third
      // round it is still 2, equal to kRounds - 1, and the closing clip plays. Rounds one and two
      // see 0 and 1 and get clip_ye.
      const auto clip = prograss == kRounds - 1 ? clip_PickAllNuts : clip_ye;
      PlayAudio(clip, false);
      platform::Sequence end = NewSequence();
      end.AppendInterval(LengthOf(clip));
      end.AppendCallback([this] { OnComplete(); });
    });
    return;
  }
  PlayAudio(clip_Wrong, false);
  // The shake is the nut's animator running. Switching it off can leave the nut tilted, which is
  // why the rotation is set back to zero afterwards.
  if (auto* animator = nut->GetComponent<platform::Animator>()) animator->SetEnabled(true);
  s.AppendInterval(LengthOf(clip_Wrong));
  s.AppendCallback([this, handle] {
    if (handle) {
      if (auto* animator = handle->GetComponent<platform::Animator>()) animator->SetEnabled(false);
      handle->SetLocalEulerAngles({});
    }
    PlayAudio(clip_Cur, false);
  });
  s.AppendInterval(LengthOf(clip_Cur));
  // The answer opens again for the same letter, since a wrong press draws nothing from
  // curLettersList. There is no limit on tries.
  s.AppendCallback([this] {
    SetNutState(true);
    isStartAnswer = true;
  });
}

// Walks the mascot out to x = 10.5, puts it back at the start position and then decides what
// follows. Raising prograss from 2 to 3 stores the done flag and moves on after one second; a
// lower count deals another round.
void JSZ_GameLogic::OnComplete() {
  if (!pb) return;
  platform::Sequence s = NewSequence();
  s.Append(platform::DOMove(*pb, pb_PosArr[2], 3).SetEase(platform::Ease::Linear));
  s.InsertCallback(0, [this] {
    PB_SetState(anim_Walk);
    PlayAudio(clip_Walk, true);
  });
  s.AppendCallback([this] {
    PB_SetState(anim_Idle);
    pb->SetPosition(pb_PosArr[0]);
    PlayAudio(nullptr, false);
  });
  s.AppendInterval(0.5);
  s.AppendCallback([this] {
    prograss += 1;
    if (prograss == kRounds) {
      games::letters::StoreDoneFlag();
      StartRoutine(CorvixEngine::Tools::DelayAction([] { Navigator::Next(); }, 1));
      return;
    }
    // Clearing must come before UseData, which adds to cloneNutList without emptying it.
    ClearGame();
    UseData();
    OnStart();
  });
}

void JSZ_GameLogic::ClearGame() {
  PlayAudio(nullptr, false);
  curLettersList.clear();
  for (const auto& nut : cloneNutList)
    if (nut) engine().Destroy(nut.Get());
  cloneNutList.clear();
}

}  // namespace QEV_PICKPINENUTS_1_0
