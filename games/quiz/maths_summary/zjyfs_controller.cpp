/*
 * Tells how the quiz went, category by category, and then leaves the part with Navigator::Next.
 * Begin turns the answer record and the editor's number lists into one verdict per category. A
 * chain of routines then walks through them: DelayShowZongJie takes category lei_index and starts
 * either the all-right path or the review path, each of which advances lei_index. The all-right
 * path goes on by itself, while the review path waits until Update sees the right arrow key and
 * closes the panel. Without a record the part ends after the opening voice.
 */
#include "games/quiz/maths_summary/zjyfs_controller.h"

#include <algorithm>

#include <fmt/format.h>

#include "games/common/game_kit.h"
#include "platform/core/log.h"
#include "platform/input/key_code.h"
#include "platform/scene/engine.h"
#include "platform/settings/settings.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"
#include "shell/navigator.h"

namespace {

using platform::GameObject;

void SetImage(GameObject* holder, const std::shared_ptr<platform::Sprite>& picture) {
  if (auto* image = holder ? holder->GetComponent<platform::Image>() : nullptr) image->sprite = picture;
}

// Shows the right-answer mark (child 0) or the wrong-answer mark (child 1) of a review picture.
void Mark(GameObject* picture, bool right) {
  games::SetActive(games::ChildAt(picture, {0}), right);
  games::SetActive(games::ChildAt(picture, {1}), !right);
}

// An index outside the list yields an empty value (no picture, empty text, empty list), so lists
// of unequal length can be read with the same question number.
template <typename T>
T ValueAt(const std::vector<T>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : T{};
}

}  // namespace

// InQuad starts slowly and gathers speed towards the target.
void ZJYFS_Controller::TweenMove(GameObject& trans, platform::Vec3 target, float seconds) {
  platform::DOMove(trans, target, seconds).SetEase(platform::Ease::InQuad);
}

GameObject* ZJYFS_Controller::SummaryItem(int i) const { return games::ChildAt(zongjie_Parent.Get(), {0, size_t(i)}); }

// The shorter list decides, so an index below this count is valid in both.
int ZJYFS_Controller::CategoryCount() const {
  return static_cast<int>(std::min(fenlei_zongjie_list.size(), fenlei_str_list.size()));
}

// The record under kRecordKey wins as long as it holds at least one answer flag; otherwise the
// unit's own record is loaded.
AnswerRecord ZJYFS_Controller::ReadRecord() const {
  AnswerRecord record = QEV_Math_Dati_1_0::StoredRecord(kRecordKey);
  if (!record.answer_YesOrNo_list.empty()) return record;
  platform::Log::Info(fmt::format("no quiz record under \"{}\": the unit's own is read", kRecordKey));
  return QEV_Math_Dati_1_0::LoadAnswerRecord();
}

void ZJYFS_Controller::Start() {
  games::BeginAfterIntroDialog(*this, [this] { Begin(); });
}

void ZJYFS_Controller::Begin() {
  if (GameObject* items = games::ChildAt(zongjie_Parent.Get(), {0}))
    for (GameObject* item : items->Children()) {
      item->SetActive(false);
      games::SetLabel(games::ChildAt(item, {0, 0}), "");
      games::SetActive(games::ChildAt(item, {1, 0}), false);
      games::SetActive(games::ChildAt(item, {1, 1}), false);
    }
  if (fenlei_zongjie_list.size() != fenlei_str_list.size())
    platform::Log::Warning(fmt::format("summary page: {} summary texts for {} number lists; {} categories are told",
                                       fenlei_zongjie_list.size(), fenlei_str_list.size(), CategoryCount()));
  fenlei_index_list.clear();
  for (const std::string& numbers : fenlei_str_list) {
    std::vector<int>& parsed = fenlei_index_list.emplace_back();
    size_t from = 0;
    // For "4,12" the first piece ends at index 1 and gives 4; the next starts at 2, finds no
    // further comma, ends at the text's length and gives 12. Then from is 5, past the length of 4,
    // and the loop stops. A piece that is no number is logged and left out.
    while (from <= numbers.size()) {
      const size_t comma = std::min(numbers.find(',', from), numbers.size());
      if (const std::optional<int> n = games::DecimalOf(numbers.substr(from, comma - from))) parsed.push_back(*n);
      else platform::Log::Warning(fmt::format("summary page: \"{}\" holds a piece that is no number", numbers));
      from = comma + 1;
    }
  }

  answer_Record = ReadRecord();
  const AnswerRecord& r = answer_Record;
  tigan_str_list = r.tigan_str_list;
  // Looks up pictures by name, the first match winning. A name without a match still adds an empty
  // entry, which keeps the list parallel to the questions.
  auto named = [this](const std::vector<std::string>& names, std::vector<std::shared_ptr<platform::Sprite>>& out) {
    out.clear();
    for (const std::string& name : names) {
      std::shared_ptr<platform::Sprite> found;
      for (const auto& picture : xuanxiang_sprite_list)
        if (picture && picture->Name() == name) {
          found = picture;
          break;
        }
      out.push_back(found);
    }
  };
  named(r.true_name_list, true_sprite_list);
  named(r.left_sprite_name_list, left_sprite_list);
  named(r.right_sprite_name_list, right_sprite_list);

  true_or_false_list.clear();
  const int flags = static_cast<int>(r.answer_YesOrNo_list.size());
  // A category counts as all right until one of its questions is found wrong. Question numbers
  // start at 1, hence the n - 1; a number outside the record is logged and does not count against
  // the category.
  for (int c = 0; c < CategoryCount(); ++c) {
    bool all_right = true;
    for (int n : fenlei_index_list[c]) {
      if (n < 1 || n > flags) {
        platform::Log::Warning(fmt::format("summary page: question {} is not in the record of {}", n, flags));
        continue;
      }
      if (!r.answer_YesOrNo_list[n - 1]) {
        all_right = false;
        break;
      }
    }
    true_or_false_list.push_back(all_right);
  }
  for (int i = 0; i < CategoryCount(); ++i) {
    GameObject* item = SummaryItem(i);
    games::SetLabel(games::ChildAt(item, {0, 0}), fenlei_zongjie_list[i]);
    games::SetActive(games::ChildAt(item, {1, 0}), true_or_false_list[i]);
    games::SetActive(games::ChildAt(item, {1, 1}), !true_or_false_list[i]);
  }
  // Has to come last, since the routines read the verdicts and lists built above.
  StartRoutine(DelayAudioFanSi(flags > 0));
}

platform::Routine ZJYFS_Controller::DelayAudioFanSi(bool has_record) {
  games::PlayVoice(_audio.Get(), _clip_fansi);
  if (!has_record) {
    platform::Log::Warning("summary page: no quiz record to tell; the part ends after the opening voice");
    // Lets the opening voice finish before the part is left.
    co_await platform::WaitSeconds{games::LengthOf(_clip_fansi)};
    Navigator::Next();
    co_return;
  }
  co_await platform::WaitSeconds{2};
  StartRoutine(DelayShowZongJie());
}

platform::Routine ZJYFS_Controller::DelayShowZongJie() {
  co_await platform::WaitSeconds{1};
  // After the review of the last category lei_index equals the category count; nothing is started
  // then, and the check at the end of this routine closes the page.
  if (lei_index < static_cast<int>(true_or_false_list.size())) {
    if (true_or_false_list[lei_index]) {
      StartRoutine(DelayLeiTiaoTrue());
    } else {
      BuildReview();
      StartRoutine(DelayLeiTiaoFalse());
    }
  }
  // The all-right path needs a little over one second, so it has usually advanced lei_index by
  // now. After the last category both routines may therefore call EndPage, which acts only once.
  // The review path takes longer and has not advanced yet.
  co_await platform::WaitSeconds{1.5};
  if (lei_index == CategoryCount()) EndPage();
}

platform::Routine ZJYFS_Controller::DelayLeiTiaoTrue() {
  games::SetActive(SummaryItem(lei_index), true);
  co_await platform::NextFrame{};
  games::PlayVoice(_audio.Get(), _clip_dui);
  co_await platform::WaitSeconds{1};
  ++lei_index;
  if (lei_index == CategoryCount()) EndPage();
  else StartRoutine(DelayShowZongJie());
}

void ZJYFS_Controller::BuildReview() {
  false_index_list.clear();
  const std::vector<bool>& flags = answer_Record.answer_YesOrNo_list;
  // Collects the wrong questions of the current category, so lei_index must not have advanced yet.
  // Numbers outside the record are skipped, as in Begin.
  for (int n : ValueAt(fenlei_index_list, lei_index))
    if (n >= 1 && n <= static_cast<int>(flags.size()) && !flags[n - 1]) false_index_list.push_back(n);
  const size_t rows = zhanshi_Parent ? zhanshi_Parent->ChildCount() : 0;
  // Hides all rows first, because a former category may have filled more of them than this one
  // needs.
  for (size_t k = 0; k < rows; ++k) {
    GameObject* row = zhanshi_Parent->GetChild(k);
    row->SetActive(false);
    Mark(games::ChildAt(row, {1}), true);
    Mark(games::ChildAt(row, {2}), false);
  }
  if (false_index_list.size() > rows)
    platform::Log::Warning(
        fmt::format("summary page: {} wrong questions for {} review rows", false_index_list.size(), rows));
  // Wrong questions beyond the available rows are only logged, not shown.
  for (size_t k = 0; k < false_index_list.size() && k < rows; ++k) {
    const int n = false_index_list[k];
    GameObject* row = zhanshi_Parent->GetChild(k);
    row->SetActive(true);
    games::SetLabel(games::ChildAt(row, {0}), ValueAt(tigan_str_list, n - 1));
    const auto left = ValueAt(left_sprite_list, n - 1);
    SetImage(games::ChildAt(row, {1}), left);
    SetImage(games::ChildAt(row, {2}), ValueAt(right_sprite_list, n - 1));
    const std::string right_name = ValueAt(answer_Record.true_name_list, n - 1);
    // The right side is found by comparing picture names, not the pictures, so it still comes out
    // when a picture was not found. If the left name differs from the right answer's name, the
    // right-hand picture gets the right-answer mark.
    const bool left_is_right = ValueAt(answer_Record.left_sprite_name_list, n - 1) == right_name;
    Mark(games::ChildAt(row, {1}), left_is_right);
    Mark(games::ChildAt(row, {2}), !left_is_right);
  }
}

platform::Routine ZJYFS_Controller::DelayLeiTiaoFalse() {
  games::SetActive(SummaryItem(lei_index), true);
  co_await platform::NextFrame{};
  games::PlayVoice(_audio.Get(), _clip_cuo);
  co_await platform::WaitSeconds{3};
  // The panel is switched on before it slides in, and the summary list makes way for it.
  games::SetActive(zhanshi_Panel.Get(), true);
  games::SetActive(zongjie_Parent.Get(), false);
  if (zhanshi_Panel && zhanshi_end_pos) TweenMove(*zhanshi_Panel, zhanshi_end_pos->Position(), 0.5f);
  co_await platform::WaitSeconds{0.5};
  const auto voice = ValueAt(fenlei_clip_list, lei_index);
  games::PlayVoice(_audio.Get(), voice);
  // Advanced only after the voice of the current category has been picked, and before the key is
  // accepted, so closing the review continues with the next category.
  ++lei_index;
  // From here the right arrow key closes the review, even while the voice is still playing.
  reviewing_ = true;
  co_await platform::WaitSeconds{games::LengthOf(voice)};
}

platform::Routine ZJYFS_Controller::DelayZhanShiHuiQu() {
  if (zhanshi_Panel && zhanshi_start_pos) TweenMove(*zhanshi_Panel, zhanshi_start_pos->Position(), 0.5f);
  co_await platform::WaitSeconds{0.5};
  // Cuts off a review voice that is still running, so that it does not talk over the next
  // category.
  if (_audio) _audio->Stop();
  games::SetActive(zhanshi_Panel.Get(), false);
  games::SetActive(zongjie_Parent.Get(), true);
  StartRoutine(DelayShowZongJie());
}

void ZJYFS_Controller::Update() {
  const platform::Input& input = engine().GetInput();
  if (input.GetKeyDown(platform::KeyCode::RightArrow) && reviewing_) {
    // Cleared at once so that a second press during the slide does not start the chain twice; the
    // next review sets it again.
    reviewing_ = false;
    StartRoutine(DelayZhanShiHuiQu());
  }
  if (scrollbar && false_index_list.size() <= 3) {
    if (input.GetKeyDown(platform::KeyCode::UpArrow)) scrollbar->SetValue(1);
    if (input.GetKeyDown(platform::KeyCode::DownArrow)) scrollbar->SetValue(0);
  }
}

void ZJYFS_Controller::EndPage() {
  // Several routines can reach the end of the page; the flag lets just the first call schedule
  // Navigator::Next.
  if (ended_) return;
  ended_ = true;
  StartRoutine(DelayNext());
}

platform::Routine ZJYFS_Controller::DelayNext() {
  // Leaves the last summary on screen for five seconds before the part ends.
  co_await platform::WaitSeconds{5};
  Navigator::Next();
}
