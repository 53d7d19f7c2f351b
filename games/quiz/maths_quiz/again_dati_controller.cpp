/*
 * Asks again the questions that the answer record marks as wrong, then plays the closing voice and
 * moves on. InitData loads the media and copies the usable wrong entries into parallel lists, all
 * indexed by _ti_index. InitView shows a question, DelayChuTiAudio reads it out and opens the
 * answers, and Answer closes them and starts DoTrue or DoFalse. A wrong answer reopens the same
 * question; a right one advances to the next or to the ending. The flag answers_open_ guards the
 * presses, while the cover panel and the cursor navigation are switched along with it.
 */
#include "games/quiz/maths_quiz/again_dati_controller.h"

#include <fmt/format.h>

#include "foundation/corvix/resource_loader.h"
#include "games/common/game_kit.h"
#include "games/common/unit_folder.h"
#include "platform/core/log.h"
#include "shell/navigator.h"

namespace CommonGame_2_0 {
namespace {

using platform::GameObject;
using platform::Sprite;

}  // namespace

platform::MethodTable<AgainDaTi_Controller> AgainDaTi_Controller::Methods() {
  return {
      platform::MakeMethod<AgainDaTi_Controller>("LeftBtnClick", &AgainDaTi_Controller::LeftBtnClick),
      platform::MakeMethod<AgainDaTi_Controller>("Right_BtnClick", &AgainDaTi_Controller::Right_BtnClick),
  };
}

void AgainDaTi_Controller::Start() {
  if (rowMajorNavi) {
    Navigator::Do("AttachCursorNavi", rowMajorNavi.Get(), {});
    // Off until DelayChuTiAudio has read out the question, so the cursor cannot move while answers
    // are closed.
    rowMajorNavi->SetEnabled(false);
  }
  games::BeginAfterIntroDialog(*this, [this] { InitData(); });
}

GameObject* AgainDaTi_Controller::Option(int side) const {
  return games::ChildAt(xuanxiang_Panel.Get(), {size_t(side)});
}

std::shared_ptr<Sprite> AgainDaTi_Controller::PictureNamed(const std::string& name) const {
  // Returns the first picture of that name. Equal names therefore give the same pointer, which
  // InitData relies on when it compares the left picture with the right answer.
  for (const auto& picture : xuanxiang_sprite_list)
    if (picture && picture->Name() == name) return picture;
  return nullptr;
}

void AgainDaTi_Controller::InitData() {
  param = Navigator::Param.value_or("");
  xuhao_str = games::UnitFolder(Navigator::Param, games::kDefaultUnitFolder);
  const std::string nn = xuhao_str;
  const std::string root = games::UnitMediaRoot(nn, "SX");
  tigan_clip_list.clear();
  xuanxiang_sprite_list.clear();
  for (int i = 1; i <= kQuestions; ++i) {
    // For the unit folder "12" and i = 3 this gives "120303", used for the voice sx120303.mp3 and
    // the pictures SX120303F.png and SX120303T.png.
    const std::string number = fmt::format("{}030{}", nn, i);
    tigan_clip_list.push_back(CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>(
        root + "chuangguan/chuangguanAudio/sx" + number + ".mp3"));
    for (const char* kind : {"F", "T"})
      xuanxiang_sprite_list.push_back(CorvixEngine::Tools::LoadResourceByPath<Sprite>(
          root + "chuangguan/chuangguanPic/SX" + number + kind + ".png"));
  }
  zongjie_pic_list.clear();
  for (int j = 1; j <= kSummaryPictures; ++j) {
    zongjie_pic_list.push_back(
        CorvixEngine::Tools::LoadResourceByPath<Sprite>(fmt::format("{}zongjiefansiPic/SX{}040{}.png", root, nn, j)));
    // Files count from 1 and children from 0, so picture 1 goes to child 0 of the summary's inner
    // panel.
    games::ShowPicture(games::ChildAt(zongjie_Panel.Get(), {0, 0, size_t(j - 1), 0}), zongjie_pic_list.back());
  }

  tigan_str_list.clear();
  true_sprite_list.clear();
  left_sprite_list.clear();
  right_sprite_list.clear();
  tigan_clip_list_Now.clear();
  asked_.clear();
  right_is_left_.clear();
  answer_Record = QEV_Math_Dati_1_0::LoadAnswerRecord();
  const AnswerRecord& r = answer_Record;
  // Keeps the wrong entries in record order: flags right, wrong, wrong give asked_ = {1, 2}, so
  // _ti_index 0 then stands for record entry 1.
  for (size_t a = 0; a < r.answer_YesOrNo_list.size(); ++a) {
    if (r.answer_YesOrNo_list[a]) continue;
    // The voice list holds kQuestions entries, and tigan_clip_list[a] below is read without
    // another check.
    if (a >= static_cast<size_t>(kQuestions)) {
      platform::Log::Warning(fmt::format("retry page: wrong entry {} has no voice on the page; skipped", a));
      continue;
    }
    // The record's lists may differ in length, so an entry counts only if its index lies inside
    // all four.
    const bool named = a < r.true_name_list.size() && a < r.left_sprite_name_list.size() &&
                       a < r.right_sprite_name_list.size() && a < r.tigan_str_list.size();
    const auto right = named ? PictureNamed(r.true_name_list[a]) : nullptr;
    const auto left_picture = named ? PictureNamed(r.left_sprite_name_list[a]) : nullptr;
    const auto right_picture = named ? PictureNamed(r.right_sprite_name_list[a]) : nullptr;
    if (!right || !left_picture || !right_picture) {
      platform::Log::Warning(fmt::format("retry page: the pictures of wrong entry {} are not the page's; skipped", a));
      continue;
    }
    // From here on nothing is skipped: the lists must grow together, or a question would show
    // another one's pictures or voice.
    asked_.push_back(static_cast<int>(a));
    tigan_clip_list_Now.push_back(tigan_clip_list[a]);
    tigan_str_list.push_back(r.tigan_str_list[a]);
    true_sprite_list.push_back(right);
    left_sprite_list.push_back(left_picture);
    right_sprite_list.push_back(right_picture);
    right_is_left_.push_back(left_picture == right);
  }
  if (!asked_.empty()) {
    InitView();
    return;
  }
  // Reached when nothing was wrong or when all wrong entries were skipped; the page then goes
  // straight to its ending.
  games::SetActive(zongjie_Panel.Get(), true);
  StartRoutine(DelayChengGong());
}

// Needs _ti_index to be inside the lists: InitData calls it only with at least one question,
// DoTrue only after its bounds check.
void AgainDaTi_Controller::InitView() {
  if (tibiao_text) tibiao_text->SetText(std::to_string(_ti_index + 1));
  if (tigan_text) tigan_text->SetText(tigan_str_list[_ti_index]);
  games::ShowPicture(games::ChildAt(Option(0), {0}), left_sprite_list[_ti_index]);
  games::ShowPicture(games::ChildAt(Option(1), {0}), right_sprite_list[_ti_index]);
  // Hides the mark that DoTrue showed on the picked option of the previous question.
  for (int side : {0, 1}) games::SetActive(games::ChildAt(Option(side), {1}), false);
  // Only the first question is preceded by the _clip_zongjieshibai voice; later ones start with
  // their own voice at once.
  if (is_number_one) {
    StartRoutine(DelayShiBaiChuTi());
    is_number_one = false;
  } else {
    StartRoutine(DelayChuTiAudio());
  }
}

platform::Routine AgainDaTi_Controller::DelayShiBaiChuTi() {
  co_await platform::WaitSeconds{1};
  games::PlayVoice(_audio.Get(), _clip_zongjieshibai);
  co_await platform::WaitSeconds{games::LengthOf(_clip_zongjieshibai)};
  StartRoutine(DelayChuTiAudio());
}

platform::Routine AgainDaTi_Controller::DelayChuTiAudio() {
  const auto voice = tigan_clip_list_Now[_ti_index];
  clip_time = static_cast<float>(games::LengthOf(voice));
  games::PlayVoice(_audio.Get(), voice);
  // Answers stay closed for the length of the voice plus 0.3 s: a voice of 2.5 s opens them after
  // 2.8 s.
  co_await platform::WaitSeconds{clip_time};
  // The cursor is placed before the navigation is enabled, so it starts from the first position
  // for each question.
  if (rowMajorNavi && !shou_pos_list.empty() && shou_pos_list[0]) rowMajorNavi->SetPos(shou_pos_list[0].Get());
  co_await platform::WaitSeconds{0.3};
  if (rowMajorNavi) rowMajorNavi->SetEnabled(true);
  games::SetActive(zhezhaoPanel.Get(), false);
  answers_open_ = true;
}

void AgainDaTi_Controller::LeftBtnClick(GameObject* obj) { Answer(obj); }
void AgainDaTi_Controller::Right_BtnClick(GameObject* obj) { Answer(obj); }

void AgainDaTi_Controller::Answer(GameObject* obj) {
  if (!answers_open_) return;
  const int side = obj && obj == Option(0) ? 0 : obj && obj == Option(1) ? 1 : -1;
  if (side < 0) {
    platform::Log::Warning("retry page: a press on no option is ignored");
    return;
  }
  // Closed before anything else happens, so a second press in the same frame is dropped and cannot
  // count twice.
  answers_open_ = false;
  // Must come before DoTrue or DoFalse is started, as it would end that routine too.
  StopAllRoutines();
  if (_audio) _audio->Stop();
  games::SetActive(zhezhaoPanel.Get(), true);
  if (rowMajorNavi) rowMajorNavi->SetEnabled(false);
  games::PlayEffect(_audio.Get(), _clip_da);
  // Right when both sides agree: with the answer on the left, side 0 gives true == true, while
  // side 1 gives true == false and counts as wrong.
  if (right_is_left_[_ti_index] == (side == 0)) {
    ++true_index;
    StartRoutine(DoTrue(obj));
  } else {
    StartRoutine(DoFalse(obj));
  }
}

// Leaves _ti_index alone, so after a second the same question takes a new answer without its voice
// being repeated.
platform::Routine AgainDaTi_Controller::DoFalse(GameObject* obj) {
  games::PlayEffect(_audio.Get(), _clip_bad);
  if (auto* animator = obj->GetComponent<platform::Animator>()) animator->SetTrigger("doudong");
  co_await platform::WaitSeconds{1};
  games::SetActive(zhezhaoPanel.Get(), false);
  platform::Log::Info("答完了");
  if (rowMajorNavi) rowMajorNavi->SetEnabled(true);
  answers_open_ = true;
}

platform::Routine AgainDaTi_Controller::DoTrue(GameObject* obj) {
  games::SetActive(games::ChildAt(obj, {1}), true);
  co_await platform::WaitSeconds{0.5};
  ++_ti_index;
  // With three questions, the third right answer raises the index to 3, which fails this check and
  // leads to the ending.
  if (_ti_index < static_cast<int>(tigan_str_list.size())) {
    InitView();
    co_return;
  }
  games::SetActive(zhezhaoPanel.Get(), true);
  platform::Log::Info("答完了");
  if (rowMajorNavi) rowMajorNavi->SetEnabled(false);
  co_await platform::WaitSeconds{2};
  games::SetActive(zongjie_Panel.Get(), true);
  StartRoutine(DelayChengGong());
  games::SetActive(tiko.Get(), true);
}

// The figure's "speek" value is 1 just while the closing voice lasts. DelayNext then waits 3 s
// more, so the page is left 3.3 s plus the voice's length after this routine starts.
platform::Routine AgainDaTi_Controller::DelayChengGong() {
  games::SetActive(tiko.Get(), true);
  co_await platform::WaitSeconds{0.3};
  games::PlayVoice(_audio.Get(), _clip_zongjiechenggong);
  if (tiko_anim) tiko_anim->SetInteger("speek", 1);
  co_await platform::WaitSeconds{games::LengthOf(_clip_zongjiechenggong)};
  if (tiko_anim) tiko_anim->SetInteger("speek", 0);
  StartRoutine(DelayNext());
}

platform::Routine AgainDaTi_Controller::DelayNext() {
  co_await platform::WaitSeconds{3};
  Navigator::Next();
}

}  // namespace CommonGame_2_0
