/*
 * Runs a card game in which an initial and a final or tone are joined into a syllable and judged
 * against the unit's table. Begin checks the data and Init deals a question; the initial lands
 * first, then the second card, and a tone comes from the pressed button or a spinning wheel. Judge
 * leads either to Right, Explanation and OnVictory or to FlyAway, and unless the last card was
 * won, NextAnswer clears the table and deals again. The steps share jointStr, the syllable so far,
 * num_AnimType, the area in use, and cloneBtnList, the flying copies. Tween sequences carry the
 * order, so ResetGame must kill them before dealing anew.
 */
#include "games/letters/card_machine/zmdmmmf_game_logic.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundation/corvix/random_order.h"
#include "foundation/corvix/resource_loader.h"
#include "foundation/pinyin/pinyin_db.h"
#include "games/common/unit_folder.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/engine.h"
#include "platform/scene/object_copy.h"
#include "platform/settings/settings.h"
#include "platform/ui/rect_transform.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"

namespace QEV_ZNDMMMF_1_0 {

using games::letters::LengthOf;
using games::letters::SetActive;
using PinyinDB_1_0::PinyinDB;
using platform::Button;
using platform::GameObject;
using platform::Handle;
using platform::Vec3;

namespace {
constexpr const char* kGame = "card machine";
// Index in voiceSpriteList of the face a resting wheel shows; faces 0 to 3 stand for tones 1 to 4.
constexpr int kRestFace = 4;
}  // namespace

std::string ZMDMMMF_GameLogic::SyllableKey(const std::string& table_key, bool with_tone) {
  const std::optional<PinyinDB_1_0::Pinyin> p = PinyinDB::ParsePinyin(table_key);
  if (!p) return "";
  // Table keys and joined card texts both pass through here, so they meet in one spelling. Parts
  // "b", "", "a" with tone "1" give "ba1", or "ba" without the tone. A key the parser rejects
  // gives "".
  const std::string base = p->initial + p->medial_show + p->final_show;
  return with_tone ? base + p->tone : base;
}

void ZMDMMMF_GameLogic::Start() {
  // Every name adds an element, so an index means the same face in voiceTextList and
  // voiceSpriteList.
  for (const std::string& name : voiceTextList)
    voiceSpriteList.push_back(
        CorvixEngine::Tools::LoadResourceByPath<platform::Sprite>("common/Pictures/Letters/" + name + ".png"));
  // Kept for ResetCard, because OnVictory flies the card away from here.
  if (card) card_home_ = card->Position();
  // The callbacks below hold a handle, not this, and test it, since whoever calls them may outlive
  // the game.
  auto self = HandleAs<ZMDMMMF_GameLogic>();
  if (ZMDMMMF_GetDesign* design = getDesign.Get()) {
    design->OnBtnOwn.AddListener([self] {
      if (!self) return;
      // Set before ResetGame, whose new deal leads to Turn, which reads the mode.
      self->playType = PlayType::Own;
      self->ResetGame();
    });
    design->OnBtnTogether.AddListener([self] {
      if (!self) return;
      self->playType = PlayType::Together;
      self->ResetGame();
    });
    design->OnClearTweens.AddListener([self] {
      if (self) self->KillTheGamesTweens();
    });
    design->OnBtn_S.AddListener([self](const std::string& s) {
      if (self) self->OnBtn_S(s);
    });
  }
  Navigator::Set("dialog_ok", std::function<void()>([self] {
                   if (self) self->Begin();
                 }));
}

// Returns the first problem found, or "" when the game can run. The order matters, as later tests
// dereference what earlier ones established. The other methods use these pointers, lists and areas
// largely without testing them again, so a check dropped here needs a replacement there.
std::string ZMDMMMF_GameLogic::DataProblem() const {
  if (!readJson) return "no data component";
  if (!readJson->HasJsonData()) return fmt::format("the round set-up lacks the unit {}", readJson->lessonNum);
  if (!readJson->HasLetters()) return fmt::format("the syllable table lacks the unit {}", readJson->lessonNum);
  const auto& data = readJson->jsonData;
  if (data.answerType < 0 || data.answerType > 2) return fmt::format("an unknown answer layout {}", data.answerType);
  if (data.list_S.empty()) return "no initial cards";
  // This layout may draw a random medial, which needs a list with at least one element.
  if (data.answerType == 2 && data.list_M.empty()) return "no medials for the medial layout";
  // Here the four tone buttons take the place of the final cards in btns_Y, and UseData would deal
  // any finals in beside them.
  if (data.answerType == 0 && !data.list_Y.empty()) return "final cards in the tone-button layout";
  if (data.answerType != 0 && data.list_Y.empty()) return "no final cards";
  if (!item || !btns_S_Par || !btns_Y_Par || !clonePar || clonePar->ChildCount() < 2 || !getDesign)
    return "the scene lacks the card template or its containers";
  // answerTypeArr is indexed by num_AnimType, 0 to 2, and prograssArr by prograss, 0 to kCards -
  // 1.
  if (answerTypeArr.size() < 3 || prograssArr.size() < static_cast<size_t>(kCards)) return "the scene lacks areas";
  return "";
}

void ZMDMMMF_GameLogic::Begin() {
  // Either flag makes a repeated OK do nothing, so the game is neither dealt twice nor ended
  // twice.
  if (started_ || ended_) return;
  if (const std::string problem = DataProblem(); !problem.empty()) {
    ended_ = true;
    games::letters::EndPartForBadData(kGame, problem);
    return;
  }
  started_ = true;
  list_S = readJson->jsonData.list_S;
  list_Y = readJson->jsonData.list_Y;
  // DataProblem has let only 0, 1 and 2 through to this cast.
  answerType = static_cast<AnswerType>(readJson->jsonData.answerType);
  list_MiddleLetter = readJson->jsonData.list_M;
  dic_Letter = readJson->dic_Letter;
  xuhao_str = games::UnitFolder(RootScene::MenuManager::unitID, games::kDefaultUnitFolder);
  Init();
}

// The sequence belongs to this component, which is how Kill(*this) in KillTheGamesTweens reaches
// it.
platform::Sequence ZMDMMMF_GameLogic::NewSequence() { return platform::Tweens::Sequence(*this); }

void ZMDMMMF_GameLogic::KillTheGamesTweens() {
  platform::Tweens::Kill(*this);
  // Copies, card and layers are tween targets of their own, so killing this component's tweens is
  // not enough. This must run while cloneBtnList still lists the copies.
  for (const auto& copy : cloneBtnList)
    if (copy) platform::Tweens::Kill(*copy);
  if (card) platform::Tweens::Kill(*card);
  if (clonePar)
    for (GameObject* layer : clonePar->Children()) platform::Tweens::Kill(*layer);
}

void ZMDMMMF_GameLogic::Init() {
  getDesign->ShowOrHideHand(true);
  // Goes first: it chooses the slots and, in the tone layout, puts the tone buttons into btns_Y,
  // which UseData then locks together with the finals.
  SetAnswerAreaType();
  UseData();
}

GameObject* ZMDMMMF_GameLogic::CloneObj(GameObject& original, GameObject* parent) {
  GameObject* copy = platform::Instantiate(original, parent);
  if (!copy) return nullptr;
  copy->SetActive(true);
  // The copy has a different parent from the original, so it is placed over the original again; a
  // flight then starts where the card was seen.
  copy->SetPosition(original.Position());
  copy->SetLocalScale(Vec3::One());
  if (auto* rect = copy->GetComponent<platform::RectTransform>()) rect->SetSize({178, 178});
  return copy;
}

Button* ZMDMMMF_GameLogic::NewCard(GameObject* parent, const std::string& text) {
  GameObject* copy = CloneObj(*item, parent);
  if (!copy) return nullptr;
  // The label is more than display: OnBtn_S, InitialIntoPlace and OnBtn_Y read the card's text
  // back from it.
  if (GameObject* label = copy->GetChild(0))
    if (auto* t = label->GetComponent<platform::Text>()) t->SetText(text);
  return copy->GetComponent<Button>();
}

void ZMDMMMF_GameLogic::SetAnswerAreaType() {
  for (const auto& area : answerTypeArr) SetActive(area.Get(), false);
  middleLetter = "";
  switch (answerType) {
    case AnswerType::Three:
      // Both bounds are included, so a question in this layout uses area 1, without a medial, or
      // area 2, with one.
      num_AnimType = platform::Random::Global().UniformInt(1, 2);
      if (num_AnimType == 2) {
        middleLetter =
            list_MiddleLetter[platform::Random::Global().UniformInt(0, static_cast<int>(list_MiddleLetter.size()) - 1)];
        if (GameObject* holder = answerTypeArr[2]->GetChild(3))
          games::letters::SetTextIn(holder->GetChild(0), middleLetter);
      }
      break;
    case AnswerType::Two: num_AnimType = 1; break;
    case AnswerType::One: num_AnimType = 0; break;
  }
  GameObject* area = answerTypeArr[num_AnimType].Get();
  area->SetActive(true);
  // Child 0 of an area is the initial's slot, child 1 the second card's slot and child 2 the
  // wheel.
  cur_Ans_S = area->GetChild(0) ? area->GetChild(0)->SelfHandle() : Handle<GameObject>();
  cur_Ans_Y = area->GetChild(1) ? area->GetChild(1)->SelfHandle() : Handle<GameObject>();
  // Emptied first, so an area without a wheel does not keep the image of the previous question.
  cur_Voice_Image.Reset();
  if (num_AnimType != 0)
    if (GameObject* wheel = area->GetChild(2))
      if (GameObject* face = wheel->GetChild(0))
        if (auto* image = face->GetComponent<platform::Image>()) cur_Voice_Image = image->HandleAs<platform::Image>();
  // Only area 0 goes on to deal tone buttons; the other areas get their second cards in UseData.
  if (num_AnimType != 0) return;
  for (int i = 0; i < 4; ++i) {
    Button* button = NewCard(btns_Y_Par.Get(), voiceTextList[i]);
    if (!button) continue;
    auto self = HandleAs<ZMDMMMF_GameLogic>();
    button->on_click.AddListener([self, pressed = button->gameObject().SelfHandle()] {
      if (self && pressed) self->OnBtn_Y(pressed.Get());
    });
    if (auto* image = button->GetComponent<platform::Image>()) image->sprite = voiceSpriteList[i];
    // The label is hidden behind the tone picture but keeps its text, from which ToneJudge reads
    // the tone.
    SetActive(button->gameObject().GetChild(0), false);
    btns_Y.push_back(button->HandleAs<Button>());
  }
}

void ZMDMMMF_GameLogic::UseData() {
  std::vector<std::string> initials = CorvixEngine::Tools::RandomOrder(list_S);
  // Cutting after the shuffle makes the dealt cards a random choice of the unit's initials, at
  // most kDealt; a shorter list is dealt whole.
  if (initials.size() > static_cast<size_t>(kDealt)) initials.resize(kDealt);
  std::vector<std::string> finals = CorvixEngine::Tools::RandomOrder(list_Y);
  if (finals.size() > static_cast<size_t>(kDealt)) finals.resize(kDealt);
  for (const std::string& text : initials)
    if (Button* button = NewCard(btns_S_Par.Get(), text)) {
      // Initial cards are not pressed on this screen: OnOwn or a message to OnBtn_S picks one.
      button->SetInteractable(false);
      btns_S.push_back(button->HandleAs<Button>());
    }
  for (const std::string& text : finals)
    if (Button* button = NewCard(btns_Y_Par.Get(), text)) {
      auto self = HandleAs<ZMDMMMF_GameLogic>();
      button->on_click.AddListener([self, pressed = button->gameObject().SelfHandle()] {
        if (self && pressed) self->OnBtn_Y(pressed.Get());
      });
      btns_Y.push_back(button->HandleAs<Button>());
    }
  // Covers finals and tone buttons alike. They stay locked until InitialIntoPlace has brought the
  // initial into its slot.
  for (const auto& button : btns_Y)
    if (button) button->SetInteractable(false);
  StartRoutine(Turn(this, initials));
}

// initials is a copy held by the routine, since the caller's list is gone by the time the wait
// ends.
platform::Routine ZMDMMMF_GameLogic::Turn(ZMDMMMF_GameLogic* self, std::vector<std::string> initials) {
  co_await platform::NextFrame{};
  ZMDMMMF_GetDesign* design = self->getDesign.Get();
  design->GetBtns_Y();
  if (self->playType == PlayType::Together) {
    // The same texts as on the dealt cards, which is what lets OnBtn_S find a card by its text.
    design->data_List = initials;
    design->SetPhoneData();
    design->PlayAudio(design->clip_ParSelectCard, false);
    design->ButtonGroupPar();
    design->isChild = false;
    self->Highlights(true, false);
  } else {
    self->OnOwn();
  }
}

void ZMDMMMF_GameLogic::Highlights(bool initial, bool final) {
  for (const auto& [slot, on] : {std::pair{cur_Ans_S, initial}, std::pair{cur_Ans_Y, final}})
    if (slot) SetActive(slot->GetChild(0), on);
}

void ZMDMMMF_GameLogic::OnOwn() {
  if (btns_S.empty()) return;
  Button* picked = btns_S[platform::Random::Global().UniformInt(0, static_cast<int>(btns_S.size()) - 1)].Get();
  if (picked) InitialIntoPlace(*picked, true);
}

void ZMDMMMF_GameLogic::OnBtn_S(const std::string& s) {
  // A choice that arrives before the start or in the other mode is dropped.
  if (!started_ || playType != PlayType::Together) return;
  for (const auto& button : btns_S) {
    if (!button || games::letters::TextIn(&button->gameObject())->GetText() != s) continue;
    getDesign->isParCanClick = false;  // taken: a second message for this question is ignored
    for (const auto& b : btns_S) games::letters::SetInteractable(b.Get(), false);
    InitialIntoPlace(*button, false);
    return;
  }
  // Not one of this question's initials: the phone may choose again.
}

// Adds a curved flight: the copy moves straight to the slot while its whole layer rises and falls.
// With cardMoveTime 1 and a sequence already 2 s long, the copy moves from 2 to 3, the layer goes
// up 300 until 2.5 and is back at 3.
void ZMDMMMF_GameLogic::Fly(platform::Sequence& s, GameObject* copy, GameObject* slot, int layer_index) {
  GameObject* layer = clonePar->GetChild(layer_index);
  // With a part missing nothing is added, and the sequence goes on without a flight.
  if (!copy || !slot || !layer) return;
  const double at = s.Duration();
  // The target is the slot's local position, so the layer at rest and the slot's parent need
  // matching coordinates.
  s.Insert(at, platform::DOLocalMove(*copy, slot->LocalPosition(), cardMoveTime));
  s.Insert(at, platform::DOLocalMove(*layer, {0, 300, 0}, cardMoveTime / 2));
  s.Insert(at + cardMoveTime / 2, platform::DOLocalMove(*layer, {0, 0, 0}, cardMoveTime / 2));
  // Fills the time up to at + cardMoveTime, so the next appended step waits for the landing
  // however far the inserts have lengthened the sequence.
  s.AppendInterval(cardMoveTime - (s.Duration() - at));
}

void ZMDMMMF_GameLogic::InitialIntoPlace(Button& picked, bool wait) {
  GameObject* copy = CloneObj(picked.gameObject(), clonePar->GetChild(0));
  if (copy) cloneBtnList.push_back(copy->SelfHandle());
  const std::string text = games::letters::TextIn(&picked.gameObject())->GetText();
  letter_Press_S = text;
  // The medial joins here, between initial and final: "g" with medial "u" makes "gu", and a final
  // "a" later makes "gua". In areas without a medial middleLetter is empty.
  jointStr += text + middleLetter;
  platform::Sequence s = NewSequence();
  if (wait) s.AppendInterval(1);
  // The card is held by handle, as it may be gone when the step runs.
  s.AppendCallback([picked = picked.HandleAs<Button>(), this] {
    if (picked)
      if (auto* image = picked->GetComponent<platform::Image>()) image->color = pressColor;
  });
  Fly(s, copy, cur_Ans_S.Get(), 0);
  ZMDMMMF_GetDesign* design = getDesign.Get();
  s.AppendCallback([design] { design->PlayAudio(design->clip_CardInto, false); });
  s.AppendInterval(LengthOf(design->clip_CardInto));
  s.AppendCallback([this, design] {
    design->PlayAudio(design->clip_ChildSelectCard, false);
    // Unlocked only after the landing and its sound, so the second card cannot be joined before
    // the first.
    for (const auto& button : btns_Y) games::letters::SetInteractable(button.Get(), true);
    Highlights(false, true);
    if (playType == PlayType::Together) {
      design->ButtonGroupChild();
      design->isChild = true;
    }
  });
}

void ZMDMMMF_GameLogic::OnBtn_Y(GameObject* pressed) {
  if (!pressed || !started_) return;
  // Locked at once, so a second press cannot add another text to jointStr.
  for (const auto& button : btns_Y) games::letters::SetInteractable(button.Get(), false);
  GameObject* copy = CloneObj(*pressed, clonePar->GetChild(1));
  if (copy) cloneBtnList.push_back(copy->SelfHandle());
  const bool tone_layout = num_AnimType == 0 && answerType == AnswerType::One;
  const std::string text = games::letters::TextIn(pressed)->GetText();
  // A tone button's text is a picture name, not a final, so it stays out of jointStr; ToneJudge
  // takes the tone from it.
  if (!tone_layout) {
    letter_Press = text;
    jointStr += text;
  }
  platform::Sequence s = NewSequence();
  s.AppendCallback([pressed = pressed->SelfHandle(), this] {
    if (pressed)
      if (auto* image = pressed->GetComponent<platform::Image>()) image->color = pressColor;
  });
  Fly(s, copy, cur_Ans_Y.Get(), 1);
  ZMDMMMF_GetDesign* design = getDesign.Get();
  s.AppendCallback([this, design] {
    Highlights(false, false);
    design->PlayAudio(design->clip_CardInto, false);
  });
  s.AppendInterval(LengthOf(design->clip_CardInto));
  if (tone_layout) {
    s.AppendCallback([this, pressed = pressed->SelfHandle()] { ToneJudge(pressed.Get()); });
    return;
  }
  // The wheel turns for kSpin seconds between these two callbacks, while FixedUpdate changes its
  // face.
  s.AppendCallback([this] { WheelStart(); });
  s.AppendInterval(kSpin);
  s.AppendCallback([this] { WheelStopAndJudge(); });
}

std::string ZMDMMMF_GameLogic::Base() const { return SyllableKey(jointStr, false); }

// Returns the faces the wheel may show, counted from 0. A tone drops out only if the table has the
// syllable with an empty picture name; a tone absent from the table stays and can come up as a
// wrong answer. For base "ba" and such an entry "ba2" the result is 0, 2, 3. It is empty when all
// four drop out.
std::vector<int> ZMDMMMF_GameLogic::WheelTones(const std::string& base) const {
  std::vector<bool> excluded(4, false);
  for (const auto& [key, letter] : dic_Letter) {
    const std::optional<PinyinDB_1_0::Pinyin> p = PinyinDB::ParsePinyin(key);
    // A key the parser rejects, or one without a tone digit, says nothing about the wheel.
    if (!p || p->tone.size() != 1 || p->tone[0] < '1' || p->tone[0] > '4') continue;
    if (p->initial + p->medial_show + p->final_show == base && letter.name_Pic.empty())
      excluded[p->tone[0] - '1'] = true;
  }
  std::vector<int> tones;
  for (int i = 0; i < 4; ++i)
    if (!excluded[i]) tones.push_back(i);
  return tones;
}

void ZMDMMMF_GameLogic::ShowFace(int face) {
  // Recorded even without an image to draw on, because the judgement reads this number and not the
  // picture.
  shown_face_ = face;
  if (cur_Voice_Image && face >= 0 && face < static_cast<int>(voiceSpriteList.size()))
    cur_Voice_Image->sprite = voiceSpriteList[face];
}

void ZMDMMMF_GameLogic::WheelStart() {
  // Worked out once per spin; FixedUpdate then draws from this list at each change.
  sp_Index = WheelTones(Base());
  isShowVoice = true;
  getDesign->PlayAudio(getDesign->clip_Rotate, true);
}

void ZMDMMMF_GameLogic::FixedUpdate() {
  if (!isShowVoice) return;
  // Time adds up over fixed steps until kFaceChange is reached, then starts again from 0. A draw
  // may repeat the face already shown.
  time += static_cast<float>(engine().Time().fixed_delta);
  if (time < kFaceChange) return;
  if (!sp_Index.empty())
    ShowFace(sp_Index[platform::Random::Global().UniformInt(0, static_cast<int>(sp_Index.size()) - 1)]);
  time = 0;
}

void ZMDMMMF_GameLogic::WheelStopAndJudge() {
  getDesign->PlayAudio(nullptr, false);
  isShowVoice = false;
  sp_Index.clear();
  // The face showing at the stop decides the tone: face 2 on base "ba" gives "ba3".
  Judge(Base() + std::to_string(shown_face_ + 1));
}

void ZMDMMMF_GameLogic::ToneJudge(GameObject* pressed) {
  const std::string face = pressed ? games::letters::TextIn(pressed)->GetText() : "";
  const size_t underscore = face.find('_');
  // The tone is what follows the first underscore: a text "x_3" adds "3", so "ba" becomes "ba3".
  // Without an underscore nothing is added and the key has no tone.
  jointStr += underscore == std::string::npos ? "" : face.substr(underscore + 1);
  Judge(jointStr);
}

const ZMDMMMF_ReadJson::Letter* ZMDMMMF_GameLogic::Entry(const std::string& key) const {
  // Table keys are compared in their parsed spelling, so key must have the form SyllableKey gives.
  // Rejected keys parse to "" and are skipped, or they would match an empty key. The pointer leads
  // into dic_Letter.
  for (const auto& [table_key, letter] : dic_Letter)
    if (const std::string parsed = SyllableKey(table_key, true); !parsed.empty() && parsed == key) return &letter;
  return nullptr;
}

void ZMDMMMF_GameLogic::Judge(const std::string& key) {
  // Only right answers enter this list, so a wrong syllable can be tried again and is again called
  // wrong, not found before.
  if (std::find(appearLetterList.begin(), appearLetterList.end(), key) != appearLetterList.end()) {
    FlyAway(true);
    return;
  }
  const ZMDMMMF_ReadJson::Letter* entry = Entry(key);
  const std::string picture = entry ? entry->name_Pic : "";
  const std::string voice_name = entry ? entry->name_Voi : "";
  auto voice = entry ? CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>(
                           fmt::format("PY{}/Audios/{}/{}.mp3", xuhao_str, readJson->lessonNum, voice_name))
                     : nullptr;
  // The voice clip decides: a syllable is right only if it has an entry whose clip loads. A
  // missing picture does not make it wrong.
  if (!voice) {
    FlyAway(false);
    return;
  }
  // Recorded before the animation starts, so the syllable counts as found from here on.
  appearLetterList.push_back(key);
  getDesign->ShowOrHideHand(false);
  Right(voice, picture);
}

void ZMDMMMF_GameLogic::Right(std::shared_ptr<platform::AudioClip> voice, const std::string& picture) {
  ZMDMMMF_GetDesign* design = getDesign.Get();
  // The callbacks carry this copy, so all stages of the animation use the same area.
  const int area = num_AnimType;
  platform::Sequence s = NewSequence();
  s.AppendCallback([design] { design->PlayAudio(design->clip_Right, false); });
  s.AppendInterval(LengthOf(design->clip_Right));
  s.AppendCallback([this, design, area] {
    design->PlayAudio(design->clip_ShowCard, false);
    // The flying copies have done their work; the list is emptied with them, so NextAnswer has
    // none left to destroy.
    for (const auto& copy : cloneBtnList)
      if (copy) engine().Destroy(copy.Get());
    cloneBtnList.clear();
    for (const auto& a : answerTypeArr) SetActive(a.Get(), false);
    // DataProblem does not check the length of the animation lists, so each use tests the index;
    // an area without an object just passes its time.
    if (area < static_cast<int>(animTypeArr1.size())) SetActive(animTypeArr1[area].Get(), true);
  });
  s.AppendInterval(1);
  s.AppendCallback([this, area] {
    if (area < static_cast<int>(animTypeArr2.size())) SetActive(animTypeArr2[area].Get(), true);
    if (area < static_cast<int>(animTypeArr1.size())) SetActive(animTypeArr1[area].Get(), false);
  });
  s.AppendInterval(0.7);
  s.AppendCallback([this, area, picture] {
    if (area < static_cast<int>(animTypeArr2.size())) SetActive(animTypeArr2[area].Get(), false);
    if (auto sprite = CorvixEngine::Tools::LoadResourceByPath<platform::Sprite>(
            fmt::format("PY{}/Pictures/{}/{}.png", xuhao_str, readJson->lessonNum, picture)))
      if (GameObject* holder = card ? card->GetChild(0) : nullptr)
        if (GameObject* face = holder->GetChild(0))
          if (auto* image = face->GetComponent<platform::Image>()) image->sprite = sprite;
    SetActive(card.Get(), true);
    SetActive(mask.Get(), true);
  });
  s.AppendInterval(1);
  // The callback's own shared pointer keeps the clip loaded until it is played.
  s.AppendCallback([design, voice] { design->PlayAudio(voice, false); });
  s.AppendInterval(LengthOf(voice));
  s.AppendCallback([this] { Explanation(); });
}

void ZMDMMMF_GameLogic::Explanation() {
  // Index of the explanation: 2 for a question with a medial, 0 for the final "i", 1 for "ü" after
  // an initial in arr_Letter_S, -1 for none. The tone layout has none.
  int which = -1;
  if (num_AnimType == 2) {
    which = 2;
  } else if (num_AnimType == 1) {
    const std::optional<std::string> shown = PinyinDB::PinyinToUnicode(letter_Press);
    if (shown == "i") which = 0;
    else if (shown == "ü" && std::find(arr_Letter_S.begin(), arr_Letter_S.end(), letter_Press_S) != arr_Letter_S.end())
      which = 1;
  }
  if (which < 0) {
    OnVictory();
    return;
  }
  platform::Settings& settings = platform::Settings::Default();
  const std::string& key = arr_Explain[which];
  // The count of plays left lives in Settings, so ResetGame does not renew it. With num_Start 2
  // the explanation plays at 2 and at 1, and the stored 0 skips it from then on.
  if (!settings.HasKey(key)) settings.SetInt(key, num_Start);
  const int left = settings.GetInt(key, num_Start);
  if (left < 1) {
    OnVictory();
    return;
  }
  ZMDMMMF_GetDesign* design = getDesign.Get();
  const auto clip = which < static_cast<int>(design->clip_Explain.size()) ? design->clip_Explain[which] : nullptr;
  design->PlayAudio(clip, false);
  settings.SetInt(key, left - 1);
  platform::Sequence s = NewSequence();
  // A missing clip lasts 0 s, so the card moves on at once, though the count still drops.
  s.AppendInterval(LengthOf(clip));
  s.AppendCallback([this] { OnVictory(); });
}

void ZMDMMMF_GameLogic::ResetCard() {
  SetActive(mask.Get(), false);
  if (!card) return;
  card->SetActive(false);
  // Undoes the move and the shrinking to 0.1 from OnVictory, or the next card would appear small
  // and over the progress slot.
  card->SetPosition(card_home_);
  card->SetLocalScale(Vec3::One());
}

void ZMDMMMF_GameLogic::OnVictory() {
  ZMDMMMF_GetDesign* design = getDesign.Get();
  // In range because prograss is below kCards whenever a question is dealt, and DataProblem made
  // sure of that many slots.
  GameObject* slot = prograssArr[prograss].Get();
  platform::Sequence s = NewSequence();
  if (card && slot) {
    s.Append(platform::DOMove(*card, slot->Position(), cardMoveTime));
    s.Join(platform::DOScale(*card, 0.1f, cardMoveTime));
  }
  s.AppendCallback([this, design, slot] {
    design->PlayAudio(design->clip_CardIntoPragrass, false);
    // The card vanishes in the same step that lights the slot, so the one seems to turn into the
    // other.
    ResetCard();
    SetActive(slot, true);
  });
  s.AppendInterval(LengthOf(design->clip_CardIntoPragrass));
  s.AppendCallback([this] {
    // With kCards at 5, the card won at prograss 4 makes it 5: the done flag is stored and the
    // part ends instead of dealing again.
    prograss += 1;
    if (prograss < kCards) {
      NextAnswer();
      return;
    }
    games::letters::StoreDoneFlag();
    StartRoutine(DelayNext());
  });
}

platform::Routine ZMDMMMF_GameLogic::DelayNext() {
  co_await platform::WaitSeconds{1};
  Navigator::Next();
}

void ZMDMMMF_GameLogic::FlyAway(bool found_before) {
  ZMDMMMF_GetDesign* design = getDesign.Get();
  const auto clip = found_before ? design->clip_LetterHasShow : design->clip_LetterWrong;
  design->PlayAudio(clip, false);
  platform::Sequence s = NewSequence();
  s.AppendInterval(LengthOf(clip));
  s.AppendCallback([design] { design->PlayAudio(design->clip_CardOut, false); });
  const Vec3 targets[] = {{-600, 660, 0}, {600, 660, 0}};
  const double at = s.Duration();
  // cloneBtnList holds the initial's copy first and the second card's next, so they leave to the
  // upper left and upper right. The bound of 2 matches the targets.
  for (size_t i = 0; i < cloneBtnList.size() && i < 2; ++i)
    if (GameObject* copy = cloneBtnList[i].Get()) s.Insert(at, platform::DOLocalMove(*copy, targets[i], cardMoveTime));
  s.AppendInterval(cardMoveTime - (s.Duration() - at));
  // Neither prograss nor appearLetterList has changed, so the question costs nothing but time.
  s.AppendCallback([this] { NextAnswer(); });
}

void ZMDMMMF_GameLogic::NextAnswer() {
  // The new question's texts are appended to this, so it must start empty.
  jointStr = "";
  if (cur_Voice_Image && voiceSpriteList.size() > kRestFace) cur_Voice_Image->sprite = voiceSpriteList[kRestFace];
  shown_face_ = kRestFace;
  for (const auto& copy : cloneBtnList)
    if (copy) engine().Destroy(copy.Get());
  for (const auto& list : {&btns_S, &btns_Y})
    for (const auto& button : *list)
      if (button) engine().DestroyImmediate(&button->gameObject());
  cloneBtnList.clear();
  btns_S.clear();
  btns_Y.clear();
  ResetCard();
  Highlights(false, false);
  Init();
}

void ZMDMMMF_GameLogic::ResetGame() {
  // Before the intro's OK nothing is dealt: the start action deals in the mode now chosen.
  if (!started_) return;
  getDesign->PlayAudio(nullptr, false);
  // Comes before the clearing below: a pending callback would otherwise act on the new deal, and
  // NextAnswer empties the list of copies this call needs.
  KillTheGamesTweens();
  StopAllRoutines();  // the turn and the last second's wait belong to the game left
  middleLetter = "";
  appearLetterList.clear();
  for (const auto* list : {&animTypeArr1, &animTypeArr2, &prograssArr})
    for (const auto& o : *list) SetActive(o.Get(), false);
  prograss = 0;
  isShowVoice = false;
  sp_Index.clear();
  time = 0;
  // A flight killed halfway can leave a layer up to 300 too high, which would shift the cards of
  // later flights.
  for (GameObject* layer : clonePar->Children()) layer->SetLocalPosition({});
  NextAnswer();
}

}  // namespace QEV_ZNDMMMF_1_0
