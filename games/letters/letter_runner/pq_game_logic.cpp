/*
 * Runs a track of two reused tiles, each with two letter signs, and asks for the sign whose letter
 * was spoken. Start loads and checks the unit's letters and wires the events; the dialog_ok
 * callback then deals the signs and starts the run. OnSubject picks the answer from the current
 * tile, OnClickArrow judges a click or key, and ChangeLetter sets up the next question when a tile
 * reports. index_Ground counts the right answers and its parity selects the tile. A crash goes
 * through ReStart back to InitGame, and OnSucceed ends the part.
 */
#include "games/letters/letter_runner/pq_game_logic.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "foundation/corvix/random_order.h"
#include "foundation/corvix/resource_loader.h"
#include "foundation/corvix/tools.h"
#include "foundation/json_mapper/json_mapper.h"
#include "foundation/json_mapper/ordered_map.h"
#include "games/common/unit_folder.h"
#include "navigation/multi_input_helper.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/engine.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"

namespace QEV_PQ_1_0 {

using games::letters::LengthOf;
using platform::GameObject;

namespace {
constexpr const char* kGame = "letter runner";
}

// Child 3 of a tile holds its signs: 0 answers to the up keys and 1 to the down keys. A missing
// level gives null, which callers test.
GameObject* PQ_GameLogic::Sign(GameObject* tile, int which) {
  GameObject* signs = tile ? tile->GetChild(3) : nullptr;
  return signs ? signs->GetChild(which) : nullptr;
}

std::string PQ_GameLogic::SignText(GameObject* sign) {
  GameObject* holder = sign ? sign->GetChild(1) : nullptr;
  GameObject* text = holder ? holder->GetChild(0) : nullptr;
  auto* t = text ? text->GetComponent<platform::Text>() : nullptr;
  // A sign without a text component reads as an empty string.
  return t ? t->GetText() : "";
}

void PQ_GameLogic::Start() {
  param = RootScene::MenuManager::unitID;
  xuhao_str = games::UnitFolder(param, games::kDefaultUnitFolder);
  m_AuPath = "PY" + xuhao_str;
  for (size_t i = 0; i < btn_Arrows.size() && i < 4; ++i) {
    platform::Button* button = btn_Arrows[i].Get();
    if (!button) continue;
    // The buttons come in pairs, so button 2 gives 0, like button 0. The handler looks up that
    // sign on the current tile at the moment of the click, not on the tile the button was wired
    // from.
    const int which = static_cast<int>(i % 2);
    auto self = HandleAs<PQ_GameLogic>();
    button->on_click.AddListener([self, which] {
      if (self) self->OnClickArrow(Sign(self->tran_CurGround.Get(), which));
    });
  }
  // The lookup key has to be set before ReadJson, which searches the table with it.
  lessonNum = param.empty() ? kFallbackKey : param;
  ReadJson();
  if (const std::string problem = DataProblem(); !problem.empty()) {
    ended_ = true;
    games::letters::EndPartForBadData(kGame, problem);
    return;
  }
  auto self = HandleAs<PQ_GameLogic>();
  if (player) {
    player->OnRushObstacle.AddListener([self](const std::string& o) {
      if (self) self->OnRushObstacle(o);
    });
    player->OnSucceed.AddListener([self] {
      if (self) self->OnSucceed();
    });
    player->OnJump.AddListener([self](const std::string& o) {
      if (self) self->OnJump(o);
    });
  }
  for (const auto& ground : tran_Grounds)
    if (auto* tile = ground ? ground->GetComponent<PQ_MoveBG>() : nullptr)
      tile->Event_ChangeLetter.AddListener([self](GameObject& t) {
        if (self) self->ChangeLetter(t);
      });
  Navigator::Set("dialog_ok", std::function<void()>([self] {
                   if (!self || self->ended_) return;
                   self->GetData();
                   self->InitGame();
                 }));
}

void PQ_GameLogic::ReadJson() {
  // The record is cleared first, so a missing table or unit leaves an empty letter list, which
  // DataProblem reports.
  jd = {};
  const auto table = games::letters::ReadBuiltInTable<JsonMapper_1_0::OrderedMap<std::string, JsonData>>(kGame, kTable);
  if (!table) return;
  if (const JsonData* record = table->Find(lessonNum)) jd = *record;
}

std::string PQ_GameLogic::DataProblem() const {
  if (jd.list_Letter.empty()) return fmt::format("no letters for unit {}", lessonNum);
  // InitGame deals one letter to each of up to four signs and indexes the list without a check.
  if (jd.list_Letter.size() < 4) return fmt::format("unit {} has fewer than four letters", lessonNum);
  if (jd.list_Letter.size() != jd.list_AudioName.size()) return "letters and voice names of unequal length";
  // With a repeated letter both signs of a tile could show the same text, and both would then be
  // accepted.
  if (std::set<std::string>(jd.list_Letter.begin(), jd.list_Letter.end()).size() != jd.list_Letter.size())
    return fmt::format("a letter of unit {} is given twice", lessonNum);
  if (tran_Grounds.size() < 2 || !tran_Grounds[0] || !tran_Grounds[1] || !moveSub1 || !moveSub2) return "no track";
  return "";
}

void PQ_GameLogic::GetData() {
  // Copied only when the run starts: until then list_Letter is empty, which ChangeLetter takes to
  // mean that there is nothing to ask.
  list_Letter = jd.list_Letter;
  list_Audio = jd.list_AudioName;
}

void PQ_GameLogic::BGState(bool isMove) {
  for (const auto& tile : {moveSub1, moveSub2})
    if (tile) tile->SetEnabled(isMove);
  for (const auto& layer : moveBG1)
    if (layer) layer->SetEnabled(isMove);
}

void PQ_GameLogic::SetGBNumber(float num) {
  for (const auto& tile : {moveSub1, moveSub2})
    if (tile) tile->number = num;
  for (const auto& layer : moveBG1)
    if (layer) layer->number = num;
}

void PQ_GameLogic::ShowOneObstacle(GameObject* tile) {
  GameObject* obstacles = tile ? tile->GetChild(0) : nullptr;
  if (!obstacles || obstacles->ChildCount() == 0) return;
  // Chooses among the first three children at most: five obstacles give 0 to 2, two give 0 to 1.
  // Nothing is hidden here, so ReStart clears the tiles before a new run.
  const int k =
      platform::Random::Global().UniformInt(0, static_cast<int>(std::min<size_t>(3, obstacles->ChildCount())) - 1);
  obstacles->GetChild(k)->SetActive(true);
}

void PQ_GameLogic::InitGame() {
  tran_CurGround = tran_Grounds[index_Ground];
  BGState(true);
  ShowOneObstacle(tran_Grounds[0].Get());
  if (GameObject* obstacles = tran_Grounds[0]->GetChild(0))
    for (GameObject* obstacle : obstacles->Children())
      if (obstacle->ActiveSelf()) tran_CurObs = obstacle->SelfHandle();
  ShowOneObstacle(tran_Grounds[1].Get());
  // One shuffled list serves all four signs, so the letters on them differ from each other.
  const std::vector<std::string> letters = CorvixEngine::Tools::RandomOrder(list_Letter);
  for (size_t i = 0; i < btn_Arrows.size() && i < 4; ++i) {
    platform::Button* button = btn_Arrows[i].Get();
    if (!button) continue;
    GameObject* sign = &button->gameObject();
    if (GameObject* holder = sign->GetChild(1))
      if (GameObject* text = holder->GetChild(0))
        if (auto* t = text->GetComponent<platform::Text>()) {
          t->SetText(letters[i]);
          if (jd.fontSize > 0) t->font_size = jd.fontSize;
        }
    sign->SetActive(true);
    // Signs are visible but closed until the prompt starts for the second time.
    button->SetEnabled(false);
  }
  // Comes after the signs are labelled, because OnSubject reads the answer from a sign's text.
  OnSubject();
  if (player) player->SetPlayerState(player->anim_Run);
}

platform::Sequence PQ_GameLogic::QuestionSequence() {
  // Finished sequences are dropped here, so the list does not grow over a long run. What stays is
  // what KillQuestion has to stop.
  std::erase_if(question_, [](const platform::Sequence& s) { return !s.IsActive(); });
  return question_.emplace_back(platform::Tweens::Sequence(*this));
}

void PQ_GameLogic::KillQuestion() {
  for (platform::Sequence& s : question_) s.Kill();
  question_.clear();
}

void PQ_GameLogic::OnSubject() {
  const int which = platform::Random::Global().UniformInt(0, 1);
  // The answer is taken from one of the two signs in view, so a right choice is always on offer.
  str_Cur = SignText(Sign(tran_CurGround.Get(), which));
  clip_Cur = GetAudioClip(str_Cur);
  PlayLetterClip(clip_Cur, false);
}

std::shared_ptr<platform::AudioClip> PQ_GameLogic::GetAudioClip(const std::string& letter) {
  const auto at = std::find(list_Letter.begin(), list_Letter.end(), letter);
  // Letters and voice names share an index: the second letter uses the second name. An unknown
  // letter gives an empty name, and if the load then fails, both are logged and null is returned.
  const std::string name = at == list_Letter.end() ? "" : list_Audio[at - list_Letter.begin()];
  auto clip =
      CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>(fmt::format("{}/Audios/PQ/{}.mp3", m_AuPath, name));
  if (!clip) {
    platform::Log::Error("letter:" + letter);
    platform::Log::Error("音频为空，检查音频名称是否正确:" + name);
  }
  return clip;
}

void PQ_GameLogic::PlayLetterClip(std::shared_ptr<platform::AudioClip> clip, bool isLoop) {
  PlayClip(clip, isLoop);
  platform::Sequence s = QuestionSequence();
  // The prompt plays twice, and answers open as the second play begins: after 2 s for a clip of 2
  // s.
  s.AppendInterval(LengthOf(clip));
  s.AppendCallback([this, clip, isLoop] {
    PlayClip(clip, isLoop);
    CurBtnsState(true);
  });
}

std::shared_ptr<platform::AudioClip> PQ_GameLogic::PlayClip(std::shared_ptr<platform::AudioClip> clip, bool isLoop) {
  return games::letters::PlayOn(audioSource.Get(), std::move(clip), isLoop);
}

// Sets both signs and the key flag together, so mouse and keyboard open and close at the same
// moment.
void PQ_GameLogic::CurBtnsState(bool isCanClick) {
  for (int which = 0; which < 2; ++which)
    if (GameObject* sign = Sign(tran_CurGround.Get(), which))
      if (auto* button = sign->GetComponent<platform::Button>()) button->SetEnabled(isCanClick);
  isCanClickKey = isCanClick;
}

void PQ_GameLogic::Update() {
  if (!isCanClickKey) return;
  using QEVUtils_1_0::MultiInputHelper;
  if (MultiInputHelper::GetKeyDown(MultiInputHelper::UP_KEYS)) OnClickArrow(Sign(tran_CurGround.Get(), 0));
  else if (MultiInputHelper::GetKeyDown(MultiInputHelper::DOWN_KEYS)) OnClickArrow(Sign(tran_CurGround.Get(), 1));
}

void PQ_GameLogic::OnClickArrow(GameObject* click) {
  if (isOnObstacke || !click) return;
  // Closed before judging, so one press counts once. OnWrong opens the signs again after its
  // sound; OnRight leaves them closed until the next question.
  CurBtnsState(false);
  if (SignText(click) == str_Cur) OnRight();
  else OnWrong();
}

void PQ_GameLogic::OnRight() {
  PlayClip(clip_Right, false);
  if (player) player->isAnswerRight = true;
  // The obstacle's grandparent is its tile, whose signs are hidden now that the question is
  // answered.
  if (tran_CurObs && tran_CurObs->Parent())
    if (GameObject* tile = tran_CurObs->Parent()->Parent())
      if (GameObject* signs = tile->GetChild(3)) signs->SetActive(false);
  // tran_CurGround stays on the old tile until ChangeLetter reads the new count.
  index_Ground += 1;
}

void PQ_GameLogic::OnWrong() {
  PlayClip(clip_Wrong, false);
  // Taken from QuestionSequence, so that a crash also cancels this reopening.
  platform::Sequence s = QuestionSequence();
  s.AppendInterval(LengthOf(clip_Wrong));
  s.AppendCallback([this] { CurBtnsState(true); });
}

void PQ_GameLogic::OnJump(const std::string& o) {
  const float factor = o == "3" ? 3.0f : 5.0f;
  SetGBNumber(0);
  // The steps fall at 0.2 s (sound), 0.45 s (number rises to 3 or 5), 1.1 s (number 0, slider up
  // by 0.1) and 1.32 s (number back to 1).
  platform::Sequence s = platform::Tweens::Sequence(*this);
  s.AppendInterval(0.2).AppendCallback([this] { PlayClip(clip_Jump, false); });
  s.AppendInterval(0.25).AppendCallback([this, factor] { SetGBNumber(factor); });
  s.AppendInterval(0.65).AppendCallback([this] {
    SetGBNumber(0);
    if (slider) slider->SetValue(slider->Value() + 0.1f);
  });
  s.AppendInterval(0.22).AppendCallback([this] { SetGBNumber(1); });
}

// Gives the reporting tile new letters and an obstacle, then moves the question to the tile chosen
// by index_Ground, which need not be the same one: a count of 3 selects tile 1.
void PQ_GameLogic::ChangeLetter(GameObject& t) {
  if (index_Ground == kQuestions || list_Letter.size() < 2) return;  // the run is over, or has not begun
  ShowOneObstacle(&t);
  const std::vector<std::string> letters = CorvixEngine::Tools::RandomOrder(list_Letter);
  for (int which = 0; which < 2; ++which)
    if (GameObject* sign = Sign(&t, which))
      if (GameObject* holder = sign->GetChild(1))
        if (GameObject* text = holder->GetChild(0))
          if (auto* label = text->GetComponent<platform::Text>()) label->SetText(letters[which]);
  tran_CurGround = tran_Grounds[index_Ground % 2];
  // Reset first, so that a tile without an active obstacle does not keep the previous one.
  tran_CurObs.Reset();
  if (GameObject* obstacles = tran_CurGround->GetChild(0))
    for (GameObject* obstacle : obstacles->Children())
      if (obstacle->ActiveSelf()) {
        tran_CurObs = obstacle->SelfHandle();
        break;
      }
  if (player) player->isAnswerRight = false;
  OnSubject();
  // On the last question the end pieces appear, and the reporting tile loses its signs and
  // obstacles, including the one just shown above.
  if (index_Ground == kQuestions - 1) {
    games::letters::SetActive(end.Get(), true);
    games::letters::SetActive(end1.Get(), true);
    if (GameObject* signs = t.GetChild(3)) signs->SetActive(false);
    if (GameObject* obstacles = t.GetChild(0))
      for (GameObject* obstacle : obstacles->Children()) obstacle->SetActive(false);
  }
}

void PQ_GameLogic::OnRushObstacle(const std::string& o) {
  // Makes OnClickArrow ignore presses until ReStart clears it.
  isOnObstacke = true;
  // The crash ends the question: its pending second play and reopening must not reach the restarted run.
  KillQuestion();
  const auto clip = PlayClip(o == "1" ? clip_Sad : clip_Obstacle, false);
  BGState(false);
  platform::Sequence s = platform::Tweens::Sequence(*this);
  s.AppendInterval(LengthOf(clip)).AppendCallback([this] { ReStart(); });
}

void PQ_GameLogic::ReStart() {
  if (player && player->effect) player->effect->SetActive(false);
  moveSub1->gameObject().SetLocalPosition({0, 0, 0});
  // The second tile is placed one width after the first, so the track starts as two tiles side by
  // side.
  moveSub2->gameObject().SetLocalPosition({PQ_MoveBG::kWidth, 0, 0});
  for (const auto& layer : moveBG1)
    if (layer) layer->gameObject().SetPosition({0, 0, 0});
  for (const auto& ground : tran_Grounds) {
    if (GameObject* obstacles = ground->GetChild(0))
      for (GameObject* obstacle : obstacles->Children()) obstacle->SetActive(false);
    // OnRight hid the signs of answered tiles, so they are brought back here.
    if (GameObject* signs = ground->GetChild(3)) signs->SetActive(true);
  }
  for (const auto& button : btn_Arrows)
    if (button) button->gameObject().SetActive(false);
  games::letters::SetActive(end.Get(), false);
  games::letters::SetActive(end1.Get(), false);
  // InitGame takes its starting tile from this count, so the reset has to come before that call.
  index_Ground = 0;
  isOnObstacke = false;
  if (slider) slider->SetValue(0);
  // Answers stay closed until the new prompt's second play.
  isCanClickKey = false;
  InitGame();
}

void PQ_GameLogic::OnSucceed() {
  BGState(false);
  if (player) player->SetPlayerState(player->anim_Celebrate);
  const auto clip = PlayClip(clip_Celebrate, false);
  platform::Sequence s = platform::Tweens::Sequence(*this);
  s.AppendInterval(LengthOf(clip)).AppendCallback([this] {
    // The flag is stored once the celebration sound has ended, 1 s before the scene is left.
    games::letters::StoreDoneFlag();
    StartRoutine(CorvixEngine::Tools::DelayAction([] { Navigator::Next(); }, 1));
  });
}

}  // namespace QEV_PQ_1_0
