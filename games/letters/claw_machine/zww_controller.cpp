/*
 * Plays the rounds as a chain of timed routines over one set of scene objects that is refilled for
 * each round. Start loads and checks the records, shuffles them and lays out the first round; the
 * shell's dialog_ok callback then starts the asking. DelayChuti opens the coins, DoTrueJinBi opens
 * the dolls, and DoTrueWaWa advances ti_index and either lays out the next round or hands over to
 * DelayNext. Coins and dolls carry their record index as object name, and a click is judged by
 * comparing that name with true_index. The routine that finishes an interaction gives busy_ back.
 */
#include "games/letters/claw_machine/zww_controller.h"

#include <set>
#include <utility>

#include <fmt/format.h>

#include "foundation/corvix/random_order.h"
#include "foundation/corvix/resource_loader.h"
#include "foundation/json_mapper/json_data.h"
#include "foundation/json_mapper/json_mapper.h"
#include "foundation/pinyin/pinyin_db.h"
#include "games/common/unit_folder.h"
#include "platform/assets/text_asset.h"
#include "platform/core/log.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect_transform.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"

namespace PY_Zhuawawa_1_0 {

using games::letters::LengthOf;
using games::letters::SetActive;
using games::letters::SetInteractable;
using JsonMapper_1_0::JsonData;
using platform::GameObject;
using platform::Handle;
using platform::Routine;
using platform::Vec3;
using platform::WaitSeconds;

namespace {

constexpr const char* kGame = "claw machine";
// The order matters: InitReadJson collects the values in this order and hands them to the seven
// lists by position.
const char* const kRecordKeys[] = {"shengmu", "yunmu", "jiemu", "yindiao", "pinyin", "hanzi", "yinpin"};

std::string IndexText(int index) { return std::to_string(index); }

// The value of a record member as text: strings as they are, "yindiao" numbers as written; nullopt otherwise.
std::optional<std::string> MemberText(const JsonData& record, const std::string& key) {
  const JsonData* value = record.ObjectValue.Find(key);
  if (!value) return std::nullopt;
  if (value->IsString()) return value->StringValue;
  // Just the tone may be a number; a number under another key yields nullopt, which makes
  // InitReadJson skip the record.
  if (key != "yindiao") return std::nullopt;
  if (value->IsInteger()) return std::to_string(value->IntegerValue);
  if (value->IsFloating()) return fmt::format("{}", value->FloatingValue);
  return std::nullopt;
}

}  // namespace

platform::MethodTable<ZWW_Controller> ZWW_Controller::Methods() {
  return {platform::MakeMethod<ZWW_Controller>("JinBinBtnClick", &ZWW_Controller::JinBinBtnClick),
          platform::MakeMethod<ZWW_Controller>("WaWaBtnClick", &ZWW_Controller::WaWaBtnClick),
          platform::MakeMethod<ZWW_Controller>("AudioAgainBtnClick", &ZWW_Controller::AudioAgainBtnClick)};
}

// The checks run twice around the shuffle. With random_index_list still empty, the first
// RoundsProblem looks at the unit id and the record and picture counts; once InitData has filled
// the list, the second also checks the distractors of the ten records drawn.
void ZWW_Controller::Start() {
  InitReadJson();
  // The round order is drawn before the game joins the shell, so data that cannot make the rounds end the part
  // before the intro dialog's OK is ever waited for.
  std::string problem = RoundsProblem();
  if (problem.empty()) {
    InitData();
    problem = RoundsProblem();
  }
  if (!problem.empty()) {
    // Returning here leaves dialog_ok unset and busy_ at its initial true, so no round starts and
    // clicks on coins, dolls or replay are ignored.
    ended_ = true;
    games::letters::EndPartForBadData(kGame, problem);
    return;
  }
  InitRegster();
  InitView();
}

void ZWW_Controller::OnDestroy() { replay_listener_.Reset(); }

void ZWW_Controller::InitReadJson() {
  // The lists are parallel, one index meaning one record in all of them, so they are emptied
  // together and later grow together.
  for (auto* list : {&shengmu_str_list, &yunmu_str_list, &jiemu_str_list, &yindiao_str_list, &pinyin_str_list,
                     &hanzi_str_list, &yinpin_str_list})
    list->clear();
  yinpin_clip_list.clear();

  // Stays empty when the resource is missing or does not parse; the lookup of the unit then finds
  // nothing and RoundsProblem reports too few records.
  JsonData table;
  if (auto text = CorvixEngine::Tools::LoadResourceByPath<platform::TextAsset>(kTable)) {
    try {
      table = JsonMapper_1_0::JsonMapper::ToObject<JsonData>(text->Text());
    } catch (const std::exception& e) {
      platform::Log::Error(fmt::format("{}: {} is no JSON: {}", kGame, kTable, e.what()));
    }
  }

  const std::string& unit_id = RootScene::MenuManager::unitID;
  param = unit_id;
  xuhao_str = games::UnitFolder(unit_id, kFallbackFolder);
  if (const std::optional<int> unit = games::UnitNumber(unit_id)) param = IndexText(*unit);

  const JsonData* records = unit_id.empty() ? nullptr : table.ObjectValue.Find(unit_id);
  const size_t count = records && records->IsArray() ? records->ArrayValue.size() : 0;
  platform::Log::Error(fmt::format("{}多少个数据", count));
  if (!records || !records->IsArray()) return;
  for (const JsonData& record : records->ArrayValue) {
    std::vector<std::string> values;
    for (const char* key : kRecordKeys)
      if (std::optional<std::string> value = MemberText(record, key)) values.push_back(*value);
    // A missing value shifts the later ones forward, so positions 0 to 6 mean what they should
    // just when all seven are there. A record is therefore taken whole or not at all.
    if (values.size() != std::size(kRecordKeys)) {
      platform::Log::Error(
          fmt::format("{}: a record of {} lacks a key or holds a value of the wrong kind; skipped", kGame, unit_id));
      continue;
    }
    shengmu_str_list.push_back(values[0]);
    yunmu_str_list.push_back(values[1]);
    jiemu_str_list.push_back(values[2]);
    yindiao_str_list.push_back(values[3]);
    pinyin_str_list.push_back(values[4]);
    hanzi_str_list.push_back(values[5]);
    yinpin_str_list.push_back(values[6]);
  }
  // One entry is added per accepted record even if its file is missing, so the size of this list
  // serves as the record count elsewhere. With folder "06" and the name "ma1" the path is
  // "PY06/Audios/zhuawawaAudio/ma1.mp3".
  for (const std::string& name : yinpin_str_list)
    yinpin_clip_list.push_back(CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>(
        fmt::format("PY{}/Audios/zhuawawaAudio/{}.mp3", xuhao_str, name)));
}

std::string ZWW_Controller::RoundsProblem() const {
  if (RootScene::MenuManager::unitID.empty()) return "no unit id";
  if (yinpin_clip_list.size() < static_cast<size_t>(kRounds))
    return fmt::format("unit {} has {} usable records, fewer than {} rounds", RootScene::MenuManager::unitID,
                       yinpin_clip_list.size(), kRounds);
  if (wawa_sprite_list.size() < static_cast<size_t>(kChoices)) return "fewer than four doll pictures";
  // An empty order means InitData has not run yet, so there are no answers to check.
  if (random_index_list.empty()) return "";
  std::vector<int> all(yinpin_clip_list.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  for (int round = 0; round < kRounds; ++round) {
    const int answer = random_index_list[round];
    // File order is good enough here although InitView walks a shuffled list: the number accepted
    // is the number of distinct final and tone pairs other than the answer's, whatever the order.
    // InitView relies on this check when it takes the first three without looking at the size.
    if (Distractors(answer, all, false).size() < static_cast<size_t>(kChoices - 1))
      return fmt::format("record {} of unit {} has fewer than three distractors of another final and tone", answer,
                         RootScene::MenuManager::unitID);
  }
  return "";
}

void ZWW_Controller::InitRegster() {
  Navigator::Do("AttachCursorNavi", rowMajorNavi.Get(), {});
  if (auto* hub = Navigator::Get<QEVUtils_1_0::MultiInputHelper>("MultiInputHelper"))
    multiInputHelper = hub->HandleAs<QEVUtils_1_0::MultiInputHelper>();
  Navigator::Register("replay");
  if (auto* button = Navigator::Get<platform::Button>("replay")) {
    audio_again_btn = button->HandleAs<platform::Button>();
    button->SetInteractable(true);
    // The lambdas hold a handle and test it before use, because the menu's button and the shell's
    // callback can outlive this component.
    auto self = HandleAs<ZWW_Controller>();
    replay_listener_ = games::letters::ClickListener(button, [self] {
      if (self) self->AudioAgainBtnClick();
    });
  }
  // Keys stay off until DelayChuti opens the coins. The replay button is already interactable, but
  // busy_ makes its clicks do nothing until then.
  Navi(false);
  auto self = HandleAs<ZWW_Controller>();
  Navigator::Set("dialog_ok", std::function<void()>([self] {
                   if (!self || self->ended_) return;
                   // Both routines run side by side: the tray moves for half a second from the
                   // next frame on, while DelayChuti waits a full second, so the tray has arrived
                   // before the voice asks.
                   self->StartRoutine(DelayChuti(self.Get()));
                   self->StartRoutine(DelayPanZi(self.Get()));
                 }));
}

// Shuffles the indices of all records; ti_index walks the result from the front, so the ten rounds
// ask ten different records.
void ZWW_Controller::InitData() {
  std::vector<int> indices(yinpin_clip_list.size());
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<int>(i);
  random_index_list = CorvixEngine::Tools::RandomOrder(std::move(indices));
}

// Keeps the first candidate of each new final and tone pair. The set is seeded with the answer's
// own pair, since a coin shows just these two and a second coin with the same text would be judged
// wrong. With the answer a1 and the candidates a1, a2, ang2, a2, the second and third are
// accepted.
std::vector<int> ZWW_Controller::Distractors(int answer, const std::vector<int>& candidates, bool log) const {
  std::vector<int> accepted;
  std::set<std::pair<std::string, std::string>> pairs{{yunmu_str_list[answer], yindiao_str_list[answer]}};
  for (int candidate : candidates) {
    if (candidate == answer) continue;
    if (log && !accepted.empty()) platform::Log::Error(fmt::format("{}__数组长度", accepted.size()));
    if (pairs.insert({yunmu_str_list[candidate], yindiao_str_list[candidate]}).second) accepted.push_back(candidate);
  }
  return accepted;
}

// Relies on the scene's nesting: the group's first child holds the slots, and each slot holds its
// control as first child.
GameObject* ZWW_Controller::Slot(GameObject* group, int slot) const {
  GameObject* slots = group ? group->GetChild(0) : nullptr;
  return slots ? slots->GetChild(slot) : nullptr;
}

GameObject* ZWW_Controller::Coin(int slot) const {
  GameObject* holder = Slot(jinbi_group.Get(), slot);
  // The slot is empty from the moment DoTrueJinBi moves its coin under moveParent until InitView
  // brings it back, hence the child count test.
  return holder && holder->ChildCount() > 0 ? holder->GetChild(0) : nullptr;
}

GameObject* ZWW_Controller::Doll(int slot) const {
  GameObject* holder = Slot(wawa_group.Get(), slot);
  return holder ? holder->GetChild(0) : nullptr;
}

// Undoes what the previous round moved or hid, then draws the new one. It needs ti_index below
// kRounds, the list filled by InitData and a passed RoundsProblem, because the indexing below is
// not checked again.
void ZWW_Controller::InitView() {
  // Coins back in place.
  for (int k = 0; k < kChoices; ++k) {
    GameObject* holder = Slot(jinbi_group.Get(), k);
    if (!holder) continue;
    // At most one coin is away, the one picked last round, so the empty slot takes the first child
    // of moveParent. Its position is reset below because the tween left it at the coin slot of the
    // machine.
    if (holder->ChildCount() == 0 && moveParent && moveParent->ChildCount() > 0)
      moveParent->GetChild(0)->SetParent(holder, false);
    if (GameObject* coin = holder->ChildCount() > 0 ? holder->GetChild(0) : nullptr) {
      if (auto* rect = coin->GetComponent<platform::RectTransform>()) rect->SetAnchoredPosition({0, 0});
      else coin->SetLocalPosition({});
      coin->SetActive(true);
    }
  }
  // The doll delivered last round was hidden by DoTrueWaWa.
  for (int k = 0; k < kChoices; ++k) SetActive(Doll(k), true);
  if (wawa_luoxia) {
    wawa_luoxia->SetActive(false);
    if (wawa_luoxia_start_pos) wawa_luoxia->SetPosition(wawa_luoxia_start_pos->Position());
  }
  if (platform::Text* display = Display()) display->SetText("");

  true_index = random_index_list[ti_index];
  // Pictures are shuffled apart from the records, so a doll's look gives no hint of the answer.
  wawa_sprite_list_temp = CorvixEngine::Tools::RandomOrder(wawa_sprite_list);
  for (int k = 0; k < kChoices; ++k)
    if (GameObject* doll = Doll(k))
      if (auto* image = doll->GetComponent<platform::Image>()) {
        image->sprite = wawa_sprite_list_temp[k];
        image->SetNativeSize();
      }

  // Narrows the records in steps: all but the answer, shuffled, filtered by Distractors, then the
  // first three plus the answer. With answer 5 and the shuffled order 7, 2, 9, 0, where 2 shares
  // final and tone with 7, the filter leaves 7, 9, 0 and the round uses 7, 9, 0, 5.
  xuhao_index_list_temp.clear();
  for (int i = 0; i < static_cast<int>(yinpin_clip_list.size()); ++i)
    if (i != true_index) xuhao_index_list_temp.push_back(i);
  xuhao_index_list_temp1 = CorvixEngine::Tools::RandomOrder(xuhao_index_list_temp);
  xuhao_index_list_temp2 = Distractors(true_index, xuhao_index_list_temp1, true);
  xuhao_index_list_temp3.assign(xuhao_index_list_temp2.begin(), xuhao_index_list_temp2.begin() + (kChoices - 1));
  xuhao_index_list_temp3.push_back(true_index);

  // Coins and dolls show the same four records but are shuffled separately, so the place of the
  // right coin says nothing about the place of the right doll.
  const std::vector<int> coins = CorvixEngine::Tools::RandomOrder(xuhao_index_list_temp3);
  for (int k = 0; k < kChoices; ++k)
    if (GameObject* coin = Coin(k)) {
      const int index = coins[k];
      // The final and its tone are joined for the conversion, for example "ang" and "3" to "ang3";
      // if that gives no result, the coin shows the final without a tone.
      games::letters::SetTextIn(coin,
                                PinyinDB_1_0::PinyinDB::PinyinToUnicode(yunmu_str_list[index] + yindiao_str_list[index])
                                    .value_or(yunmu_str_list[index]));
      // The name is the click's identity: IsRight compares it with true_index, so renaming a coin
      // or doll elsewhere would break the judging.
      coin->SetName(IndexText(index));
    }
  const std::vector<int> dolls = CorvixEngine::Tools::RandomOrder(xuhao_index_list_temp3);
  for (int k = 0; k < kChoices; ++k) {
    GameObject* doll = Doll(k);
    GameObject* label = doll ? doll->GetChild(0) : nullptr;
    if (!label) continue;
    const int index = dolls[k];
    if (auto* text = label->GetComponent<platform::Text>()) text->SetText(shengmu_str_list[index]);
    const bool medial = !jiemu_str_list[index].empty();
    // The label is 180 wide with a medial and 145 without; the medial's own text object is hidden
    // when it has nothing to show.
    if (auto* rect = label->GetComponent<platform::RectTransform>()) rect->SetSize({medial ? 180.0f : 145.0f, 100.0f});
    if (GameObject* medial_text = label->GetChild(1)) {
      games::letters::SetTextIn(medial_text, jiemu_str_list[index]);
      medial_text->SetActive(medial);
    }
    // Holds the place of the final until DoTrueWaWa writes the picked coin's text here.
    games::letters::SetTextIn(label->GetChild(2), "_");
    games::letters::SetTextIn(doll->GetChild(1), hanzi_str_list[index]);
    doll->SetName(IndexText(index));
  }
}

bool ZWW_Controller::IsRight(const GameObject* obj) const { return obj && obj->Name() == IndexText(true_index); }

void ZWW_Controller::Navi(bool on) {
  if (rowMajorNavi) rowMajorNavi->SetEnabled(on);
}

void ZWW_Controller::Play(const std::shared_ptr<platform::AudioClip>& clip) {
  games::letters::PlayOn(_audio.Get(), clip);
}

// The claw's children are used by position: the first is the doll it carries, the second holds the
// display text. Reordering them in the scene breaks this method and Display.
platform::Image* ZWW_Controller::CarriedDoll() const {
  GameObject* carried = zhuashou_ui ? zhuashou_ui->GetChild(0) : nullptr;
  return carried ? carried->GetComponent<platform::Image>() : nullptr;
}

platform::Text* ZWW_Controller::Display() const {
  GameObject* holder = zhuashou_ui ? zhuashou_ui->GetChild(1) : nullptr;
  GameObject* text = holder ? holder->GetChild(0) : nullptr;
  return text ? text->GetComponent<platform::Text>() : nullptr;
}

// Returns at once while the tween runs on, so the routines wait for the same duration themselves
// before they use the end position. Changing a duration means changing the wait that follows it.
void ZWW_Controller::TweenMove(GameObject* object, Vec3 target, double duration) {
  if (object) platform::DOMove(*object, target, duration).SetEase(platform::Ease::InQuad);
}

// Rebuilds the keyboard targets for the choice now open, skipping empty slots and putting the
// replay button last, and places the cursor on the first target.
void ZWW_Controller::FillTargets(const std::vector<GameObject*>& controls) {
  if (!rowMajorNavi) return;
  rowMajorNavi->_targets.clear();
  for (GameObject* control : controls)
    if (control) rowMajorNavi->_targets.push_back(control->SelfHandle());
  if (audio_again_btn) rowMajorNavi->_targets.push_back(audio_again_btn->gameObject().SelfHandle());
  rowMajorNavi->_auto_navi_rows = 2;
  rowMajorNavi->Reload();
  if (!rowMajorNavi->_targets.empty()) rowMajorNavi->SetPos(rowMajorNavi->_targets.front().Get());
}

void ZWW_Controller::ReloadJinBi() {
  std::vector<GameObject*> coins;
  for (int k = 0; k < kChoices; ++k) coins.push_back(Coin(k));
  FillTargets(coins);
}

// Opens the dolls completely, lifting the panel and enabling the keys, whereas after ReloadJinBi
// the caller DelayChuti does that itself.
void ZWW_Controller::ReloadWaWa() {
  SetActive(zhezhaoPanel.Get(), false);
  Navi(true);
  std::vector<GameObject*> dolls;
  for (int k = 0; k < kChoices; ++k) dolls.push_back(Doll(k));
  FillTargets(dolls);
}

// The flag is taken before the routine starts, so a second click in the same frame is dropped. It
// does not tell coins from dolls, as it is false whenever either choice is open; the navigation
// targets and the two panels switched in DoTrueJinBi mark the phase.
void ZWW_Controller::JinBinBtnClick(GameObject* _obj) {
  if (busy_ || !_obj) return;
  busy_ = true;
  Navi(false);
  SetActive(zhezhaoPanel.Get(), true);
  // The routines get a handle rather than the pointer because they use the object again after
  // waits, when it may be gone.
  if (IsRight(_obj)) StartRoutine(DoTrueJinBi(this, _obj->SelfHandle()));
  else StartRoutine(DoFalsePick(this, _obj->SelfHandle()));
}

void ZWW_Controller::WaWaBtnClick(GameObject* _obj) {
  if (busy_ || !_obj) return;
  busy_ = true;
  auto* picture = _obj->GetComponent<platform::Image>();
  // Remembered because the routine gives this picture to the carried and then to the falling doll,
  // after the clicked one has been hidden.
  click_wawa_sprite = picture ? picture->sprite : nullptr;
  if (platform::Image* carried = CarriedDoll()) {
    carried->sprite = click_wawa_sprite;
    carried->SetNativeSize();
  }
  Navi(false);
  if (IsRight(_obj)) StartRoutine(DoTrueWaWa(this, _obj->SelfHandle()));
  else StartRoutine(DoFalsePick(this, _obj->SelfHandle()));
}

void ZWW_Controller::AudioAgainBtnClick() {
  if (busy_) return;
  busy_ = true;
  SetInteractable(audio_again_btn.Get(), false);
  Navi(false);
  SetActive(zhezhaoPanel.Get(), true);
  StartRoutine(DelayAudioAgain(this));
}

Routine ZWW_Controller::DelayPanZi(ZWW_Controller* self) {
  co_await platform::NextFrame{};
  self->Play(self->_clip_sou);
  if (self->panzi_end_pos) TweenMove(self->jinbi_group.Get(), self->panzi_end_pos->Position(), 0.5);
  co_await WaitSeconds{0.5};
}

// Asks the question at one second and opens the coins at three. It ends the busy time that began
// with the scene or with the previous round's doll.
Routine ZWW_Controller::DelayChuti(ZWW_Controller* self) {
  co_await WaitSeconds{1};
  SetInteractable(self->audio_again_btn.Get(), false);
  if (self->_audioAgain) {
    // The voice has its own source, so effects played or stopped on _audio leave it alone, and the
    // clip stays set for DelayAudioAgain. A record without a voice file passes silently with the
    // same timing.
    self->_audioAgain->SetClip(self->yinpin_clip_list[self->true_index]);
    if (self->_audioAgain->Clip()) self->_audioAgain->Play();
  }
  co_await WaitSeconds{2};
  self->ReloadJinBi();
  SetInteractable(self->audio_again_btn.Get(), true);
  SetActive(self->zhezhaoPanel.Get(), false);
  SetActive(self->jinbizhezhaoPanel.Get(), false);
  self->Navi(true);
  if (GameObject* first = self->Coin(0)) {
    if (self->multiInputHelper) self->multiInputHelper->SetPos(first, false);
    if (self->rowMajorNavi) self->rowMajorNavi->SetPos(first);
  }
  self->busy_ = false;
}

// Times from the click: the coin leaves at 1 s, vanishes at 1.5 s, the claw lights and the tray
// leaves at 1.9 s, and the dolls open at 2.9 s.
Routine ZWW_Controller::DoTrueJinBi(ZWW_Controller* self, Handle<GameObject> obj) {
  SetInteractable(self->audio_again_btn.Get(), false);
  SetActive(self->jinbizhezhaoPanel.Get(), true);
  SetActive(self->wawazhezhaoPanel.Get(), false);
  const platform::Text* coin_text = games::letters::TextIn(obj.Get());
  // Kept for two later uses: the claw's display now, and the blank on the right doll in
  // DoTrueWaWa.
  self->click_jinbi_text = coin_text ? coin_text->GetText() : "";
  self->Navi(false);
  self->Play(self->_clip_good);
  co_await WaitSeconds{1};
  if (obj && self->moveParent) {
    // This empties the coin's slot, which is how InitView knows where to put it back.
    obj->SetParent(self->moveParent.Get(), true);
    if (self->jinbi_kou_pos) TweenMove(obj.Get(), self->jinbi_kou_pos->Position(), 0.5);
  }
  co_await WaitSeconds{0.5};
  SetActive(obj.Get(), false);
  SetActive(self->toujinbi_obj.Get(), true);
  co_await WaitSeconds{0.4};
  if (self->zhuashou_anim) self->zhuashou_anim->SetBool("liang", true);
  SetActive(self->toujinbi_obj.Get(), false);
  self->Play(self->_clip_jinbi);
  if (platform::Text* display = self->Display()) display->SetText(self->click_jinbi_text);
  if (self->jinbi_start_pos) TweenMove(self->jinbi_group.Get(), self->jinbi_start_pos->Position(), 0.5);
  co_await WaitSeconds{1};
  if (self->ti_index <= kRounds - 1) {
    self->ReloadWaWa();
    SetInteractable(self->audio_again_btn.Get(), true);
    self->busy_ = false;
  }
}

// Serves coins and dolls alike: targets, names and round state stay untouched, so after 2.5 s the
// same choice is open again.
Routine ZWW_Controller::DoFalsePick(ZWW_Controller* self, Handle<GameObject> obj) {
  SetInteractable(self->audio_again_btn.Get(), false);
  if (obj)
    if (auto* animator = obj->GetComponent<platform::Animator>()) animator->SetTrigger("doudong");
  self->Play(self->_clip_bad);
  co_await WaitSeconds{1};
  if (self->pibbon_anim) self->pibbon_anim->SetTrigger("false");
  self->Play(self->_clip_zaishishi);
  co_await WaitSeconds{1.5};
  self->Navi(true);
  SetActive(self->zhezhaoPanel.Get(), false);
  SetInteractable(self->audio_again_btn.Get(), true);
  self->busy_ = false;
}

Routine ZWW_Controller::DoTrueWaWa(ZWW_Controller* self, Handle<GameObject> obj) {
  GameObject* claw = self->zhuashou_ui.Get();
  // These read the positions at the time of each call, which matters for the claw since it moves
  // between the steps; a missing marker counts as the zero vector.
  const auto up = [self] { return self->zhuashou_up_pos ? self->zhuashou_up_pos->Position() : Vec3(); };
  const auto down = [self] { return self->zhuashou_down_pos ? self->zhuashou_down_pos->Position() : Vec3(); };
  const auto at = [claw] { return claw ? claw->Position() : Vec3(); };

  SetInteractable(self->audio_again_btn.Get(), false);
  SetActive(self->wawazhezhaoPanel.Get(), true);
  self->Navi(false);
  self->Play(self->_clip_good);
  co_await WaitSeconds{1};
  if (platform::Text* display = self->Display()) display->SetText("");
  if (GameObject* label = obj ? obj->GetChild(0) : nullptr)
    games::letters::SetTextIn(label->GetChild(2), self->click_jinbi_text);
  co_await WaitSeconds{1};
  self->Play(self->_clip_huadong);
  // The claw travels one axis at a time, given that it starts at the upper marker. With that
  // marker at x 0, y 300, the lower one at y 100 and the doll at x 250, it goes to (250, 300),
  // (250, 100), (250, 300) and back to (0, 300).
  TweenMove(claw, {obj ? obj->Position().x : at().x, up().y, up().z}, 1);
  co_await WaitSeconds{1};
  if (self->_audio) self->_audio->Stop();
  TweenMove(claw, {at().x, down().y, up().z}, 1);
  co_await WaitSeconds{1};
  if (self->zhuashou_anim) self->zhuashou_anim->SetBool("jia", true);
  co_await WaitSeconds{0.4};
  // The doll in the slot is hidden and the claw's copy shown without a wait between them, so the
  // claw seems to take it.
  SetActive(obj.Get(), false);
  if (platform::Image* carried = self->CarriedDoll()) {
    carried->sprite = self->click_wawa_sprite;
    carried->SetNativeSize();
    carried->gameObject().SetActive(true);
  }
  if (self->zhuashou_anim) self->zhuashou_anim->SetBool("jiaidle", true);
  TweenMove(claw, {at().x, up().y, up().z}, 1);
  co_await WaitSeconds{1};
  self->Play(self->_clip_huadong);
  TweenMove(claw, {up().x, at().y, up().z}, 1);
  co_await WaitSeconds{1};
  if (self->_audio) self->_audio->Stop();
  if (self->zhuashou_anim) {
    self->zhuashou_anim->SetBool("kai", true);
    self->zhuashou_anim->SetBool("idle", true);
  }
  co_await WaitSeconds{0.4};
  // Cleared together so that the next round can raise them again; "idle" is left on.
  if (self->zhuashou_anim)
    for (const char* name : {"jia", "jiaidle", "kai", "liang"}) self->zhuashou_anim->SetBool(name, false);
  // The falling doll is a third object with the same picture, waiting at the start position
  // InitView gave it; the claw's copy goes in the same step.
  if (GameObject* falling = self->wawa_luoxia.Get()) {
    if (auto* image = falling->GetComponent<platform::Image>()) {
      image->sprite = self->click_wawa_sprite;
      image->SetNativeSize();
    }
    falling->SetActive(true);
    if (self->wawa_luoxia_end_pos) TweenMove(falling, self->wawa_luoxia_end_pos->Position(), 1);
  }
  if (platform::Image* carried = self->CarriedDoll()) carried->gameObject().SetActive(false);
  co_await WaitSeconds{1};
  self->ti_index += 1;
  if (self->pibbon_anim) self->pibbon_anim->SetTrigger("true");
  self->Play(self->_clip_nizhenbang);
  co_await WaitSeconds{1.5};
  // ti_index already counts the doll just delivered: after the ninth it is 9 and the last round
  // follows, after the tenth it is 10 and the part ends. busy_ stays true on that way out, so
  // nothing can be clicked during the final second.
  if (self->ti_index > kRounds - 1) {
    self->StartRoutine(DelayNext());
    co_return;
  }
  if (self->panzi_end_pos) TweenMove(self->jinbi_group.Get(), self->panzi_end_pos->Position(), 0.5);
  self->Play(self->_clip_sou);
  co_await WaitSeconds{0.5};
  // Must come before DelayChuti, which plays the clip of the true_index chosen here and later
  // offers the coins laid out here. busy_ is still held and DelayChuti releases it.
  self->InitView();
  self->StartRoutine(DelayChuti(self));
}

// Replays the clip DelayChuti set and blocks picks for 2.4 s in all. It leaves the targets alone,
// so it works during the coin and the doll choice and returns to the one that was open.
Routine ZWW_Controller::DelayAudioAgain(ZWW_Controller* self) {
  co_await WaitSeconds{0.4};
  if (self->_audioAgain && self->_audioAgain->Clip()) self->_audioAgain->Play();
  self->Navi(false);
  co_await WaitSeconds{2};
  SetInteractable(self->audio_again_btn.Get(), true);
  self->Navi(true);
  SetActive(self->zhezhaoPanel.Get(), false);
  self->busy_ = false;
}

Routine ZWW_Controller::DelayNext() {
  co_await WaitSeconds{1};
  Navigator::Next();
}

}  // namespace PY_Zhuawawa_1_0
