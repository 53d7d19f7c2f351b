/*
 * Runs a two-page lesson part from one JSON record. Start hooks up the menu buttons before
 * ReadJson, which already switches one of them, then launches two routines side by side: one plays
 * the voices in turn, the other times the start of the scroll. Update moves the story picture
 * while isgo, iszouzi and isyiye are all true; routines and buttons change the first two, and
 * ReadJson settles the third from the picture's height. The first press of "another" stops the
 * routines and opens the page for leixing_index; the second leads to DelayNext, which leaves the
 * part.
 */
#include "games/quiz/extension_page/tzys_controller.h"

#include <fmt/format.h>

#include "foundation/corvix/resource_loader.h"
#include "games/common/game_kit.h"
#include "games/common/unit_folder.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/rect_transform.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"

namespace ExpandingPart {
namespace {

using platform::GameObject;

constexpr platform::Color kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr platform::Color kWhite{1, 1, 1, 1};

// The pictures whose names (parallel list) equal each letter in turn, in letter order.
std::vector<std::shared_ptr<platform::Sprite>> PicturesOf(
    const std::vector<std::string>& letters, const std::vector<std::shared_ptr<platform::Sprite>>& pictures,
    const std::vector<std::string>& names) {
  // Callers match result i with letter i, which relies on each letter having exactly one entry in
  // names: a letter with no entry adds nothing, and one listed twice adds two pictures.
  std::vector<std::shared_ptr<platform::Sprite>> picked;
  for (const std::string& letter : letters)
    for (size_t i = 0; i < pictures.size() && i < names.size(); ++i)
      if (names[i] == letter) picked.push_back(pictures[i]);
  return picked;
}

}  // namespace

platform::MethodTable<TZYS_Controller> TZYS_Controller::Methods() {
  return {
      platform::MakeMethod<TZYS_Controller>("UpBtnClick", &TZYS_Controller::UpBtnClick),
      platform::MakeMethod<TZYS_Controller>("DownBtnClick", &TZYS_Controller::DownBtnClick),
      platform::MakeMethod<TZYS_Controller>("MiDiBtnClick", &TZYS_Controller::MiDiBtnClick),
  };
}

void TZYS_Controller::Start() {
  if (rowMajorNavi) Navigator::Do("AttachCursorNavi", rowMajorNavi.Get(), {});
  RegisterEvent();
  // Without a record ReadJson has already asked for the part to end, so no voice or scroll is
  // started.
  if (!ReadJson()) return;
  StartRoutine(DelayInit());
  StartRoutine(DelayMoveUp());
}

void TZYS_Controller::SetButton(platform::Button* button, bool enabled) {
  if (!button) return;
  button->SetEnabled(enabled);
  if (auto* image = button->GetComponent<platform::Image>()) image->color = enabled ? kWhite : kGrey;
}

void TZYS_Controller::SetAgainInteractable(bool interactable) {
  if (audio_again_btn) audio_again_btn->SetInteractable(interactable);
}

void TZYS_Controller::FocusOn(const std::vector<GameObject*>& targets, int rows) {
  if (!rowMajorNavi) return;
  rowMajorNavi->_targets = games::HandlesOf(targets);
  rowMajorNavi->_auto_navi_rows = rows;
  rowMajorNavi->Reload();
  // The order of the caller's list matters, since its first target is the one given to SetPos: the
  // down button on the story page, "another" on the extension page.
  if (!rowMajorNavi->_targets.empty()) rowMajorNavi->SetPos(rowMajorNavi->_targets.front().Get());
}

void TZYS_Controller::RegisterEvent() {
  // Cursor navigation stays off during the title and opening voices; DelayInit turns it on when
  // the story begins.
  if (rowMajorNavi) rowMajorNavi->SetEnabled(false);
  Navigator::Register("replay");
  auto* again = Navigator::Get<platform::Button>("replay");
  audio_again_btn = again ? again->HandleAs<platform::Button>() : platform::Handle<platform::Button>();
  const auto self = HandleAs<TZYS_Controller>();
  again_listener_ = games::ClickListener(again, [self] {
    if (TZYS_Controller* c = self.Get()) c->AudioAgainBtnClick();
  });
  Navigator::Register("another");
  auto* another = Navigator::Get<platform::Button>("another");
  next_btn_1 = another ? another->HandleAs<platform::Button>() : platform::Handle<platform::Button>();
  if (another) another->gameObject().SetActive(true);
  another_listener_ = games::ClickListener(another, [self] {
    TZYS_Controller* c = self.Get();
    if (!c) return;
    // Pending story routines must end before the page changes, or DelayInit could still start the
    // narration and music, or enable replay, behind the extension page.
    c->StopAllRoutines();
    c->NextBtn1Click();
  });
  FocusOn({down_btn ? &down_btn->gameObject() : nullptr, again ? &again->gameObject() : nullptr,
           up_btn ? &up_btn->gameObject() : nullptr, another ? &another->gameObject() : nullptr},
          3);
}

bool TZYS_Controller::ReadJson() {
  const std::optional<std::string> unit_id = games::MenuUnitId();
  ke_index = param = unit_id.value_or("");
  xuhao_str = games::UnitFolder(unit_id, games::kDefaultUnitFolder);
  // Strips the leading M: "M12" gives "12". For an id with nothing else, such as "M", the search
  // returns npos, which is clamped to the length so that substr yields an empty string instead of
  // throwing.
  param = std::string(ke_index.substr(std::min(ke_index.find_first_not_of('M'), ke_index.size())));
  const std::string root = games::UnitMediaRoot(xuhao_str);
  if (story_image) {
    story_image->sprite =
        CorvixEngine::Tools::LoadResourceByPath<platform::Sprite>(root + "storyvale_Pic/" + ke_index + ".png");
  }
  const JsonMapper_1_0::JsonData table = games::ReadTable(kTable);
  const JsonMapper_1_0::JsonData* record = games::MemberOf(&table, ke_index);
  if (!record || !record->IsObject()) {
    games::EndPartForBadData(kGame, fmt::format("{} has no unit \"{}\"", kTable, ke_index));
    return false;
  }
  const std::optional<int> kind = games::DecimalOf(games::TextOf(record, "leibie").value_or(""));
  // A "leibie" that gives no number becomes -1, which NextBtn1Click rejects as an unknown kind;
  // the story page still runs.
  leixing_index = kind.value_or(-1);
  mingcheng = games::TextOf(record, "mingcheng").value_or("");
  pangbai = games::TextOf(record, "pangbai").value_or("");
  miyu_pic = games::TextOf(record, "miyu_pic").value_or("");
  erge_pic = games::TextOf(record, "erge_pic").value_or("");
  gushi_adu = games::TextOf(record, "gushi_adu").value_or("");
  gushi_pic = games::TextOf(record, "gushi_pic").value_or("");
  if (leixing_index == kLetterPictures || leixing_index == kHandShapes) {
    zimu_read_str_list = games::StringsOf(games::MemberOf(record, "zimu")).value_or(std::vector<std::string>{});
  } else if (leixing_index == kRiddle) {
    midi_str = games::TextOf(record, "midi").value_or("");
  }

  // Replay stays off until DelayInit has waited out the narration, and up stays off because the
  // story starts at its top.
  SetAgainInteractable(false);
  SetButton(up_btn.Get(), false);
  if (story_tu) {
    story_tu->sprite =
        CorvixEngine::Tools::LoadResourceByPath<platform::Sprite>(root + "storyvale/story/" + ke_index + ".png");
    story_tu->SetNativeSize();
    if (story_tu->sprite) {
      isyiye = true;
      story_tu_hight = story_tu->sprite->Rect().height;
      // A picture of 685 units or less fits the window, so both buttons go off and isyiye blocks
      // the timed scroll. One of 1000 units keeps isyiye true and gives Limit() 315.
      if (story_tu_hight <= kWindow) {
        SetButton(down_btn.Get(), false);
        SetButton(up_btn.Get(), false);
        isyiye = false;
      }
    }
  }
  const std::string voices = root + "tuozhan_adu/";
  _clip_gushi = CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>(voices + gushi_adu + ".mp3");
  _clip_yindao = CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>(voices + pangbai + ".mp3");
  return true;
}

platform::Routine TZYS_Controller::DelayInit() {
  games::SetLabel(games::ChildAt(bgPanel_1.Get(), {1, 0, 0}), mingcheng);
  co_await platform::WaitSeconds{0.5};
  games::PlayVoice(_audio.Get(), _clip_title);
  // Each wait lasts as long as the clip just started, so the voices follow one another on the same
  // source without cutting each other off.
  co_await platform::WaitSeconds{games::LengthOf(_clip_title)};
  games::PlayVoice(_audio.Get(), _clip_kaichangbai);
  co_await platform::WaitSeconds{games::LengthOf(_clip_kaichangbai)};
  if (rowMajorNavi) rowMajorNavi->SetEnabled(true);
  games::PlayVoice(_audio.Get(), _clip_gushi);
  if (_bgm_audio) _bgm_audio->gameObject().SetActive(true);
  co_await platform::WaitSeconds{games::LengthOf(_clip_gushi)};
  SetAgainInteractable(true);
  // The end of the narration also ends the timed scroll, wherever the picture has got to.
  iszouzi = false;
}

platform::Routine TZYS_Controller::DelayMoveUp() {
  // These first three waits mirror those of DelayInit, so that the 7 seconds count from the start
  // of the narration. A change to the timing there has to be made here too.
  co_await platform::WaitSeconds{0.5};
  co_await platform::WaitSeconds{games::LengthOf(_clip_title)};
  co_await platform::WaitSeconds{games::LengthOf(_clip_kaichangbai)};
  co_await platform::WaitSeconds{7};
  isgo = true;
  iszouzi = true;
}

float TZYS_Controller::StoryY() const {
  const auto* rect = story_tu ? story_tu->GetRect() : nullptr;
  return rect ? rect->AnchoredPosition().y : 0;
}

void TZYS_Controller::SetStoryY(float y) {
  if (auto* rect = story_tu ? story_tu->GetRect() : nullptr) rect->SetAnchoredPosition({0, y});
}

void TZYS_Controller::Update() {
  // isgo says the scroll has not been halted at the lower end, iszouzi that the narration's
  // scrolling period is on, and isyiye that the picture is taller than the window.
  if (!isgo || !iszouzi || !isyiye) return;
  SetButton(up_btn.Get(), true);
  // Scaling by the frame time makes speed a rate in canvas units per second, whatever the frame
  // rate.
  SetStoryY(StoryY() + speed * static_cast<float>(engine().Time().delta));
  if (StoryY() >= Limit()) {
    SetButton(down_btn.Get(), false);
    SetButton(up_btn.Get(), true);
    isgo = false;
  }
}

void TZYS_Controller::UpBtnClick() {
  SetButton(down_btn.Get(), true);
  // From 500 a press gives 300 and sets isgo, so a scroll halted at the lower end can resume. From
  // 150 it gives -50, which falls through to the snap to 0 and turns the up button off; isgo then
  // keeps its value.
  if (StoryY() > 0) {
    SetStoryY(StoryY() - kScrollStep);
    if (StoryY() > 0) {
      isgo = true;
      return;
    }
  }
  SetStoryY(0);
  SetButton(up_btn.Get(), false);
}

void TZYS_Controller::DownBtnClick() {
  SetButton(up_btn.Get(), true);
  if (StoryY() < 0) return;
  if (StoryY() >= Limit()) {
    SetButton(down_btn.Get(), false);
    isgo = false;
    return;
  }
  // With a limit of 315, a press at 0 gives 200 and sets isgo, and the next gives 400 and turns
  // the down button off. The step is not clamped, so the picture can rest less than one step
  // beyond the limit. Setting isgo moves nothing by itself once the narration has cleared iszouzi.
  SetStoryY(StoryY() + kScrollStep);
  if (StoryY() >= Limit()) SetButton(down_btn.Get(), false);
  else isgo = true;
}

void TZYS_Controller::AudioAgainBtnClick() {
  // Turned off at once, so that a second press cannot start another pair of routines while this
  // replay runs.
  SetAgainInteractable(false);
  SetStoryY(0);
  SetButton(up_btn.Get(), false);
  SetButton(down_btn.Get(), true);
  StartRoutine(DelayDown());
  StartRoutine(DelayAudioAgain());
}

platform::Routine TZYS_Controller::DelayDown() {
  co_await platform::WaitSeconds{7};
  // Set again here because the previous scroll may have reached the lower end, where Update clears
  // it.
  isgo = true;
  iszouzi = true;
}

platform::Routine TZYS_Controller::DelayAudioAgain() {
  co_await platform::WaitSeconds{0.4};
  // Play names no clip, so this depends on the story being the last voice given to the source.
  // That holds because replay is enabled only after DelayInit has played it. The 0.4 second delay
  // means the scroll, timed at 7 seconds from the press, starts 6.6 seconds into the voice.
  if (_audio) _audio->Play();
  co_await platform::WaitSeconds{games::LengthOf(_clip_gushi)};
  SetAgainInteractable(true);
  iszouzi = false;
}

void TZYS_Controller::ShowLetterPictures() {
  zimu_xiangxing_list_temp = PicturesOf(zimu_read_str_list, zimu_xiangxing_list, zimu_xiangxing_str_list);
  GameObject* slots = games::ChildAt(bgPanel_2.Get(), {2});
  // All slots are hidden first, so that those beyond the unit's letters stay hidden: three letters
  // light slots 0 to 2.
  if (slots)
    for (GameObject* slot : slots->Children()) slot->SetActive(false);
  const size_t count = slots ? slots->ChildCount() : 0;
  for (size_t i = 0; i < zimu_read_str_list.size(); ++i) {
    // A letter past the last slot or picture is logged and skipped, which keeps both index lookups
    // below in range.
    if (i >= count || i >= zimu_xiangxing_list_temp.size()) {
      platform::Log::Warning(
          fmt::format("extension page: letter \"{}\" has no slot or picture", zimu_read_str_list[i]));
      continue;
    }
    slots->GetChild(i)->SetActive(true);
    // The slot and its image are reached through different parents, so the children of zimu_group
    // must be in the same order as the slots.
    games::ShowPicture(games::ChildAt(zimu_group.Get(), {i, 0}), zimu_xiangxing_list_temp[i]);
  }
  games::SetActive(bgPanel_2.Get(), true);
}

void TZYS_Controller::ShowHandShapes() {
  GameObject* grid = games::ChildAt(bgPanel_5.Get(), {2});
  if (auto* layout = grid ? grid->GetComponent<platform::GridLayoutGroup>() : nullptr) {
    layout->SetEnabled(true);
    // Three letters are set wider apart, 435 units against 315 for any other count.
    layout->spacing = zimu_read_str_list.size() == 3 ? platform::Vec2{435, 360} : platform::Vec2{315, 360};
  }
  zimu_shouxing_list_temp = PicturesOf(zimu_read_str_list, zimu_shouxing_list, zimu_shouxing_str_list);
  if (grid)
    for (GameObject* slot : grid->Children()) slot->SetActive(false);
  const size_t count = grid ? grid->ChildCount() : 0;
  for (size_t i = 0; i < zimu_read_str_list.size(); ++i) {
    if (i >= count || i >= zimu_shouxing_list_temp.size()) {
      platform::Log::Warning(
          fmt::format("extension page: letter \"{}\" has no slot or hand shape", zimu_read_str_list[i]));
      continue;
    }
    // grid cannot be null here: without it count is 0 and each letter has already been skipped.
    GameObject* slot = grid->GetChild(i);
    slot->SetActive(true);
    games::SetLabel(games::ChildAt(slot, {2}), zimu_read_str_list[i]);
    if (auto* image = games::ComponentAt<platform::Image>(slot, {0})) image->sprite = zimu_shouxing_list_temp[i];
  }
  games::SetActive(bgPanel_5.Get(), true);
}

void TZYS_Controller::ShowPicture(GameObject* holder, const std::string& path) {
  // The games:: qualifier is needed, because an unqualified ShowPicture would find this member
  // instead.
  games::ShowPicture(holder, CorvixEngine::Tools::LoadResourceByPath<platform::Sprite>(path));
}

void TZYS_Controller::NextBtn1Click() {
  // Checked before anything on the story page changes, so a unit of unknown kind, such as -1, goes
  // straight to the exit and OnExtensionPage() stays false.
  if (leixing_index < kLetterPictures || leixing_index > kRiddle) {
    platform::Log::Error(fmt::format("extension page: unit \"{}\" has no known kind (\"leibie\" {}); the part ends",
                                     ke_index, leixing_index));
    NextBtn2Click();
    return;
  }
  extension_ = true;
  games::SetActive(bgPanel_1.Get(), false);
  const std::string root = games::UnitMediaRoot(xuhao_str) + "tuozhan_pic/";
  switch (leixing_index) {
    case kLetterPictures: ShowLetterPictures(); break;
    case kHandShapes: ShowHandShapes(); break;
    case kRhyme:
      games::SetActive(bgPanel_3.Get(), true);
      ShowPicture(games::ChildAt(bgPanel_3.Get(), {1, 0}), root + "erge/" + ke_index + ".png");
      break;
    case kRiddle:
      games::SetActive(bgPanel_4.Get(), true);
      ShowPicture(games::ChildAt(bgPanel_4.Get(), {1, 0}), root + "miyu/" + ke_index + ".png");
      // Hides the answer picture until MiDiBtnClick shows it, whatever state the scene left it in.
      games::SetActive(games::ChildAt(bgPanel_4.Get(), {2, 3}), false);
      break;
  }
  if (_audio) _audio->Stop();
  if (_bgm_audio) _bgm_audio->gameObject().SetActive(false);
  if (audio_again_btn) audio_again_btn->gameObject().SetActive(false);
  // The story page's buttons leave the cursor's targets here. The answer button joins "another"
  // for a riddle, which is why that kind uses two rows.
  std::vector<GameObject*> targets{next_btn_1 ? &next_btn_1->gameObject() : nullptr};
  if (leixing_index == kRiddle && midi_btn) targets.push_back(&midi_btn->gameObject());
  FocusOn(targets, leixing_index == kRiddle ? 2 : 1);
  games::PlayVoice(_audio.Get(), _clip_yindao);

  Navigator::Register("another");
  auto* another = Navigator::Get<platform::Button>("another");
  next_btn_1 = another ? another->HandleAs<platform::Button>() : platform::Handle<platform::Button>();
  // The first-page listener has to go before the new one is added, or the next press would run
  // NextBtn1Click again. Resetting it ahead of the null check drops it even when the menu returns
  // no button.
  another_listener_.Reset();
  if (!another) return;
  another->gameObject().SetActive(true);
  another->on_click.RemoveAllListeners();
  const auto self = HandleAs<TZYS_Controller>();
  another_listener_ = games::ClickListener(another, [self] {
    if (TZYS_Controller* c = self.Get()) c->NextBtn2Click();
  });
}

void TZYS_Controller::MiDiBtnClick() {
  GameObject* answer = games::ChildAt(bgPanel_4.Get(), {2});
  // Index 0 is the picture for the mirror answer and 1 serves any other text. If the list is too
  // short, the picture already on the answer object is the one revealed.
  const size_t index = midi_str == kMirrorAnswer ? 0 : 1;
  if (index < midi_sprite_list.size()) games::ShowPicture(games::ChildAt(answer, {3}), midi_sprite_list[index]);
  games::SetActive(games::ChildAt(answer, {2}), false);
  games::SetActive(games::ChildAt(answer, {3}), true);
}

void TZYS_Controller::NextBtn2Click() {
  // Cursor navigation goes off for the one-second pause before the part is left.
  if (rowMajorNavi) rowMajorNavi->SetEnabled(false);
  StartRoutine(DelayNext());
}

platform::Routine TZYS_Controller::DelayNext() {
  co_await platform::WaitSeconds{1};
  if (RootScene::MenuManager::unitID == kSelectionUnit) Navigator::JumpToScene(Navigator::kRootScene, true);
  else Navigator::Next();
}

}  // namespace ExpandingPart
