/*
 * Runs the photo game from the template's placement to the end of the part. Start checks the word
 * data and waits for the dialog's OK; Begin then draws the words, and ShowTarget asks one at a
 * time. A press locks input through SetCanTouch: a wrong answer reopens the same word after a
 * delay, while a right one starts the feedback's timed photo sequence, whose end calls back into
 * DoNext to advance NowNum. Input stays locked from the right answer until the next ShowTarget, so
 * timers of two questions do not overlap.
 */
#include "games/letters/photo_completion/oycamera_game.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundation/corvix/random_order.h"
#include "foundation/corvix/resource_loader.h"
#include "games/common/unit_folder.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/document.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui_tweens.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"

namespace QEVpinyin_PinyinCamera_1_0 {

using games::letters::LengthOf;
using games::letters::SetActive;
using platform::GameObject;

namespace {

constexpr const char* kGame = "photo game";

// ok stays false for a malformed pinyin, which tells it apart from one whose parts are merely
// empty.
struct Parts {
  std::string first, second;
  bool ok = false;
};

// Exactly one comma is required: "b,a" gives "b" and "a", while "ba" or "b,i,a" gives empty parts
// with ok false.
Parts SplitPinyin(const std::string& pinyin) {
  const size_t comma = pinyin.find(',');
  if (comma == std::string::npos || pinyin.find(',', comma + 1) != std::string::npos) return {};
  return {pinyin.substr(0, comma), pinyin.substr(comma + 1), true};
}

// The names of pool other than answer, each once.
std::vector<std::string> Others(const std::vector<std::string>& pool, const std::string& answer) {
  // Keeps the pool's order: {"b","p","b","m","p"} without "b" gives {"p","m"}. DataProblem counts
  // this result, so repeated names cannot pass as two distractors.
  std::vector<std::string> others;
  for (const std::string& name : pool)
    if (name != answer && std::find(others.begin(), others.end(), name) == others.end()) others.push_back(name);
  return others;
}

}  // namespace

// ---- feedback

platform::MethodTable<OYCAMERA_Fankui> OYCAMERA_Fankui::Methods() {
  return {platform::MakeMethod<OYCAMERA_Fankui>("DoNext", &OYCAMERA_Fankui::DoNext)};
}

platform::MethodTable<OYCAMERA_Fankui1> OYCAMERA_Fankui1::Methods() {
  return {platform::MakeMethod<OYCAMERA_Fankui1>("DoNext", &OYCAMERA_Fankui::DoNext)};
}

void OYCAMERA_Fankui::Awake() {
  if (auto* controller = engine().FindObjectOfType<OYCAMERA_GameLogic>(true))
    m_Controller = controller->HandleAs<OYCAMERA_GameLogic>();
  if (auto* audio = GetComponent<platform::AudioSource>()) m_Audio = audio->HandleAs<platform::AudioSource>();
}

void OYCAMERA_Fankui::DoNext() {
  if (m_Controller) m_Controller->DoNext();
}

// Plays the photo sequence for the word whose m_ID is _index, which serves as position in both
// m_ZaopianSprite and m_PinyinClips. From the call: word voice at 1 s, shutter at 2 s,
// ZaopianAnima shown at 2.5 s and swapped for ZaopianObj at 3.4 s, fade until 4.4 s, pinyin voice,
// and DoNext at 7.4 s. Without m_SPRender the fade is left out and the end comes one second
// earlier.
void OYCAMERA_Fankui1::DoTrue(int _index) {
  platform::Log::Info(std::to_string(_index));
  if (ZaopianAnima) ZaopianAnima->SetAsFirstSibling();  // behind everything
  // An index outside the list leaves the image as it was; the sequence still runs to its end, so
  // the game goes on without a matching photo.
  if (m_SPRender && _index >= 0 && _index < static_cast<int>(m_ZaopianSprite.size())) {
    m_SPRender->sprite = m_ZaopianSprite[_index];
    m_SPRender->color = {1, 1, 1, 0};
  }
  const auto voice = _index >= 0 && _index < static_cast<int>(m_PinyinClips.size()) ? m_PinyinClips[_index] : nullptr;
  platform::Sequence s = platform::Tweens::Sequence(*this);
  s.AppendInterval(1).AppendCallback([this] {
    // NowNum does not move before DoNext at the end of this sequence, so this is still the word
    // just answered.
    if (m_Controller) m_Controller->playTargetAudio();
  });
  s.AppendInterval(1).AppendCallback([this] {
    SetActive(m_CameraTouch.Get(), false);
    if (m_Audio && m_KuaimenClip) m_Audio->PlayOneShot(m_KuaimenClip);
  });
  s.AppendInterval(0.2).AppendCallback([this] { SetActive(m_CameraTouch.Get(), true); });
  s.AppendInterval(0.3).AppendCallback([this] { SetActive(ZaopianAnima.Get(), true); });
  s.AppendInterval(0.5).AppendCallback([this] {
    if (ZaopianAnima) ZaopianAnima->SetAsLastSibling();  // over everything
  });
  s.AppendInterval(0.4).AppendCallback([this] {
    SetActive(ZaopianAnima.Get(), false);
    SetActive(ZaopianObj.Get(), true);
  });
  if (m_SPRender) s.Append(platform::DOColor(*m_SPRender, {1, 1, 1, 1}, 1));
  // The clip is captured by value, which keeps it alive until it is played.
  s.AppendCallback([this, voice] {
    if (m_Audio && voice) m_Audio->PlayOneShot(voice);
  });
  s.AppendInterval(3).AppendCallback([this] {
    // The controller waits a second before showing the next word, so the photo is hidden before
    // that word appears.
    DoNext();
    SetActive(ZaopianObj.Get(), false);
  });
}

// ---- controller

platform::MethodTable<OYCAMERA_GameLogic> OYCAMERA_GameLogic::Methods() {
  return {platform::MakeMethod<OYCAMERA_GameLogic>("DoButton", &OYCAMERA_GameLogic::DoButton),
          platform::MakeMethod<OYCAMERA_GameLogic>("DoNext", &OYCAMERA_GameLogic::DoNext),
          platform::MakeMethod<OYCAMERA_GameLogic>("playTargetAudio", &OYCAMERA_GameLogic::playTargetAudio)};
}

// The last match wins, and a missing name also gives 0: in {"b","p","b"}, "b" gives 2 and "m"
// gives 0. A result of 0 therefore does not prove that the name is in the pool.
int OYCAMERA_GameLogic::LastPosition(const std::vector<std::string>& pool, const std::string& name) {
  int position = 0;
  for (size_t i = 0; i < pool.size(); ++i)
    if (pool[i] == name) position = static_cast<int>(i);
  return position;
}

void OYCAMERA_GameLogic::Awake() {
  if (auto* own = GetComponent<platform::AudioSource>()) m_Audio = own->HandleAs<platform::AudioSource>();
  if (m_FankuiOBJ) m_Fankui = m_FankuiOBJ->GetComponent<IFankui>();
  // This runs before Start has checked the data, so a malformed pinyin is looked up with empty
  // parts here and rejected later by DataProblem.
  for (Targets& word : m_TargetKU) {
    const Parts parts = SplitPinyin(word.m_PinyinName);
    word.m_TargetIndexs = {LastPosition(m_Tar1Names, parts.first), LastPosition(m_Tar2Names, parts.second)};
  }
  for (const auto& o : ButtonsObjs)
    if (auto* button = o ? o->GetComponent<platform::Button>() : nullptr) {
      // SetCanTouch disables the buttons between answers; a white disabled colour keeps them from
      // looking greyed out during that time.
      button->colors.disabled = {1, 1, 1, 1};
      button->colors.color_multiplier = 1;
      button->colors.fade_duration = 0.1f;
    }
}

// Returns the first broken rule as text for the log, or an empty string when the game can run.
// Later steps index the buttons, the drawn words and the distractors without checking again, so a
// rule loosened here needs a check there.
std::string OYCAMERA_GameLogic::DataProblem() const {
  if (TargetCount < 1 || m_TargetKU.size() < static_cast<size_t>(TargetCount))
    return fmt::format("{} words for {} questions", m_TargetKU.size(), TargetCount);
  if (ButtonsObjs.size() < 3 || m_ButtonTexts.size() < 3) return "fewer than three answer buttons";
  if (!m_Fankui) return "no feedback component";
  // The whole pool is checked, not just TargetCount words, because Begin draws at random and may
  // pick any of them.
  for (const Targets& word : m_TargetKU) {
    const Parts parts = SplitPinyin(word.m_PinyinName);
    if (!parts.ok) return fmt::format("the pinyin \"{}\" has not two parts", word.m_PinyinName);
    // A first part with a space only ever asks for the second part, so m_Tar1Names needs no
    // distractors for such a word.
    if (Others(m_Tar2Names, parts.second).size() < 2 ||
        (parts.first.find(' ') == std::string::npos && Others(m_Tar1Names, parts.first).size() < 2))
      return fmt::format("too few other names to offer beside the parts of \"{}\"", word.m_PinyinName);
  }
  return "";
}

void OYCAMERA_GameLogic::Start() {
  // Returning here leaves the replay listener and the dialog callback unset, so bad data cannot
  // start a question.
  if (const std::string problem = DataProblem(); !problem.empty()) {
    ended_ = true;
    games::letters::EndPartForBadData(kGame, problem);
    return;
  }
  Navigator::Do("AttachCursorNavi", m_RowMajorNavi.Get(), {});
  Navigator::Register("replay");
  if (auto* button = Navigator::Get<platform::Button>("replay")) {
    m_ReButton = button->HandleAs<platform::Button>();
    auto self = HandleAs<OYCAMERA_GameLogic>();
    // The menu's button can outlive this component, so the listener holds a handle and does
    // nothing once the controller is gone.
    replay_listener_ = games::letters::ClickListener(button, [self] {
      if (self) self->Replay();
    });
  }
  if (m_RowMajorNavi) {
    // The cursor's targets are rebuilt with the answer buttons first and the replay button last,
    // when there is one.
    m_RowMajorNavi->_targets.clear();
    for (const auto& o : ButtonsObjs) m_RowMajorNavi->_targets.push_back(o);
    if (m_ReButton) m_RowMajorNavi->_targets.push_back(m_ReButton->gameObject().SelfHandle());
    m_RowMajorNavi->SuperAutoNavi(10);
  }
  auto self = HandleAs<OYCAMERA_GameLogic>();
  // The first question waits for this callback; until it runs, canTouch_ is false and presses are
  // ignored.
  Navigator::Set("dialog_ok", std::function<void()>([self] {
                   if (self && !self->ended_) self->Begin();
                 }));
}

void OYCAMERA_GameLogic::OnDestroy() {
  // The scene may close while input is locked, so the shared replay button is made pressable again
  // for whatever uses it next.
  replay_listener_.Reset();
  games::letters::SetInteractable(m_ReButton.Get(), true);
}

platform::Sequence OYCAMERA_GameLogic::After(double seconds, std::function<void()> then) {
  platform::Sequence s = platform::Tweens::Sequence(*this);
  s.AppendInterval(seconds).AppendCallback(std::move(then));
  return s;
}

// The single gate for input: the flag stops DoButton and Replay themselves, while the cursor and
// the buttons follow it. Change them together here, or a press could be shown as possible yet be
// ignored.
void OYCAMERA_GameLogic::SetCanTouch(bool value) {
  canTouch_ = value;
  if (m_RowMajorNavi) m_RowMajorNavi->SetEnabled(value);
  games::letters::SetInteractable(m_ReButton.Get(), value);
  for (const auto& o : ButtonsObjs)
    if (o) games::letters::SetInteractable(o->GetComponent<platform::Button>(), value);
}

void OYCAMERA_GameLogic::Begin() {
  // Distinct words: the pool in random order, the first TargetCount of it.
  m_Targets = CorvixEngine::Tools::RandomOrder(m_TargetKU);
  // DataProblem has ensured at least TargetCount words, so this only shortens the list and never
  // adds blank ones.
  m_Targets.resize(TargetCount);
  m_ButtonTrans.clear();
  // One entry is kept per text, empty when there is no parent, so the index of a pressed button
  // also finds the object to animate.
  for (const auto& text : m_ButtonTexts)
    m_ButtonTrans.push_back(text && text->gameObject().Parent() ? text->gameObject().Parent()->SelfHandle()
                                                                : platform::Handle<GameObject>());
  ShowTarget();
  // ShowTarget has just enabled the cursor through SetCanTouch; it is switched off for 0.05 s and
  // then placed on the first button.
  if (m_RowMajorNavi) m_RowMajorNavi->SetEnabled(false);
  After(0.05, [this] {
    if (!m_RowMajorNavi) return;
    m_RowMajorNavi->SetEnabled(true);
    if (!ButtonsObjs.empty()) m_RowMajorNavi->SetPos(ButtonsObjs.front().Get());
  });
}

// Builds the gap, the answer and the three choices for the current word. "b,a" is shown as "_a"
// with answer "b", or as "b_" with answer "a", chosen at random. A space in the first part fixes
// the gap: "x ang,i" is shown as "x_ang" with answer "i". Input opens only after the texts and
// answer_ are set.
void OYCAMERA_GameLogic::ShowTarget() {
  const Targets& word = m_Targets[NowNum];
  ButtonsName.clear();
  IsJiemu = false;
  if (m_RowMajorNavi && !ButtonsObjs.empty()) m_RowMajorNavi->SetPos(ButtonsObjs.front().Get());
  const Parts parts = SplitPinyin(word.m_PinyinName);
  std::string shown;
  if (parts.first.find(' ') != std::string::npos) {
    NowTR = 1;
    IsJiemu = true;
    shown = parts.first;
    shown.replace(shown.find(' '), 1, "_");
    answer_ = parts.second;
  } else {
    NowTR = platform::Random::Global().UniformInt(0, 1);
    shown = NowTR == 0 ? "_" + parts.second : parts.first + "_";
    answer_ = NowTR == 0 ? parts.first : parts.second;
  }
  m_TrueAns = word.m_TargetIndexs.size() == 2 ? word.m_TargetIndexs[NowTR] : 0;
  if (m_Text) m_Text->SetText(shown);
  if (m_HzText) m_HzText->SetText(word.m_TargetName);
  ButtonsName = {answer_};
  // Two distractors: the other names of the side's pool in random order, the first two of them.
  const std::vector<std::string> others =
      CorvixEngine::Tools::RandomOrder(Others(NowTR == 0 ? m_Tar1Names : m_Tar2Names, answer_));
  // Taking two without a size check relies on DataProblem, which counted the other names for each
  // side that can be asked.
  ButtonsName.insert(ButtonsName.end(), others.begin(), others.begin() + 2);
  // The answer starts at index 0 and is mixed with the others here; DoButton compares texts, so
  // its final place need not be remembered.
  for (int i = 0; i < 3; ++i) std::swap(ButtonsName[i], ButtonsName[platform::Random::Global().UniformInt(0, 2)]);
  for (int i = 0; i < 3; ++i)
    if (m_ButtonTexts[i]) m_ButtonTexts[i]->SetText(ButtonsName[i]);
  playTargetAudio();
  SetCanTouch(true);
  if (m_RowMajorNavi && !ButtonsObjs.empty()) m_RowMajorNavi->SetPos(ButtonsObjs.front().Get());
}

void OYCAMERA_GameLogic::playTargetAudio() {
  // Covers the time before Begin, when the list is empty, and the time after the last word, when
  // NowNum equals the list's size.
  if (NowNum >= static_cast<int>(m_Targets.size())) return;
  if (m_Audio && m_Targets[NowNum].m_PinyinAudio) m_Audio->PlayOneShot(m_Targets[NowNum].m_PinyinAudio);
}

void OYCAMERA_GameLogic::Replay() {
  if (!canTouch_) return;
  playTargetAudio();
  // Input is locked for one second so that repeated presses do not stack the voice. No answer can
  // be given meanwhile, so the timer cannot reopen a question that was already judged.
  SetCanTouch(false);
  After(1, [this] { SetCanTouch(true); });
}

void OYCAMERA_GameLogic::DoButton(int _Index) {
  if (!canTouch_ || _Index < 0 || _Index > 2) return;
  // Locking before judging makes a second press in the same question do nothing.
  SetCanTouch(false);
  // Judged by the text offered: a name missing from the pool is never taken for the pool's first one.
  if (ButtonsName[_Index] == answer_) Right(_Index);
  else Wrong(_Index);
}

void OYCAMERA_GameLogic::Right(int i) {
  const Targets& word = m_Targets[NowNum];
  // Set before the feedback starts, so that a feedback which calls DoNext at once is still
  // accepted.
  awaiting_next_ = true;
  if (m_Fankui) m_Fankui->DoTrue(word.m_ID);
  if (m_Audio && m_Au_Good) m_Audio->PlayOneShot(m_Au_Good);
  const Parts parts = SplitPinyin(word.m_PinyinName);
  std::string whole = parts.first + parts.second;
  // IsJiemu is set only when the first part has a space, so the find succeeds: "x ang" with "i"
  // becomes "xiang". Other words are simply joined, "b" and "a" to "ba".
  if (IsJiemu) {
    whole = parts.first;
    whole.replace(whole.find(' '), 1, parts.second);
  }
  if (m_Text) m_Text->SetText(whole);
  if (GameObject* moving = m_ButtonTrans[i].Get()) {
    platform::Sequence s = platform::Tweens::Sequence(*moving);
    s.Append(platform::DOScale(*moving, 1.1f, 0.1)).Append(platform::DOScale(*moving, 1.0f, 0.1));
  }
}

// NowNum and the choices stay as they are, so the child answers the same question again. Input
// reopens 2.5 s after the press: 0.5 s until the second sound, then 2 s more.
void OYCAMERA_GameLogic::Wrong(int i) {
  if (m_Fankui) m_Fankui->DoFalse(m_Targets[NowNum].m_ID);
  if (m_Audio && m_Au_Bad) m_Audio->PlayOneShot(m_Au_Bad);
  if (GameObject* moving = m_ButtonTrans[i].Get()) {
    platform::Sequence s = platform::Tweens::Sequence(*moving);
    // Four turns of 0.1 s; the last returns to 0 degrees, so the button stands straight before the
    // second sound.
    for (const float angle : {30.0f, -30.0f, 30.0f, 0.0f}) s.Append(platform::DOLocalRotateZ(*moving, angle, 0.1));
  }
  After(0.5, [this] {
    if (m_Audio && m_Au_NpcBad) m_Audio->PlayOneShot(m_Au_NpcBad);
    After(2, [this] { SetCanTouch(true); });
  });
}

void OYCAMERA_GameLogic::DoNext() {
  // A second binding of the feedback's end would skip a word or end the part twice.
  if (!awaiting_next_) return;
  awaiting_next_ = false;
  platform::Log::Info("next");
  NowNum += 1;
  // Each finished word adds 0.1 to the bar, so the second one moves it to 0.2; the easing
  // overshoots slightly before settling.
  if (m_JinduSlider)
    platform::DOValue(*m_JinduSlider, static_cast<float>(NowNum) * 0.1f, 0.5).SetEase(platform::Ease::OutBack);
  if (NowNum < static_cast<int>(m_Targets.size())) {
    // Input is still locked from the right answer during this second; ShowTarget opens it.
    After(1, [this] { ShowTarget(); });
    return;
  }
  platform::Log::Info("结素了");
  After(1, [] { Navigator::Next(); });
}

}  // namespace QEVpinyin_PinyinCamera_1_0

namespace QEV_GameSelect_1_0 {

// The pieces are joined without separators, so m_ParfabPath must bring its own closing slash:
// folder "18", path "Game/", tip "Photo" and parameter "2" give "PY18/Game/Photo2.prefab". An
// unset parameter adds nothing.
std::string OYCAMERA_GameSelect::TemplatePath() const {
  const std::string folder = games::UnitFolder(RootScene::MenuManager::unitID, kFallbackFolder);
  return fmt::format("PY{}/{}{}{}.prefab", folder, m_ParfabPath, m_ParfabNameTip, Navigator::Param.value_or(""));
}

void OYCAMERA_GameSelect::Start() {
  const std::string path = TemplatePath();
  auto game = CorvixEngine::Tools::LoadResourceByPath<platform::ObjectTemplate>(path);
  // A template that fails to load and one that fails to instantiate end the part the same way,
  // with the path in the log.
  if (!game || !platform::Instantiate(*game, &gameObject()))
    games::letters::EndPartForBadData("photo game", fmt::format("the template \"{}\" cannot be placed", path));
}

}  // namespace QEV_GameSelect_1_0
