/*
 * Runs a listening game in which a spoken letter has to be matched with a button. Start collects
 * and checks the template's data, and the dialog_ok callback then shuffles the hidden letters.
 * From there each turn runs ShowTarget, DoPyButton, DoPD and then DoTrue or DoFalse, which lead
 * back to ShowTarget through timed sequences. NowNum, a position in the shuffled m_TarIndexs, says
 * which letter is being asked, and canButton closes input while voices and animations run. After
 * the last letter DoNext walks through the button letters and leaves the scene.
 */
#include "games/letters/letter_hunt/pyzt_game.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundation/corvix/resource_loader.h"
#include "games/common/unit_folder.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/document.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui_tweens.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"

namespace QEVpinyin_PinyinZhentan_1_0 {

using games::letters::LengthOf;
using games::letters::SetActive;
using platform::Color;
using platform::GameObject;

namespace {
constexpr const char* kGame = "letter hunt";
constexpr Color kWhite{1, 1, 1, 1};
}  // namespace

// ---- PYZT_Clip

void PYZT_Clip::Awake() {
  // A missing child or component leaves its handle empty; the methods below test the handles, so
  // such a letter just skips that effect.
  if (GameObject* picture = gameObject().GetChild(0)) {
    m_Zimu = picture->SelfHandle();
    if (auto* graphic = picture->GetComponent<platform::Graphic>())
      m_ZimuRender = graphic->HandleAs<platform::Graphic>();
  }
  if (GameObject* anim = gameObject().GetChild(1))
    if (auto* animator = anim->GetComponent<platform::Animator>())
      m_ZimuAnima = animator->HandleAs<platform::Animator>();
}

// Setting found_ makes later FlashZimu calls return at once, including a delayed one that was
// scheduled before the answer.
void PYZT_Clip::DoPlayAniam() {
  found_ = true;
  if (m_ZimuAnima) m_ZimuAnima->Play("dong");
  // A flash still running would end dim: the found letter stays white.
  flash_.Kill();
  if (m_ZimuRender) {
    // Colour tweens on the graphic have to stop before the colour is set, or their next step would
    // overwrite the white.
    platform::Tweens::Kill(*m_ZimuRender);
    m_ZimuRender->color = kWhite;
  }
}

void PYZT_Clip::DoEndAnima() {
  if (m_ZimuAnima) m_ZimuAnima->Play("idle");
}

void PYZT_Clip::DoZimuLoopTandong() {
  if (!m_Zimu) return;
  // The old pulse is killed first, so that two sequences never drive the same scale.
  Td.Kill();
  Td = platform::Tweens::Sequence(*this);
  // Twenty pulses of 0.5 s up and 0.5 s down last 20 s at most; DoEndZimuTandong normally cuts
  // them short.
  for (int pulse = 0; pulse < 20; ++pulse)
    Td.Append(platform::DOScale(*m_Zimu, 1.5f, 0.5)).Append(platform::DOScale(*m_Zimu, 1.0f, 0.5));
}

void PYZT_Clip::DoEndZimuTandong() {
  Td.Kill();
  // The kill can stop the pulse at a size between 1.0 and 1.5, so the picture is eased back to 1.0
  // from wherever it stands.
  if (m_Zimu) platform::DOScale(*m_Zimu, 1.0f, 0.5);
}

void PYZT_Clip::FlashZimu() {
  if (!m_ZimuRender || found_) return;
  flash_.Kill();
  flash_ = platform::Tweens::Sequence(*this);
  // Four steps of 0.3 s make a flash of 1.2 s. The last colour is kDim, so a letter not yet found
  // ends hidden again.
  for (const Color c : {kWhite, Color{0.5f, 0.5f, 0.5f, 0.75f}, kWhite, kDim})
    flash_.Append(platform::DOColor(*m_ZimuRender, c, 0.3));
}

void PYZT_Clip::FlashScr() {
  DoZimuLoopTandong();
  // Lets the pulse run for 2 s, which is two full beats, and then settles the size. DoNext uses
  // this in the closing review.
  platform::Sequence s = platform::Tweens::Sequence(*this);
  s.AppendInterval(2).AppendCallback([this] { DoEndZimuTandong(); });
}

void PYZT_Clip::DoFalse() {
  if (!m_Zimu) return;
  platform::Sequence s = platform::Tweens::Sequence(*this);
  // The last angle is 0, so the picture ends upright. The shake takes 4 x 0.3 = 1.2 s and is over
  // before DoFalse shows the target again, 2 s after the mistake at the earliest.
  for (const float angle : {30.0f, -30.0f, 30.0f, 0.0f}) s.Append(platform::DOLocalRotateZ(*m_Zimu, angle, 0.3));
}

// ---- PYZT_GameLogic

platform::MethodTable<PYZT_GameLogic> PYZT_GameLogic::Methods() {
  // The strings are the names by which a template binds these methods, so they have to stay in
  // step with the templates.
  return {platform::MakeMethod<PYZT_GameLogic>("DoPyButton", &PYZT_GameLogic::DoPyButton),
          platform::MakeMethod<PYZT_GameLogic>("ReplayAudio", &PYZT_GameLogic::ReplayAudio)};
}

int PYZT_GameLogic::PanelFor(size_t n) {
  switch (n) {
    // A count without a case of its own, such as 7, falls to panel 0, and DataProblem then
    // requires that panel to hold at least 7 buttons.
    case 4: return 1;
    case 5: return 2;
    case 6: return 3;
    case 8: return 4;
    default: return 0;
  }
}

void PYZT_GameLogic::Awake() {
  for (const auto& panel : m_ButPanels) {
    GameObject* buttons = panel ? panel->GetChild(1) : nullptr;
    if (!buttons) continue;
    for (GameObject* o : buttons->Children())
      if (auto* button = o->GetComponent<platform::Button>()) {
        // SetCanButton disables the buttons during each voice. A white disabled tint keeps them
        // from turning grey every time.
        button->colors.disabled = kWhite;
        button->colors.color_multiplier = 1;
        button->colors.fade_duration = 0.1f;
      }
  }
}

// Returns the first problem found, or an empty string. SetButs, GetNowZimuClip and
// GetNowZimuNameIndex index without checks of their own and rely on what is established here: a
// panel with enough buttons, at least one hidden letter, and a button name for each hidden letter.
std::string PYZT_GameLogic::DataProblem() const {
  const size_t n = m_ButNames.size();
  if (n == 0) return "no letter buttons";
  if (m_Au_Zimus.size() < n || m_Au_ZimuTars.size() < n || m_Au_ZimuExplains.size() < n)
    return "fewer voices than letter buttons";
  const int panel = PanelFor(n);
  GameObject* buttons =
      panel < static_cast<int>(m_ButPanels.size()) && m_ButPanels[panel] ? m_ButPanels[panel]->GetChild(1) : nullptr;
  if (!buttons || buttons->ChildCount() < n) return fmt::format("no panel with {} buttons", n);
  if (m_ZimuClips.empty()) return "no hidden letters";
  for (const auto& clip : m_ZimuClips)
    if (!clip || std::find(m_ButNames.begin(), m_ButNames.end(), clip->m_ID) == m_ButNames.end())
      return fmt::format("a hidden letter \"{}\" that no button names", clip ? clip->m_ID : "");
  return "";
}

void PYZT_GameLogic::Start() {
  if (auto* own = GetComponent<platform::AudioSource>()) m_Audio = own->HandleAs<platform::AudioSource>();
  if (GameObject* mic = m_MicObj.Get())
    if (GameObject* body = mic->GetChild(0))
      if (GameObject* bw = body->GetChild(0)) m_MicBW = bw->SelfHandle();
  // The clips are gathered before DataProblem runs, because it checks them too.
  m_ZimuClips.clear();
  if (m_ZimusPar)
    for (GameObject* child : m_ZimusPar->Children())
      if (auto* clip = child->GetComponent<PYZT_Clip>()) m_ZimuClips.push_back(clip->HandleAs<PYZT_Clip>());
  if (const std::string problem = DataProblem(); !problem.empty()) {
    ended_ = true;
    games::letters::EndPartForBadData(kGame, problem);
    return;
  }
  // The hear-again button is fetched before SetButs, which adds it to the cursor's targets.
  Navigator::Register("replay");
  if (auto* button = Navigator::Get<platform::Button>("replay")) {
    m_RePlayButton = button->HandleAs<platform::Button>();
    auto self = HandleAs<PYZT_GameLogic>();
    replay_listener_ = games::letters::ClickListener(button, [self] {
      if (self) self->ReplayAudio();
    });
  }
  Navigator::Do("AttachCursorNavi", m_RowMajorNavi.Get(), {});
  SetButs();
  // The callback is stored outside this object, so it holds a handle and tests it instead of
  // capturing a bare pointer.
  auto self = HandleAs<PYZT_GameLogic>();
  Navigator::Set("dialog_ok", std::function<void()>([self] {
                   if (!self || self->ended_) return;
                   self->SetTarget();
                   if (self->m_RowMajorNavi) self->m_RowMajorNavi->SetEnabled(true);
                 }));
}

void PYZT_GameLogic::OnDestroy() {
  replay_listener_.Reset();
  // The scene may close while input is shut, and this button lives on, so it is made usable again.
  games::letters::SetInteractable(m_RePlayButton.Get(), true);
}

void PYZT_GameLogic::Update() {
  if (ended_) return;
  // Time counts only while an answer is awaited. After more than 8 s of it the prompt is repeated;
  // ReplayAudio shuts input, so the count rests until the voice ends.
  if (STimer > 8) {
    STimer = 0;
    ReplayAudio();
  }
  if (canButton) STimer += static_cast<float>(engine().Time().delta);
}

// The one switch for input: the flag that DoPyButton tests, the cursor, the letter buttons and the
// hear-again button change together.
void PYZT_GameLogic::SetCanButton(bool value) {
  canButton = value;
  if (m_RowMajorNavi) m_RowMajorNavi->SetEnabled(value);
  for (const auto& button : m_Buttons) games::letters::SetInteractable(button.Get(), value);
  games::letters::SetInteractable(m_RePlayButton.Get(), value);
}

void PYZT_GameLogic::SetButs() {
  SetActive(m_SelectTip.Get(), false);
  for (const auto& panel : m_ButPanels) SetActive(panel.Get(), false);
  const size_t n = m_ButNames.size();
  GameObject* panel = m_ButPanels[PanelFor(n)].Get();
  panel->SetActive(true);
  m_Buttons.clear();
  GameObject* buttons = panel->GetChild(1);
  // Only the first n buttons are labelled and collected. Button i carries m_ButNames[i], the same
  // index that DoPyButton receives and that the voice lists use.
  for (size_t i = 0; i < n; ++i) {
    GameObject* o = buttons->GetChild(i);
    if (auto* button = o->GetComponent<platform::Button>()) m_Buttons.push_back(button->HandleAs<platform::Button>());
    games::letters::SetTextIn(o->GetChild(0), m_ButNames[i]);
  }
  if (!m_RowMajorNavi) return;
  // Letter buttons go in before the hear-again button, so the front target, where the cursor is
  // placed, is the first letter.
  for (const auto& button : m_Buttons) m_RowMajorNavi->_targets.push_back(button->gameObject().SelfHandle());
  if (m_RePlayButton) m_RowMajorNavi->_targets.push_back(m_RePlayButton->gameObject().SelfHandle());
  m_RowMajorNavi->SuperAutoNavi(10);
  if (!m_RowMajorNavi->_targets.empty()) m_RowMajorNavi->SetPos(m_RowMajorNavi->_targets.front().Get());
  m_RowMajorNavi->SetEnabled(true);
}

platform::Sequence PYZT_GameLogic::After(double seconds, std::function<void()> then) {
  platform::Sequence s = platform::Tweens::Sequence(*this);
  s.AppendInterval(seconds).AppendCallback(std::move(then));
  return s;
}

std::shared_ptr<platform::AudioClip> PYZT_GameLogic::At(const std::vector<std::shared_ptr<platform::AudioClip>>& clips,
                                                        int k) const {
  // An index out of range yields null, which PlayShot treats as silence of length 0, so the next
  // step follows without a wait.
  return k >= 0 && k < static_cast<int>(clips.size()) ? clips[k] : nullptr;
}

double PYZT_GameLogic::PlayShot(const std::shared_ptr<platform::AudioClip>& clip) {
  if (m_Audio && clip) m_Audio->PlayOneShot(clip);
  // The length is returned even when there is no audio source, which keeps the timing of the
  // sequences unchanged.
  return LengthOf(clip);
}

void PYZT_GameLogic::SetTarget() {
  SetCanButton(false);
  NowNum = 0;
  m_TarIndexs.resize(m_ZimuClips.size());
  for (size_t i = 0; i < m_TarIndexs.size(); ++i) m_TarIndexs[i] = static_cast<int>(i);
  // Only swaps are made, so the list stays a permutation and each hidden letter is asked once.
  // With three letters 0, 1, 2 may become 2, 0, 1.
  for (size_t k = 0; k < m_TarIndexs.size(); ++k)
    std::swap(m_TarIndexs[k],
              m_TarIndexs[platform::Random::Global().UniformInt(0, static_cast<int>(m_TarIndexs.size()) - 1)]);
  After(1, [this] { ShowTarget(); });
}

// Needs a filled m_TarIndexs and NowNum below its size. NowNum equals the size once the last
// letter is done, so DoTrue compares it before going on.
PYZT_Clip* PYZT_GameLogic::GetNowZimuClip() const { return m_ZimuClips[m_TarIndexs[NowNum]].Get(); }

int PYZT_GameLogic::GetNowZimuNameIndex() const {
  int index = 0;
  const std::string& id = GetNowZimuClip()->m_ID;
  // The search does not stop at a match, so the last of equal names wins: with a, o, a and the id
  // a the result is 2.
  for (size_t i = 0; i < m_ButNames.size(); ++i)
    if (m_ButNames[i] == id) index = static_cast<int>(i);
  return index;
}

void PYZT_GameLogic::ShowTarget() {
  PYZT_Clip* letter = GetNowZimuClip();
  const int k = GetNowZimuNameIndex();
  SetActive(m_SelectTip.Get(), true);
  if (m_RowMajorNavi && !m_RowMajorNavi->_targets.empty())
    m_RowMajorNavi->SetPos(m_RowMajorNavi->_targets.front().Get());
  SelectTipAnima();
  if (m_SelectTip) m_SelectTip->SetPosition(letter->gameObject().Position());
  // After a mistake on this letter only its sound is played and the flash starts at once. A letter
  // asked for the first time gets the full prompt, with the flash 1.5 s in. Either way input opens
  // when the voice ends.
  if (m_ErrorCount != 0) {
    letter->FlashZimu();
    After(PlayShot(At(m_Au_Zimus, k)), [this] { SetCanButton(true); });
    return;
  }
  After(PlayShot(At(m_Au_ZimuTars, k)), [this] { SetCanButton(true); });
  After(1.5, [letter = letter->HandleAs<PYZT_Clip>()] {
    if (letter) letter->FlashZimu();
  });
}

void PYZT_GameLogic::ReplayAudio() {
  // Nothing is being asked before SetTarget has run or after the last letter, so a press on the
  // hear-again button is ignored then.
  if (m_TarIndexs.empty() || NowNum >= static_cast<int>(m_TarIndexs.size())) return;
  STimer = 0;
  // Silences what is still playing, since PlayOneShot would otherwise mix the prompt over it.
  if (m_Audio) m_Audio->Stop();
  PYZT_Clip* letter = GetNowZimuClip();
  const double length = PlayShot(At(m_Au_ZimuTars, GetNowZimuNameIndex()));
  After(1.5, [letter = letter->HandleAs<PYZT_Clip>()] {
    if (letter) letter->FlashZimu();
  });
  SetCanButton(false);
  After(length, [this] { SetCanButton(true); });
}

void PYZT_GameLogic::DoPyButton(int _Index) {
  if (!canButton || _Index < 0 || _Index >= static_cast<int>(m_ButNames.size())) return;
  // Input closes before the answer is judged, so a second press cannot count in the same turn.
  // ShowTarget opens it again.
  SetCanButton(false);
  DoPD(m_ButNames[_Index]);
}

void PYZT_GameLogic::DoPD(const std::string& EntName) {
  STimer = 0;
  // Texts are compared, not positions, so two buttons with the same letter would both be right.
  if (GetNowZimuClip()->m_ID == EntName) {
    SetActive(m_SelectTip.Get(), false);
    DoTrue();
  } else {
    DoFalse();
  }
}

void PYZT_GameLogic::DoTrue() {
  // Clearing the count gives the next letter its full prompt and restarts the run of three
  // mistakes.
  m_ErrorCount = 0;
  PYZT_Clip* letter = GetNowZimuClip();
  const int k = GetNowZimuNameIndex();
  if (m_TruePar) {
    if (m_SelectTip) m_TruePar->SetPosition(m_SelectTip->Position());
    m_TruePar->SetActive(true);
  }
  PlayShot(m_Au_Dui);
  letter->DoPlayAniam();
  SetActive(m_MicBW.Get(), false);
  const double explain = LengthOf(At(m_Au_ZimuExplains, k));
  const double sound = LengthOf(At(m_Au_Zimus, k));
  const auto handle = letter->HandleAs<PYZT_Clip>();
  // Intervals add up along one sequence. If explanation, letter sound, m_Au_Speak and m_Au_ReSpeak
  // last 2, 1, 2 and 2 s, the explanation starts at 1 s, the large letter shows at 4 s, the first
  // request to speak comes at 6 s, the second at 11 s, and the display closes at 18.8 s.
  platform::Sequence s = platform::Tweens::Sequence(*this);
  s.AppendInterval(1).AppendCallback([this, handle, k] {
    PlayShot(At(m_Au_ZimuExplains, k));
    if (handle) handle->DoZimuLoopTandong();
  });
  s.AppendInterval(explain).AppendCallback([handle] {
    if (handle) handle->DoEndZimuTandong();
  });
  s.AppendInterval(1).AppendCallback([this, handle, k] {
    if (m_BigZMText && handle) m_BigZMText->SetText(handle->m_ID);
    SetActive(m_BigZM.Get(), true);
    DoBigZMJump();
    PlayShot(At(m_Au_Zimus, k));
  });
  s.AppendInterval(sound + 1).AppendCallback([this] {
    PlayShot(m_Au_Speak);
    SetActive(m_MicObj.Get(), true);
    SetActive(m_MicBW.Get(), false);
  });
  s.AppendInterval(LengthOf(m_Au_Speak)).AppendCallback([this] { SetActive(m_MicBW.Get(), true); });
  s.AppendInterval(3).AppendCallback([this] {
    PlayShot(m_Au_ReSpeak);
    SetActive(m_TruePar.Get(), false);
    DoMicJump();
    SetActive(m_MicBW.Get(), false);
  });
  s.AppendInterval(LengthOf(m_Au_ReSpeak)).AppendCallback([this, k] {
    PlayShot(At(m_Au_Zimus, k));
    DoBigZMJump();
  });
  s.AppendInterval(1.8).AppendCallback([this] { SetActive(m_MicBW.Get(), true); });
  s.AppendInterval(4).AppendCallback([this, handle] {
    SetActive(m_BigZM.Get(), false);
    SetActive(m_MicObj.Get(), false);
    if (handle) handle->DoEndAnima();
    // NowNum moves on only here, so until this point GetNowZimuClip still returns the letter just
    // found.
    NowNum += 1;
  });
  s.AppendInterval(1).AppendCallback([this] {
    if (NowNum < static_cast<int>(m_ZimuClips.size())) {
      ShowTarget();
      return;
    }
    platform::Log::Info("结束了");
    DoNext(0);
  });
}

void PYZT_GameLogic::DoFalse() {
  GetNowZimuClip()->DoFalse();
  m_ErrorCount += 1;
  PlayShot(m_Au_Cuo);
  platform::Log::Info("错了");
  // Mistakes 3, 6 and so on take the longer way: 1 s, the try-again voice, 1 s more, then the
  // target. The others return after 2 s.
  if (m_ErrorCount % 3 != 0) {
    After(2, [this] { ShowTarget(); });
    return;
  }
  After(1, [this] {
    const double length = PlayShot(m_Au_ReTry);
    After(length + 1, [this] { ShowTarget(); });
  });
}

// Calls itself through timed callbacks, one button letter every 3 s, so five letters take 15 s. A
// letter hidden several times pulses in all its places, and one hidden nowhere is still spoken.
void PYZT_GameLogic::DoNext(int i) {
  platform::Log::Info(std::to_string(i));
  After(1, [this, i] {
    PlayShot(At(m_Au_Zimus, i));
    for (const auto& clip : m_ZimuClips)
      if (clip && clip->m_ID == m_ButNames[i]) clip->FlashScr();
    After(2, [this, i] {
      if (i + 1 < static_cast<int>(m_ButNames.size())) DoNext(i + 1);
      else Navigator::Next();
    });
  });
}

void PYZT_GameLogic::SelectTipAnima() {
  if (!m_SelectTip) return;
  platform::Sequence s = platform::Tweens::Sequence(*m_SelectTip);
  s.Append(platform::DOScale(*m_SelectTip, 1.2f, 0.3)).Append(platform::DOScale(*m_SelectTip, 1.0f, 0.3));
}

void PYZT_GameLogic::DoBigZMJump() {
  if (!m_BigZMText) return;
  GameObject& text = m_BigZMText->gameObject();
  platform::Sequence s = platform::Tweens::Sequence(text);
  // The jump ends at 1.5 and not at 1.0, so the large letter keeps that size afterwards.
  s.Append(platform::DOScale(text, 1.7f, 0.3)).Append(platform::DOScale(text, 1.5f, 0.3));
}

void PYZT_GameLogic::DoMicJump() {
  if (!m_MicObj) return;
  platform::Sequence s = platform::Tweens::Sequence(*m_MicObj);
  for (int twice = 0; twice < 2; ++twice)
    s.Append(platform::DOScale(*m_MicObj, 1.1f, 0.5)).Append(platform::DOScale(*m_MicObj, 1.0f, 0.5));
}

// ---- PYZT_GameSelect

std::string PYZT_GameSelect::TemplatePath() {
  const std::string folder = games::UnitFolder(RootScene::MenuManager::unitID, kFallbackFolder);
  // With folder 18 and Param 2 the path is PY18/pinyinGame/PYZT_Parefabs/PYZT_2.prefab. An unset
  // Param leaves the number out.
  return fmt::format("PY{}/pinyinGame/PYZT_Parefabs/PYZT_{}.prefab", folder, Navigator::Param.value_or(""));
}

void PYZT_GameSelect::Start() {
  const std::string path = TemplatePath();
  auto hunt = CorvixEngine::Tools::LoadResourceByPath<platform::ObjectTemplate>(path);
  if (!hunt || !platform::Instantiate(*hunt, &gameObject())) {
    games::letters::EndPartForBadData(kGame, fmt::format("the template \"{}\" cannot be placed", path));
    return;
  }
}

}  // namespace QEVpinyin_PinyinZhentan_1_0
