/*
 * Runs a quiz of up to three rounds: all questions against the clock, then the ones answered wrong
 * once more, then the still-wrong ones by category, each repeated until it is right. Questions are
 * driven by routines: one plays the voice and opens the answers, a press reaches Answer, and a
 * feedback routine advances _ti_index and starts the next question or the end of the round.
 * dati_number selects the round's rules, and _ti_index and true_index are shared by the rounds, so
 * they are reset between them. A round without mistakes leads straight to the diamond and
 * Navigator::Next.
 */
#include "games/quiz/maths_quiz/dt_controller.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "foundation/corvix/resource_loader.h"
#include "games/common/game_kit.h"
#include "games/common/unit_folder.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/engine.h"
#include "platform/settings/settings.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"

namespace QEV_Math_Dati_1_0 {
namespace {

using platform::GameObject;
using platform::Sprite;
using SpriteList = std::vector<std::shared_ptr<Sprite>>;

// Null for an index outside the list, negative ones included. The pointer goes stale once the list
// changes.
template <typename T>
const T* At(const std::vector<T>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? &list[index] : nullptr;
}

// Gives a default value for an index outside the list: a null picture or voice, an empty text, a
// limit of 0. This lets the views and routines below index without checks of their own.
template <typename T>
T ValueAt(const std::vector<T>& list, int index) {
  const T* found = At(list, index);
  return found ? *found : T{};
}

// Separate from At because std::vector<bool> packs its elements and has no bool whose address
// could be taken.
bool FlagAt(const std::vector<bool>& flags, int index) {
  return index >= 0 && index < static_cast<int>(flags.size()) && flags[index];
}

// "0" formatting: whole seconds, rounded half away from zero.
std::string WholeSeconds(float seconds) { return fmt::format("{}", static_cast<long>(std::lround(seconds))); }

}  // namespace

platform::MethodTable<DT_Controller> DT_Controller::Methods() {
  return {
      platform::MakeMethod<DT_Controller>("LeftBtnClick", &DT_Controller::LeftBtnClick),
      platform::MakeMethod<DT_Controller>("Right_BtnClick", &DT_Controller::Right_BtnClick),
  };
}

// ---------------------------------------------------------------- scene start

void DT_Controller::Start() {
  // Keeps the question and both option pictures hidden until the countdown has finished.
  ShowTan(0);
  if (rowMajorNavi) Navigator::Do("AttachCursorNavi", rowMajorNavi.Get(), {});
  if (auto* hub = Navigator::Get<QEVUtils_1_0::MultiInputHelper>("MultiInputHelper"))
    multiInputHelper = hub->HandleAs<QEVUtils_1_0::MultiInputHelper>();
  // On false the part has already been ended by ReadInit, so nothing more may be started here.
  if (!ReadInit()) return;
  SetNavi(false);
  games::BeginAfterIntroDialog(*this, [this] { Begin(); });
}

void DT_Controller::Begin() {
  begun_ = true;
  // The countdown waits several seconds before it reads any question data, so the two calls below
  // have filled the lists and the view by then.
  StartRoutine(DelayDaoJiShi());
  InitData();
  InitView();
}

// Loads the unit's table row, voices and pictures into the lists that the rounds index. Returns
// false, after ending the part, when the row can't be used; unit_ is set only on success, and
// later rounds rely on it.
bool DT_Controller::ReadInit() {
  tigan_str_list.clear();
  tigan_clip_list.clear();
  fansi_clip_list.clear();
  true_sprite_list.clear();
  xuanxiang_sprite_list.clear();

  const std::optional<std::string> unit_id = games::MenuUnitId();
  // Without a unit id, param is empty and the folder and key fall back to their defaults, so the
  // part still has a unit to load.
  param = unit_id.value_or("");
  xuhao_str = games::UnitFolder(unit_id, games::kDefaultUnitFolder);
  lesson_index = games::UnitKey(unit_id, kFallbackRecordKey);
  platform::Log::Info(lesson_index + "————第几节课");

  QuizUnitRead read = ReadQuizUnit(games::ReadTable(kTable), lesson_index);
  if (!read.unit) {
    games::EndPartForBadData(kGame, read.problem);
    return false;
  }
  unit_ = std::move(read.unit);
  const QuizUnit& unit = *unit_;
  ti_all_index = unit.QuestionCount();
  tigan_str_list = unit.tigan;
  shijian_duan_list = unit.shijian_fenge;
  // Category c (from 0) holds the questions numbered above bound c up to and including bound c +
  // 1, counted from 1. With bounds 0, 3, 6, 10, category 1 is questions 4 to 6.
  _leibie_index_list = unit.CategoryBounds();
  fansi_fenge_index = unit.fansi_fenge;

  const std::string root = games::UnitMediaRoot(xuhao_str) + "chuangguan/";
  auto voice = [](const std::string& path) {
    return CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>(path);
  };
  fange_clip_list.clear();
  for (const std::string& name : unit.fenge_audio)
    fange_clip_list.push_back(voice(root + "chuangguanFanSiAudio/" + name + ".mp3"));
  for (const std::string& name : unit.fansi_audio)
    fansi_clip_list.push_back(voice(root + "chuangguanFanSiAudio/" + name + ".mp3"));
  // Category fansi_fenge_index (from 1) has a voice per question instead of one for the whole
  // category. The null fills its place so that the list can be indexed by category: voices A, B
  // with index 2 become A, null, B. The index must lie between 1 and the number of voices plus 1.
  fansi_clip_list.insert(fansi_clip_list.begin() + (fansi_fenge_index - 1), nullptr);
  fenge_index_list.clear();
  // The question numbers of that category, in the order of fange_clip_list. With bounds 0, 3, 6,
  // 10 and index 2 they are 4, 5, 6, and position 1 stands for question 5 in both lists.
  for (int q = _leibie_index_list[fansi_fenge_index - 1] + 1; q <= _leibie_index_list[fansi_fenge_index]; ++q)
    fenge_index_list.push_back(q);
  jishi_time_list.assign(unit.shijian.begin(), unit.shijian.end());
  platform::Log::Info(xuhao_str + "传的序号是啥2");

  const std::string pictures = root + "chuangguanPic/PY" + xuhao_str;
  for (int k = 1; k <= ti_all_index; ++k) {
    tigan_clip_list.push_back(voice(root + "chuangguanAudio/" + unit.yinpin[k - 1] + ".mp3"));
    // Pads the question number to two digits: question 7 gives "0407", question 12 gives "0412".
    const std::string stem = pictures + (k <= 9 ? "040" : "04") + std::to_string(k);
    auto right = CorvixEngine::Tools::LoadResourceByPath<Sprite>(stem + "T.png");
    auto wrong = CorvixEngine::Tools::LoadResourceByPath<Sprite>(stem + "F.png");
    true_sprite_list.push_back(right);
    // Wrong before right, for each question: WrongPicture and RightPicture compute their positions
    // from this order.
    xuanxiang_sprite_list.push_back(wrong);
    xuanxiang_sprite_list.push_back(right);
  }
  for (size_t j = 0; j < kecheng_name_list.size() && j < zuanshi_name_list.size(); ++j)
    if (kecheng_name_list[j] == param && zuanshi) zuanshi->sprite = zuanshi_name_list[j];
  return true;
}

// Draws the sides once per question. The flag and the two picture lists grow together, so entry q
// of each describes the same question; round 2 reuses the flags to show the same layout again.
void DT_Controller::InitData() {
  left_sprite_list.clear();
  right_sprite_list.clear();
  right_is_left_.clear();
  for (int q = 0; q < static_cast<int>(tigan_clip_list.size()); ++q) {
    // 1 puts the right picture on the left, 0 on the right, each with even chance.
    const bool right_left = platform::Random::Global().UniformInt(0, 1) == 1;
    right_is_left_.push_back(right_left);
    left_sprite_list.push_back(right_left ? RightPicture(q) : WrongPicture(q));
    right_sprite_list.push_back(right_left ? WrongPicture(q) : RightPicture(q));
  }
}

void DT_Controller::InitView() {
  ShowQuestion(_ti_index + 1, ValueAt(tigan_str_list, _ti_index), ValueAt(left_sprite_list, _ti_index),
               ValueAt(right_sprite_list, _ti_index));
  // Runs once for each first-round question, when it is shown. The names and the flag follow when
  // it is answered or times out, so the record's five lists have equal length again before the
  // next question.
  answer_Record.tigan_str_list.push_back(ValueAt(tigan_str_list, _ti_index));
}

// ---------------------------------------------------------------- views

GameObject* DT_Controller::Option(int side) const { return games::ChildAt(xuanxiang_Panel.Get(), {size_t(side)}); }

// Question q (from 0) owns entries 2q and 2q + 1: for q = 3 the wrong picture is entry 6 and the
// right one entry 7.
std::shared_ptr<Sprite> DT_Controller::WrongPicture(int q) const { return ValueAt(xuanxiang_sprite_list, 2 * q); }
std::shared_ptr<Sprite> DT_Controller::RightPicture(int q) const { return ValueAt(xuanxiang_sprite_list, 2 * q + 1); }

void DT_Controller::ShowQuestion(int number, const std::string& text, const std::shared_ptr<Sprite>& left,
                                 const std::shared_ptr<Sprite>& right) {
  if (tibiao_text) tibiao_text->SetText(std::to_string(number));
  if (tigan_text) tigan_text->SetText(text);
  games::ShowPicture(games::ChildAt(Option(0), {0}), left);
  games::ShowPicture(games::ChildAt(Option(1), {0}), right);
}

// Only the value 1 shows the number, the text and the pictures; anything else hides them. The
// option objects themselves stay active.
void DT_Controller::ShowTan(int istrue) {
  const bool shown = istrue == 1;
  if (tibiao_text) tibiao_text->gameObject().SetActive(shown);
  if (tigan_text) tigan_text->gameObject().SetActive(shown);
  for (int side : {0, 1}) games::SetActive(games::ChildAt(Option(side), {0}), shown);
}

// Child 3 of an option holds two frames: its child 1 is for a right answer, its child 0 for a
// wrong one. Nothing is switched off here, so HideKuang has to run before the next question.
void DT_Controller::ShowKuang(GameObject* obj, int istrue) {
  games::SetActive(games::ChildAt(obj, {3, istrue == 1 ? size_t(1) : size_t(0)}), true);
}

void DT_Controller::HideKuang() {
  for (int side : {0, 1})
    for (size_t frame : {0, 1}) games::SetActive(games::ChildAt(Option(side), {3, frame}), false);
}

void DT_Controller::HideOptionChildren(std::initializer_list<size_t> children) {
  for (int side : {0, 1})
    for (size_t child : children) games::SetActive(games::ChildAt(Option(side), {child}), false);
}

void DT_Controller::SetMask(bool shown) {
  if (zhezhaoPanel) zhezhaoPanel->SetActive(shown);
}

void DT_Controller::SetNavi(bool enabled) {
  if (rowMajorNavi) rowMajorNavi->SetEnabled(enabled);
}

void DT_Controller::ShowClock(const std::string& text) { games::SetLabel(games::ChildAt(naozhong.Get(), {0}), text); }

// Becomes 0 when jishi_index lies outside the list of limits.
float DT_Controller::CurrentLimit() const { return ValueAt(jishi_time_list, jishi_index); }

// Lets the player answer, moving the focus first. A null focus leaves it where it was. Only round
// 1 also tells the input hub about the new position.
void DT_Controller::OpenAnswers(GameObject* focus) {
  SetNavi(true);
  if (focus && rowMajorNavi) {
    if (dati_number == DaTiNumber::First && multiInputHelper) multiInputHelper->SetPos(focus, false);
    rowMajorNavi->SetPos(focus);
  }
  SetMask(false);
  answers_open_ = true;
}

void DT_Controller::CloseAnswers() {
  // The flag is what Answer tests; the mask and the navigator only stop input earlier. All three
  // change together here and in OpenAnswers.
  answers_open_ = false;
  SetMask(true);
  SetNavi(false);
}

// ---------------------------------------------------------------- round 1

platform::Routine DT_Controller::DelayDaoJiShi() {
  games::PlayEffect(_audio.Get(), _clip_tiaozhan);
  // The countdown takes five seconds in all: two for the opening sound, then three beats of one
  // second, the last with a different sound. The animator is enabled after the first two so that
  // it runs along with the beats.
  co_await platform::WaitSeconds{2};
  if (daojishi_anim) daojishi_anim->SetEnabled(true);
  games::PlayEffect(_audio.Get(), _clip_du);
  co_await platform::WaitSeconds{1};
  games::PlayEffect(_audio.Get(), _clip_du);
  co_await platform::WaitSeconds{1};
  games::PlayEffect(_audio.Get(), _clip_bu);
  co_await platform::WaitSeconds{1};
  games::SetActive(daojishi_Panel.Get(), false);
  games::SetActive(daojishi.Get(), false);
  StartRoutine(DelayChuTiAudio());
  ShowTan(1);
}

// Asks the current first-round question. The clock shows the full limit while the voice plays and
// starts to run only afterwards, so listening costs no answering time.
platform::Routine DT_Controller::DelayChuTiAudio() {
  ShowClock(fmt::format("{}", CurrentLimit()));
  co_await platform::NextFrame{};
  const auto voice = ValueAt(tigan_clip_list, _ti_index);
  clip_time = static_cast<float>(games::LengthOf(voice));
  games::PlayVoice(_audio.Get(), voice);
  SetNavi(false);
  co_await platform::WaitSeconds{clip_time};
  GameObject* first = rowMajorNavi && !rowMajorNavi->_targets.empty() ? rowMajorNavi->_targets.front().Get() : nullptr;
  OpenAnswers(first);
  jishi_time = CurrentLimit();
  // From the next Update on, time counts down. is_naozhong is a one-time request that makes Update
  // start the ticking for this question.
  is_jishi = true;
  is_naozhong = true;
}

void DT_Controller::Update() {
  if (!is_jishi) return;
  jishi_time -= static_cast<float>(engine().Time().delta);
  ShowClock(WholeSeconds(jishi_time));
  if (is_naozhong) {
    // Started once per question with the whole limit, so the ticks run beside the countdown. The
    // flag is cleared below, or every frame would start another ticking routine.
    StartRoutine(DelayNaoZhong(static_cast<int>(CurrentLimit())));
    is_naozhong = false;
  }
  // Strictly below zero, so the clock can stand at "0" for a moment before time is up.
  if (jishi_time < 0) TimeUp();
}

// Counts as a wrong answer and leaves the same entries as one: three names, a record flag and a
// _true_list flag. Without them, the later questions would slip out of step in the record.
void DT_Controller::TimeUp() {
  CloseAnswers();
  ShowClock(fmt::format("{}", CurrentLimit()));
  // Stops Update, which would otherwise call this again in the next frame and record the question
  // twice.
  is_jishi = false;
  RecordNames(_ti_index);
  answer_Record.answer_YesOrNo_list.push_back(false);
  _true_list.push_back(false);
  StartRoutine(DelayXiaoYuLing());
}

platform::Routine DT_Controller::DelayXiaoYuLing() {
  // This second comes on top of the one in DoFanKui, so the next question follows about two
  // seconds after time ran out.
  co_await platform::WaitSeconds{1};
  StartRoutine(DoFanKui());
  jishi_time = CurrentLimit();
  is_jishi = false;
}

platform::Routine DT_Controller::DelayNaoZhong(int _index) {
  // Lowered for the ticking and restored at the end. When an answer stops this routine halfway,
  // Answer restores the volume in its place.
  if (_audio) _audio->SetVolume(kAlarmVolume);
  co_await platform::NextFrame{};
  // One tick per whole second of the limit, at least one, the last with its own sound: a limit of
  // 3 plays _clip_du twice and then _clip_bu, a limit of 0 plays just _clip_bu.
  const int ticks = std::max(_index, 1);
  for (int i = 0; i < ticks; ++i) {
    games::PlayEffect(_audio.Get(), i < ticks - 1 ? _clip_du : _clip_bu);
    co_await platform::WaitSeconds{1};
  }
  if (_audio) _audio->SetVolume(1);
}

// Stores asset names because the record is kept as text; a reader finds the pictures again by
// name.
void DT_Controller::RecordNames(int q) {
  answer_Record.true_name_list.push_back(games::AssetName(ValueAt(true_sprite_list, q)));
  answer_Record.left_sprite_name_list.push_back(games::AssetName(ValueAt(left_sprite_list, q)));
  answer_Record.right_sprite_name_list.push_back(games::AssetName(ValueAt(right_sprite_list, q)));
}

bool DT_Controller::RightIsLeft(int q) const { return FlagAt(right_is_left_, q); }

// Gives 0 for left and 1 for right, from the flags of the current round. A question outside the
// lists gives 1.
int DT_Controller::RightSide() const {
  bool left = false;
  switch (dati_number) {
    case DaTiNumber::First: left = RightIsLeft(_ti_index); break;
    case DaTiNumber::Second: left = FlagAt(second_right_is_left_, _ti_index); break;
    case DaTiNumber::Thirt: {
      const LeiBieGroup* g = At(leibie_group_list_list, leibie_index_now);
      left = g && FlagAt(g->right_is_left_leibie, _ti_index);
      break;
    }
  }
  return left ? 0 : 1;
}

void DT_Controller::LeftBtnClick(GameObject* obj) { Answer(obj); }
void DT_Controller::Right_BtnClick(GameObject* obj) { Answer(obj); }

// Both buttons lead here, and the side is taken from the pressed object, not from the handler that
// was called. Presses are ignored unless answers are open, so a quick second press can't count
// twice.
void DT_Controller::Answer(GameObject* obj) {
  if (!answers_open_) return;
  const int side = obj && obj == Option(0) ? 0 : obj && obj == Option(1) ? 1 : -1;
  if (side < 0) {
    platform::Log::Warning("maths quiz: a press on no option is ignored");
    return;
  }
  // Ends the ticking and whatever else is running. It must come before the feedback routine is
  // started below, which it would stop as well.
  StopAllRoutines();
  if (_audio) {
    _audio->Stop();
    _audio->SetVolume(1);
  }
  CloseAnswers();
  switch (dati_number) {
    case DaTiNumber::First: {
      // Right when the flag and the side agree: right picture on the left and left pressed, or
      // right picture on the right and right pressed.
      const bool right = RightIsLeft(_ti_index) == (side == 0);
      AnswerFirst(right, obj);
      break;
    }
    case DaTiNumber::Second: {
      const bool right_left =
          _ti_index < static_cast<int>(second_right_is_left_.size()) && second_right_is_left_[_ti_index];
      AnswerSecond(right_left == (side == 0), obj);
      break;
    }
    case DaTiNumber::Thirt: {
      games::PlayEffect(_audio.Get(), _clip_da);
      const LeiBieGroup* g = At(leibie_group_list_list, leibie_index_now);
      const bool right =
          g && _ti_index < static_cast<int>(g->Count()) && g->right_is_left_leibie[_ti_index] == (side == 0);
      // Round 3 keeps no score: a wrong press leads back to the same question, a right one moves
      // on.
      StartRoutine(right ? DoTrue(obj) : DoFalse(obj));
      break;
    }
  }
}

void DT_Controller::AnswerFirst(bool right, GameObject* obj) {
  ShowClock(fmt::format("{}", CurrentLimit()));
  is_jishi = false;
  games::PlayEffect(_audio.Get(), _clip_da);
  // Must happen while _ti_index still names the answered question; DoFanKui raises it.
  RecordNames(_ti_index);
  ShowKuang(obj, right ? 1 : 0);
  if (right) ++true_index;
  _true_list.push_back(right);
  answer_Record.answer_YesOrNo_list.push_back(right);
  StartRoutine(DoFanKui());
}

void DT_Controller::AnswerSecond(bool right, GameObject* obj) {
  games::PlayEffect(_audio.Get(), _clip_da);
  ShowKuang(obj, right ? 1 : 0);
  if (right) ++true_index;
  // Leaves the answer record alone, which keeps the first-round results. ThirtData reads
  // _true_list to find what is still wrong.
  _true_list.push_back(right);
  StartRoutine(DoFanKui());
}

// The step between questions for rounds 1 and 2; round 3 advances in DoTrue instead.
platform::Routine DT_Controller::DoFanKui() {
  co_await platform::WaitSeconds{1};
  ++_ti_index;
  if (dati_number == DaTiNumber::First) {
    // Chosen before DelayChuTiAudio starts, since that routine reads the limit for the next
    // question through this index.
    jishi_index = unit_->SegmentOf(_ti_index);
    if (_ti_index < static_cast<int>(tigan_str_list.size())) {
      HideKuang();
      HideOptionChildren({1});
      InitView();
      ShowTan(0);
      ShowTan(1);
      StartRoutine(DelayChuTiAudio());
    } else {
      StartRoutine(EndOfFirstRound());
    }
    co_return;
  }
  // SecondData has replaced tigan_str_list by then, so its size is the number of questions in
  // round 2, not in the unit.
  if (_ti_index < static_cast<int>(tigan_str_list.size())) {
    HideKuang();
    HideOptionChildren({1});
    SecongInitView();
    ShowTan(0);
    ShowTan(1);
  } else {
    StartRoutine(EndOfSecondRound());
  }
}

// ---------------------------------------------------------------- results

int DT_Controller::StarsFor(int right, int questions) {
  // Whole-number division rounds both bounds down. For 10 questions they are 6 and 8: 5 right
  // gives one star, 6 to 8 two, 9 or more three. For 15 they are 9 and 12.
  const int p60 = questions * 60 / 100;
  const int p85 = questions * 85 / 100;
  if (right < p60) return 1;
  if (right <= p85) return 2;
  return 3;
}

void DT_Controller::ShowStars(int stars) {
  // The stars are children 2 to 4. Unearned ones become transparent and earned ones opaque, so the
  // result doesn't depend on what was shown before.
  for (int star = 1; star <= 3; ++star)
    if (auto* renderer = games::ComponentAt<platform::SpriteRenderer>(reqiqiu.Get(), {size_t(star + 1)}))
      renderer->color = platform::Color{1, 1, 1, star <= stars ? 1.0f : 0.0f};
}

platform::Routine DT_Controller::DelayXing(int stars) {
  for (int i = 0; i < stars; ++i) {
    // One sound per star, 0.3 seconds apart: three stars finish after 0.9 seconds, well inside the
    // seven-second wait of EndOfFirstRound.
    co_await platform::WaitSeconds{0.3};
    games::PlayEffect(_audio.Get(), _clip_xingxing);
  }
}

platform::Routine DT_Controller::EndOfFirstRound() {
  SetNavi(false);
  is_jishi = false;
  ShowClock("0");
  // Saved before round 2 can start, because SecondData builds its questions from the stored
  // record.
  SaveAnswerRecord(answer_Record, true_index);
  SetMask(true);
  platform::Log::Info("答完了");
  co_await platform::WaitSeconds{0.5};
  games::SetActive(mengban_Panel.Get(), true);
  games::SetActive(reqiqiu.Get(), true);
  co_await platform::WaitSeconds{1};
  games::SetActive(zhanshi_Panel.Get(), true);
  // The child's position is the score itself, so child 0 is the picture for no right answer.
  games::SetActive(games::ChildAt(shuzi_group.Get(), {size_t(std::max(true_index, 0))}), true);
  const int stars = StarsFor(true_index, ti_all_index);
  ShowStars(stars);
  StartRoutine(DelayXing(stars));
  // The stars come from round 1 alone; what is put right in later rounds doesn't raise them.
  SaveBestStars(stars);
  co_await platform::WaitSeconds{7};
  if (true_index == ti_all_index) {
    FinishWithDiamond();
    co_return;
  }
  dati_number = DaTiNumber::Second;
  // The clock goes away for good: rounds 2 and 3 never set is_jishi, so they have no time limit.
  for (auto* object : {naozhong.Get(), mengban_Panel.Get(), reqiqiu.Get(), zhanshi_Panel.Get()})
    games::SetActive(object, false);
  _ti_index = 0;
  true_index = 0;
  // Emptied so that its entry i belongs to question i of round 2, as ThirtData expects.
  _true_list.clear();
  StartRoutine(DelaySecondInit());
}

void DT_Controller::FinishWithDiamond() {
  // The diamond is added on every finish, even when DiamondSequence skips the animation;
  // AddDiamond itself prevents duplicates.
  AddDiamond();
  StartRoutine(DiamondSequence());
}

// ---------------------------------------------------------------- round 2

platform::Routine DT_Controller::DelaySecondInit() {
  games::PlayVoice(_audio.Get(), _clip_tishi01);
  co_await platform::WaitSeconds{games::LengthOf(_clip_tishi01)};
  HideKuang();
  SecondData();
  if (tigan_str_list.empty()) {
    platform::Log::Warning("maths quiz: the stored record names no wrong question; round 2 has nothing to ask");
    // With nothing to ask, 0 right answers equal 0 questions, so EndOfSecondRound goes on to the
    // diamond.
    StartRoutine(EndOfSecondRound());
    co_return;
  }
  SecongInitView();
}

// Rebuilds the question lists with the wrong ones alone. xuanxiang_sprite_list, tigan_clip_list
// and right_is_left_ stay as loaded, because they are still indexed by the original question.
void DT_Controller::SecondData() {
  tigan_str_list.clear();
  true_sprite_list.clear();
  left_sprite_list.clear();
  right_sprite_list.clear();
  tigan_clip_list_Now.clear();
  second_cuoti_xuhao_list.clear();
  second_right_is_left_.clear();
  const AnswerRecord record = LoadAnswerRecord();
  // Bounded by the unit's own question count, so a longer stored record can't point past the unit.
  const int entries = std::min(static_cast<int>(record.answer_YesOrNo_list.size()), ti_all_index);
  for (int a = 0; a < entries; ++a) {
    if (record.answer_YesOrNo_list[a]) continue;
    // Kept as numbers from 1, like the category bounds: flags true, false, true, false give 2 and
    // 4.
    second_cuoti_xuhao_list.push_back(a + 1);
    tigan_clip_list_Now.push_back(ValueAt(tigan_clip_list, a));
    const std::string* text = At(record.tigan_str_list, a);
    // Falls back to the unit's text when the record has fewer texts than flags.
    tigan_str_list.push_back(text ? *text : ValueAt(unit_->tigan, a));
    true_sprite_list.push_back(RightPicture(a));
    left_sprite_list.push_back(RightIsLeft(a) ? RightPicture(a) : WrongPicture(a));
    right_sprite_list.push_back(RightIsLeft(a) ? WrongPicture(a) : RightPicture(a));
    second_right_is_left_.push_back(RightIsLeft(a));
  }
}

void DT_Controller::SecongInitView() {
  ShowQuestion(_ti_index + 1, ValueAt(tigan_str_list, _ti_index), ValueAt(left_sprite_list, _ti_index),
               ValueAt(right_sprite_list, _ti_index));
  HideOptionChildren({1});
  StartRoutine(SecondDelayChuTiAudio());
}

platform::Routine DT_Controller::SecondDelayChuTiAudio() {
  const auto voice = ValueAt(tigan_clip_list_Now, _ti_index);
  games::PlayVoice(_audio.Get(), voice);
  co_await platform::WaitSeconds{games::LengthOf(voice)};
  OpenAnswers(shou_pos_list.empty() ? nullptr : shou_pos_list[0].Get());
}

platform::Routine DT_Controller::EndOfSecondRound() {
  SetNavi(false);
  SetMask(true);
  platform::Log::Info("答完了");
  co_await platform::WaitSeconds{0.5};
  if (true_index == static_cast<int>(tigan_str_list.size())) {
    FinishWithDiamond();
    co_return;
  }
  platform::Log::Info("进入第三步");
  dati_number = DaTiNumber::Thirt;
  // There is one bound more than there are categories: 0, 3, 6, 10 means three.
  leibie_index = static_cast<int>(_leibie_index_list.size()) - 1;
  ThirtData();
  StartRoutine(DelayThirtInit());
}

// ---------------------------------------------------------------- round 3

void DT_Controller::ThirtData() {
  tigan_str_list_thirt.clear();
  tigan_clip_list_thirt.clear();
  true_sprite_list_thirt.clear();
  left_sprite_list_thirt.clear();
  right_sprite_list_thirt.clear();
  thirt_cuoti_xuhao_list.clear();
  std::vector<bool> right_is_left;
  for (int i = 0; i < static_cast<int>(_true_list.size()); ++i) {
    if (_true_list[i]) continue;
    thirt_cuoti_xuhao_list.push_back(ValueAt(second_cuoti_xuhao_list, i));
    tigan_clip_list_thirt.push_back(ValueAt(tigan_clip_list_Now, i));
    tigan_str_list_thirt.push_back(ValueAt(tigan_str_list, i));
    true_sprite_list_thirt.push_back(ValueAt(true_sprite_list, i));
    left_sprite_list_thirt.push_back(ValueAt(left_sprite_list, i));
    right_sprite_list_thirt.push_back(ValueAt(right_sprite_list, i));
    right_is_left.push_back(FlagAt(second_right_is_left_, i));
  }
  leibie_group_list_list.clear();
  fenge_cuowu_xuhao_list.clear();
  fenge_cuowu_xiabiao_list.clear();
  for (int c = 0; c < leibie_index; ++c) {
    LeiBieGroup group;
    // The original category is stored because a group's position can differ from it: if only
    // categories 1 and 2 have misses, they sit at positions 0 and 1.
    group.leibie_index_now = c;
    for (size_t j = 0; j < thirt_cuoti_xuhao_list.size(); ++j) {
      const int q = thirt_cuoti_xuhao_list[j];
      // The lower bound is excluded and the upper included, so a question on a border belongs to
      // one category: with bounds 0, 3, 6, question 3 is in category 0.
      if (!(_leibie_index_list[c] < q && q <= _leibie_index_list[c + 1])) continue;
      group.tigan_str_list_leibie.push_back(tigan_str_list_thirt[j]);
      group.tigan_clip_list_leibie.push_back(tigan_clip_list_thirt[j]);
      group.true_sprite_list_leibie.push_back(true_sprite_list_thirt[j]);
      group.left_sprite_list_leibie.push_back(left_sprite_list_thirt[j]);
      group.right_sprite_list_leibie.push_back(right_sprite_list_thirt[j]);
      group.right_is_left_leibie.push_back(right_is_left[j]);
      if (c + 1 == fansi_fenge_index &&
          std::find(fenge_index_list.begin(), fenge_index_list.end(), q) != fenge_index_list.end())
        fenge_cuowu_xuhao_list.push_back(q);
    }
    if (group.Count() == 0) continue;
    platform::Log::Info(fmt::format("{}__本类别有几道题{}", group.Count(), c));
    platform::Log::Info(fmt::format("添加了几次__{}", c));
    leibie_group_list_list.push_back(std::move(group));
  }
  // Turns question numbers into positions in fange_clip_list. With questions 4, 5, 6 in the
  // category and 5 missed, the position is 1.
  for (int q : fenge_cuowu_xuhao_list)
    for (size_t p = 0; p < fenge_index_list.size(); ++p)
      if (fenge_index_list[p] == q) fenge_cuowu_xiabiao_list.push_back(static_cast<int>(p));
}

platform::Routine DT_Controller::DelayThirtInit() {
  games::PlayVoice(_audio.Get(), _clip_tishi02);
  co_await platform::WaitSeconds{games::LengthOf(_clip_tishi02)};
  HideKuang();
  _ti_index = 0;
  true_index = 0;
  if (leibie_group_list_list.empty()) {
    platform::Log::Warning("maths quiz: round 3 has no category to go through");
    FinishWithDiamond();
    co_return;
  }
  ThirtInitView();
}

void DT_Controller::ThirtInitView() {
  const LeiBieGroup* g = At(leibie_group_list_list, leibie_index_now);
  if (!g) return;
  games::SetActive(bgPanel3.Get(), true);
  // Limited by both the rows present and kOverviewRows. This restricts the overview alone; all
  // questions of the group are still asked.
  const size_t rows = cuo_show_group ? std::min<size_t>(cuo_show_group->ChildCount(), kOverviewRows) : 0;
  // Clears the rows of the previous category, which may have had more questions.
  for (size_t r = 0; r < rows; ++r) games::SetActive(cuo_show_group->GetChild(r), false);
  platform::Log::Info(fmt::format("{}___本类别有几道题__第几类__{}", g->Count(), leibie_index_now));
  if (g->Count() > rows)
    platform::Log::Warning(
        fmt::format("maths quiz: {} still-wrong questions for {} overview rows; the first {} are "
                    "listed",
                    g->Count(), rows, rows));
  for (size_t r = 0; r < g->Count() && r < rows; ++r) {
    GameObject* row = cuo_show_group->GetChild(r);
    row->SetActive(true);
    games::SetLabel(games::ChildAt(row, {0, 0, 0}), std::to_string(r + 1));
    games::SetLabel(games::ChildAt(row, {0, 0, 1}), g->tigan_str_list_leibie[r]);
    games::ShowPicture(games::ChildAt(row, {0, 1, 0, 0}), g->left_sprite_list_leibie[r]);
    games::ShowPicture(games::ChildAt(row, {0, 1, 1, 0}), g->right_sprite_list_leibie[r]);
  }
  _ti_index = 0;
  StartRoutine(ThirtDelayChuTiAudio());
}

platform::Routine DT_Controller::ThirtDelayChuTiAudio() {
  // A copy, so the group stays valid while the routine is suspended between voices.
  const LeiBieGroup g = ValueAt(leibie_group_list_list, leibie_index_now);
  // fansi_fenge_index counts from 1 and the stored category from 0. A match means one voice per
  // missed question, played one after the other; other categories have a single voice.
  if (fansi_fenge_index != g.leibie_index_now + 1) {
    const auto voice = ValueAt(fansi_clip_list, g.leibie_index_now);
    games::PlayVoice(_audio.Get(), voice);
    co_await platform::WaitSeconds{games::LengthOf(voice)};
  } else {
    for (int p : fenge_cuowu_xiabiao_list) {
      const auto voice = ValueAt(fange_clip_list, p);
      games::PlayVoice(_audio.Get(), voice);
      co_await platform::WaitSeconds{games::LengthOf(voice)};
    }
  }
  // The question is set up while the overview still covers it, and the panel is removed after
  // that.
  CuoInitView();
  games::SetActive(bgPanel3.Get(), false);
}

void DT_Controller::CuoInitView() {
  const LeiBieGroup* g = At(leibie_group_list_list, leibie_index_now);
  if (!g) return;
  // Child 2 is the mark DoTrue shows on a right answer, so it has to go before the next question
  // appears.
  HideOptionChildren({1, 2});
  ShowQuestion(_ti_index + 1, ValueAt(g->tigan_str_list_leibie, _ti_index),
               ValueAt(g->left_sprite_list_leibie, _ti_index), ValueAt(g->right_sprite_list_leibie, _ti_index));
  StartRoutine(CuoDelayChuTiAudio());
  ShowTan(0);
  ShowTan(1);
}

platform::Routine DT_Controller::CuoDelayChuTiAudio() {
  const auto voice = ValueAt(ValueAt(leibie_group_list_list, leibie_index_now).tigan_clip_list_leibie, _ti_index);
  games::PlayVoice(_audio.Get(), voice);
  co_await platform::WaitSeconds{games::LengthOf(voice)};
  OpenAnswers(shou_pos_list.empty() ? nullptr : shou_pos_list[0].Get());
}

platform::Routine DT_Controller::DoFalse(GameObject* obj) {
  games::PlayEffect(_audio.Get(), _clip_bad);
  if (auto* animator = obj ? obj->GetComponent<platform::Animator>() : nullptr) animator->SetTrigger("doudong");
  co_await platform::WaitSeconds{1};
  // Opens the same question again with _ti_index unchanged. The focus isn't moved, unlike in
  // OpenAnswers.
  SetMask(false);
  platform::Log::Info("答完了");
  SetNavi(true);
  answers_open_ = true;
}

platform::Routine DT_Controller::DoTrue(GameObject* obj) {
  games::SetActive(games::ChildAt(obj, {2}), true);
  co_await platform::WaitSeconds{0.5};
  ++_ti_index;
  const size_t count = ValueAt(leibie_group_list_list, leibie_index_now).Count();
  if (_ti_index < static_cast<int>(count)) {
    CuoInitView();
    co_return;
  }
  SetMask(true);
  platform::Log::Info("答完了");
  SetNavi(false);
  co_await platform::WaitSeconds{2};
  // Goes on to the next group while there is one; after the last, the quiz ends with the diamond.
  if (leibie_index_now < static_cast<int>(leibie_group_list_list.size()) - 1) {
    ++leibie_index_now;
    _ti_index = 0;
    ThirtInitView();
  } else {
    FinishWithDiamond();
  }
}

// ---------------------------------------------------------------- the diamond

platform::Routine DT_Controller::DiamondSequence() {
  platform::Settings& settings = platform::Settings::Default();
  const std::string shown_key = RecordKey(games::MenuUnitId()) + "_zuanshi";
  // The animation plays once per unit on a device; later finishes wait a second and move on.
  if (settings.GetInt(shown_key) == 1) {
    co_await platform::WaitSeconds{1};
    Navigator::Next();
    co_return;
  }
  if (zuanshi) games::SetActive(zuanshi->gameObject().Parent(), true);
  games::PlayEffect(_audio.Get(), _clip_baoshi);
  co_await platform::WaitSeconds{2};
  // Written after the two seconds, so a run cut short before then shows the animation again next
  // time.
  settings.SetInt(shown_key, 1);
  int v = 0;
  // The first diamond on the device gets voice 0. Later ones get voice 1 or 2 at random, both ends
  // of the range included.
  if (settings.GetInt(kFirstDiamondVoiceKey) == 1) v = platform::Random::Global().UniformInt(1, 2);
  else settings.SetInt(kFirstDiamondVoiceKey, 1);
  const auto voice = ValueAt(_zuanshi_clip_list, v);
  games::PlayVoice(_audio.Get(), voice);
  // Leaves one second of quiet after the voice before the part ends.
  co_await platform::WaitSeconds{games::LengthOf(voice) + 1};
  Navigator::Next();
}

}  // namespace QEV_Math_Dati_1_0
