/*
 * Runs a flash-card contest between a child and a computer opponent that answers by a timer. Start
 * reads the question table and the stored position, then two spoken introductions lead to Init,
 * which puts one question, starts the dial and moves current_index on. ComputerWin or PeopleWin
 * scores the round and arms watches; once the countdown shows "0", a watch calls Init again. Init
 * also fills the progress bar, and a nearly full bar starts the timed end sequence. Delayed work
 * holds a handle to the controller and tests it first, because the scene may be gone by then.
 */
#include "games/quiz/flash_cards/game_controller.h"

#include <cmath>

#include <fmt/format.h>

#include "foundation/corvix/resource_loader.h"
#include "foundation/corvix/tools.h"
#include "foundation/pinyin/pinyin_db.h"
#include "games/common/game_kit.h"
#include "games/quiz/flash_cards/static_data.h"
#include "games/quiz/stored_values.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/key_code.h"
#include "platform/scene/engine.h"
#include "platform/tween/tween.h"
#include "services/cache_helper.h"
#include "services/trace_helper.h"
#include "shell/navigator.h"

namespace PY_Shequ {
namespace {

using platform::GameObject;

// The largest stored position read: anything beyond is no usable position.
constexpr int kMaxStoredPosition = 1'000'000;

// Rounds to the nearest whole number, so 3.98 shows as "4". The countdown text is compared with
// "1" and "0" elsewhere, which needs bare digits without decimals.
std::string WholeNumber(float value) { return fmt::format("{}", static_cast<long>(std::lround(value))); }

void SetText(GameObject* holder, const std::string& text) {
  if (auto* label = holder ? holder->GetComponentInChildren<platform::Text>(true) : nullptr) label->SetText(text);
}

// Text that cannot be converted is shown as it stands in the table.
std::string Marked(const std::string& plain) { return PinyinDB_1_0::PinyinDB::PinyinToUnicode(plain).value_or(plain); }

// An exception_ptr gives up its message only by being rethrown; the last handler takes whatever is
// not derived from std::exception.
void LogError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    platform::Log::Error(e.what());
  } catch (...) {
    platform::Log::Error("unknown failure");
  }
}

}  // namespace

platform::MethodTable<GameController> GameController::Methods() {
  return {platform::MakeMethod<GameController>("AgainGame", &GameController::AgainGame)};
}

void GameController::Awake() { _instance = HandleAs<GameController>(); }

// Stops the dial, the pending "0", the watches and the delayed steps, so that none of them runs on
// for a destroyed controller.
void GameController::OnDestroy() {
  myCurrentStream.Dispose();
  zero_timer_.Cancel();
  CancelWatches();
  for (const platform::ScheduledWork& work : fixed_work_) work.Cancel();
  fixed_work_.clear();
  // The instance is cleared only if it is still this one; a controller that woke in the meantime
  // has put itself there and must stay.
  if (_instance.Get() == this) _instance.Reset();
}

// Source 0 carries voices and effects, source 1 the short points jingle. An index beyond the list
// gives null.
platform::AudioSource* GameController::Source(size_t index) const {
  return index < audioSources.size() ? audioSources[index].Get() : nullptr;
}

void GameController::Shown(GameObject* object, bool shown) { games::SetActive(object, shown); }

std::string GameController::CountdownText() const { return daojishi_Text ? daojishi_Text->GetText() : ""; }

// The callback is taken by value so that it lives in the coroutine's frame during the wait; a
// reference could dangle by the time it is called.
platform::Routine GameController::Later(double seconds, std::function<void()> then) {
  co_await platform::WaitSeconds{seconds};
  then();
}

// ---------------------------------------------------------------- scene start

void GameController::Start() {
  for (platform::Text* counter : {people_te.Get(), computer_te.Get()})
    if (counter) {
      counter->SetText("0");
      counter->gameObject().SetActive(true);
    }
  for (platform::Animator* animator : {peolpe_cardAnim.Get(), computer_cardAnim.Get()})
    if (animator) animator->gameObject().SetActive(true);
  TraceHelper::ClassIn(kClass);
  audioSources.clear();
  for (platform::AudioSource* source : gameObject().GetComponents<platform::AudioSource>())
    audioSources.push_back(source->HandleAs<platform::AudioSource>());
  for (platform::Image* bar : {people_FillImg.Get(), computer_FillImg.Get()})
    if (bar) bar->SetFillAmount(0);
  people_score = computer_score = 0;
  IsOver = false;
  // Must come before the position is worked out, because StartPosition needs biao_count. Without
  // enough questions the scene is left before any step is scheduled.
  if (!ReadData()) {
    LeaveForSelection();
    return;
  }
  const auto self = HandleAs<GameController>();
  // The position arrives through a callback, so it is only noted here; position_loaded_ releases
  // the fixed step below, which turns it into current_index. Empty text counts as "0".
  CacheHelper::LoadData(
      "current_index",
      [self](const std::string& text) {
        GameController* c = self.Get();
        if (!c) return;
        c->tempStr_Index = text.empty() ? "0" : text;
        if (text.empty()) platform::Log::Error("复制TempStr s=null 或者 ");
        else platform::Log::Error("string-------- SSSSSS");
        c->position_loaded_ = true;
      },
      [](std::exception_ptr) {});
  if (rowMajorNavi) rowMajorNavi->SetEnabled(false);
  // A fixed step is repeated while its function returns false and ends on true. This one waits for
  // the stored position, sets the first question once and then stops.
  fixed_work_.push_back(platform::FrameScheduler::OfCurrent().EachFixedStep([self] {
    GameController* c = self.Get();
    if (!c) return true;
    if (!c->position_loaded_) return false;
    c->current_index = StartPosition(c->tempStr_Index, c->biao_count, false);
    c->people_score = c->computer_score = 0;
    platform::Log::Error(fmt::format("第一次当前索引 = {}", c->biao_count));
    return true;
  }));
  Register();
  PreInit();
  peopleCard_Num = computerCard_Num = 0;
  for (GameObject* display : {OverPanel_Obj.Get(), OverPanel_Bg.Get(), PreOverPanel_Obj.Get(), winImg_Obj.Get(),
                              defeatImg_Obj.Get(), win_guangObj.Get(), win_effect.Get(), defeat_effect.Get()})
    Shown(display, false);
  // Arms the wait for the full progress bar; it ends after starting the end sequence once.
  FuncWin();
}

// Turns the stored text into the first question's index. Positions up to 8 are used as they are
// and larger ones go back by 5, whichever way from_dialog points: 8 stays 8, 9 becomes 4, 15
// becomes 10. Text that is no number within range gives 0.
int GameController::StartPosition(const std::string& stored, int entries, bool from_dialog) {
  const std::optional<int> v = games::quiz::ParseBoundedInt(stored, 0, kMaxStoredPosition);
  if (!v) {
    if (!stored.empty() && stored != "0")
      platform::Log::Warning(fmt::format("stored question position \"{}\" is no position: the contest starts at 0",
                                         stored.substr(0, games::quiz::kMaxEntryText)));
    return 0;
  }
  const int start = from_dialog ? (*v > 8 ? *v - 5 : *v) : (*v < 9 ? *v : *v - 5);
  // A whole contest must fit behind the start. With exactly kQuestions entries even a start of 1
  // would run past the end, so the contest begins at 0.
  if (start < 0 || start + kQuestions > entries) return 0;
  return start;
}

// Fills the parallel question lists from the table and counts the usable entries. Returns false
// when the list "M" is missing or too short for a contest.
bool GameController::ReadData() {
  currentCode_Lis.clear();
  const JsonMapper_1_0::JsonData table = games::ReadTable(kTable);
  const JsonMapper_1_0::JsonData* entries = games::MemberOf(&table, "M");
  if (!entries || !entries->IsArray()) {
    platform::Log::Error(fmt::format("{} has no list \"M\" of entries", kTable));
    return false;
  }
  // Remembers where this call's voices begin, so that the loop further down loads clips just for
  // the names added now. With 20 names from an earlier read, it starts at 20.
  const size_t first_voice = audioClip_Lis.size();
  for (const JsonMapper_1_0::JsonData& entry : entries->ArrayValue) {
    const auto code = games::TextOf(&entry, "code");
    const auto word = games::TextOf(&entry, "word");
    const auto right = games::TextOf(&entry, "right");
    const auto wrong = games::TextOf(&entry, "wrong");
    const auto audio = games::TextOf(&entry, "audio name");
    // An entry lacking one text is dropped whole. Adding part of it would shift one list against
    // the others, and a word would then appear with another entry's answers or voice.
    if (!code || !word || !right || !wrong || !audio) {
      platform::Log::Warning(fmt::format("{}: an entry without its five texts is left out", kTable));
      continue;
    }
    currentCode_Lis.push_back(*code);
    currentWord_Lis.push_back(*word);
    right_lis.push_back(*right);
    wroung_lis.push_back(*wrong);
    audioClip_Lis.push_back(*audio);
  }
  for (size_t i = first_voice; i < audioClip_Lis.size(); ++i)
    audioclips_Lis.push_back(CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>(std::string(kVoiceFolder) +
                                                                                          audioClip_Lis[i] + ".mp3"));
  biao_count = static_cast<int>(currentCode_Lis.size());
  if (biao_count < kQuestions) {
    platform::Log::Error(
        fmt::format("{} holds {} usable entries, fewer than the {} of a contest", kTable, biao_count, kQuestions));
    return false;
  }
  return true;
}

void GameController::Register() {
  platform::Log::Info("xxxxxxx");
  platform::Log::Info("xxxxxxx2");
  if (rowMajorNavi) Navigator::Do("AttachCursorNavi", rowMajorNavi.Get(), {});
  // The navigator keeps this function beyond the call, so it holds a handle and not the bare
  // pointer.
  const auto self = HandleAs<GameController>();
  Navigator::Set("dialog_ok", std::function<void()>([self] {
                   if (GameController* c = self.Get()) c->DialogOk();
                 }));
}

// Starts again from the stored position after the dialog is confirmed. The position is loaded
// first, and a fixed step then sets current_index and calls Init, which reads that index.
void GameController::DialogOk() {
  platform::Log::Error("DialogOK-------");
  const auto self = HandleAs<GameController>();
  CacheHelper::LoadData(
      "current_index",
      [self](const std::string& text) {
        GameController* c = self.Get();
        if (!c) return;
        c->tempStr_Index = text;
        platform::Log::Info(text + "SSSSSS");
        c->fixed_work_.push_back(platform::FrameScheduler::OfCurrent().EachFixedStep([self] {
          GameController* c = self.Get();
          // Text that is no decimal number ends the step and leaves the running question
          // untouched.
          if (!c || !games::DecimalOf(c->tempStr_Index)) return true;
          c->current_index = StartPosition(c->tempStr_Index, c->biao_count, true);
          c->people_score = c->computer_score = 0;
          c->Register();
          c->Init();
          return true;
        }));
      },
      [](std::exception_ptr) {});
}

void GameController::PreInit() { StartRoutine(PreInitRoutine()); }

platform::Routine GameController::PreInitRoutine() {
  // Both introductions use the same audio source, so each wait lasts as long as its clip;
  // otherwise the second would cut into the first, and the question's voice into the second.
  PlaySound(shuoming_clip);
  co_await platform::WaitSeconds{games::LengthOf(shuoming_clip)};
  PlaySound(kaishi_clip);
  co_await platform::WaitSeconds{games::LengthOf(kaishi_clip)};
  Init();
}

// ---------------------------------------------------------------- questions

void GameController::Init() {
  // The bar grows by one step per question put, before the end check below. FuncWin and
  // ShowFireworks judge the end of the contest by this bar.
  if (progress_FillImg) progress_FillImg->SetFillAmount(progress_FillImg->fill_amount + kStepFill);
  // Holds the computer's clock until the question has been spoken.
  isInit = false;
  // Not the same variable as daojishi_Time, set further down: this one is the computer's private
  // clock, run by ComputerClock, while the other is the number shown beside the dial.
  daojishi_time = 5;
  peopleIsInputTrue = peopleWin = computerWin = canInit = false;
  Shown(anim_HeBin.Get(), false);
  Shown(yanhua_Obj.Get(), false);
  // Once the contest is over, the flags are reset and the effects hidden, but no further question
  // is put.
  if (IsOver) return;
  if (current_index < 0 || current_index >= biao_count) {
    platform::Log::Error(fmt::format("question position {} is outside the {} entries", current_index, biao_count));
    return;
  }
  // The previous question's dial, pending "0" and watches must go first. A late "0" would
  // otherwise overwrite the fresh countdown, and an old watch could skip the new question.
  myCurrentStream.Dispose();
  zero_timer_.Cancel();
  CancelWatches();
  daojishi_Time = 5;
  temp_timer = 0;
  if (daojishi_Text) daojishi_Text->SetText(WholeNumber(daojishi_Time));

  GameObject* panel = nullptr;
  if (parentTrans) {
    for (GameObject* old : parentTrans->Children()) engine().Destroy(old);
    if (questionPanelObj)
      panel = platform::Instantiate(*questionPanelObj, parentTrans.Get(), platform::Placement::Reset);
  }
  const auto self = HandleAs<GameController>();
  // A handle, because the panel may have been replaced by the next question before the half second
  // is over; the step then does nothing.
  const platform::Handle<GameObject> panel_handle = panel ? panel->SelfHandle() : platform::Handle<GameObject>();
  fixed_work_.push_back(
      platform::FrameScheduler::OfCurrent().After(0.5, platform::TimeKind::Scaled, [self, panel_handle] {
        GameController* c = self.Get();
        GameObject* p = panel_handle.Get();
        if (!c || !p || !c->rowMajorNavi) return;
        // Children 1 and 2 hold the two answers, the same places the texts are written to below,
        // so both spots must change together.
        c->rowMajorNavi->_targets = games::HandlesOf({p->GetChild(1), p->GetChild(2)});
        c->rowMajorNavi->SuperAutoNavi(10);
        c->rowMajorNavi->SetEnabled(true);
        if (!c->rowMajorNavi->_targets.empty()) c->rowMajorNavi->SetPos(c->rowMajorNavi->_targets.front().Get());
      }));

  const std::string& word = currentWord_Lis[current_index];
  const std::string right = Marked(right_lis[current_index]);
  const std::string wrong = Marked(wroung_lis[current_index]);
  if (panel) {
    SetText(games::ChildAt(panel, {0, 0}), word);
    // An even draw decides the side: with 1 the right answer goes to child 2 and the wrong one to
    // child 1, with 0 the other way round.
    const bool right_second = platform::Random::Global().UniformInt(0, 1) == 1;
    SetText(games::ChildAt(panel, {right_second ? size_t(2) : size_t(1), 0}), right);
    SetText(games::ChildAt(panel, {right_second ? size_t(1) : size_t(2), 0}), wrong);
    // The panel's last child is the card, which carries the right answer and the word whichever
    // side was drawn.
    GameObject* card = panel->ChildCount() > 0 ? panel->GetChild(panel->ChildCount() - 1) : nullptr;
    SetText(games::ChildAt(card, {0}), right);
    SetText(games::ChildAt(card, {1}), word);
  }
  result_str = right;
  // PeopleWin saves data_card, so it must hold the current question's word before the child can
  // win it.
  data_card[0] = word;
  const auto voice = audioclips_Lis[current_index];
  PlaySound(voice);
  // The computer's clock starts one second after the voice ends, while the dial starts at once.
  // With a voice of 2 seconds the clock begins 3 seconds after the question appears.
  fixed_work_.push_back(
      platform::FrameScheduler::OfCurrent().After(games::LengthOf(voice) + 1, platform::TimeKind::Scaled, [self] {
        if (GameController* c = self.Get()) c->isInit = true;
      }));
  StartCountdown();
  // Moved on only after the lists have been read, so the next Init finds the following entry.
  ++current_index;
}

void GameController::StartCountdown() {
  const auto self = HandleAs<GameController>();
  // The angle is shared with the repeated step, so it carries over from one step to the next; a
  // new question gets a fresh one at 0.
  auto angle = std::make_shared<float>(0.0f);
  const platform::ScheduledWork work = platform::FrameScheduler::OfCurrent().EachFixedStep([self, angle] {
    GameController* c = self.Get();
    if (!c) return true;
    c->CountdownStep(*angle);
    return false;
  });
  // Wrapping the work lets Init and OnDestroy stop the dial through Dispose.
  myCurrentStream = platform::Disposable::Create([work] { work.Cancel(); });
}

void GameController::CountdownStep(float& angle) {
  // After a full turn nothing moves any more, though the work stays scheduled until it is
  // disposed.
  if (angle < -360.0f) return;
  // 360 / 7.2 is 50, so a full turn takes 50 steps for each unit of seconds: with seconds at 5 the
  // hand moves 1.44 degrees a step and needs 250 steps.
  angle += -7.2f / static_cast<float>(seconds);
  temp_timer += kDialStep / static_cast<float>(seconds);
  if (temp_timer >= 1) {
    // Takes off the whole amount gathered, overshoot included, so no time is lost: 5 less 1.01 is
    // 3.99, shown as "4".
    daojishi_Time -= temp_timer;
    temp_timer = 0;
    if (daojishi_Text) daojishi_Text->SetText(WholeNumber(daojishi_Time));
  }
  if (pointer) pointer->SetLocalEulerAngles({0, 0, angle});
  // The watches wait for the text "0", which is written one second after "1" appears. The test on
  // zero_timer_ keeps the following steps, which still see "1", from scheduling it again.
  if (CountdownText() == "1" && zero_timer_.IsCancelled()) {
    const auto self = HandleAs<GameController>();
    zero_timer_ = platform::FrameScheduler::OfCurrent().After(1.0, platform::TimeKind::Scaled, [self] {
      GameController* c = self.Get();
      if (c && c->daojishi_Text) c->daojishi_Text->SetText("0");
    });
  }
}

// ---------------------------------------------------------------- the computer

void GameController::Update() {
  ComputerClock();
  const platform::Input& input = engine().GetInput();
  // The leaving_ test keeps a further key press from loading the selection scene twice.
  if (!leaving_ && (input.GetKeyDown(platform::KeyCode::Escape) || input.GetKeyDown(platform::KeyCode::Backspace))) {
    // ShowFireworks sets IsOver along with its own ClassOut(1), so while that flag is set no
    // second exit is reported.
    if (!IsOver) TraceHelper::ClassOut(3);
    LeaveForSelection();
  }
}

// Lets the computer answer sooner, and for more points, as the rounds go on. From 5 seconds,
// rounds 1 and 2 answer after 4 seconds with key "1", rounds 3 to 5 after 3 with "2", rounds 6 to
// 9 after 2 with "3", and round 10 just after half a second with "4". Any other round number gives
// no answer.
void GameController::ComputerClock() {
  if (!isInit) return;
  daojishi_time -= static_cast<float>(engine().Time().delta);
  std::optional<std::string> key;
  if (daojishi_time < 4.5f && huihe == 10) key = "4";
  else if (daojishi_time <= 3 && huihe >= 6 && huihe <= 9) key = "3";
  else if (daojishi_time <= 2 && huihe >= 3 && huihe <= 5) key = "2";
  else if (daojishi_time <= 1 && daojishi_time != 0 && (huihe == 1 || huihe == 2)) key = "1";
  if (!key) return;
  // Stops the clock before scoring, so the computer answers once per question.
  isInit = false;
  ComputerWin(*key);
}

void GameController::ComputerWin(const std::string& num) {
  platform::Log::Error("ComputerWin");
  // With peopleWin set, the round, the computer's card and its flag stay as they are; the points
  // further down are added in either case.
  if (!peopleWin) {
    ++huihe;
    computerWin = true;
    ++computerCard_Num;
    if (computer_te) computer_te->SetText(std::to_string(computerCard_Num));
    StartRoutine(CardAnim(computer_te, computer_cardAnim));
    ShowScore(computerHeadPortrait_Trans.Get(), 0, 1);
    StartRoutine(PlayJiaFen());
  }
  // Uses the card counts after this round. A lead of 2 is remarked on once per controller, a lead
  // of 5 or 8 whenever it comes up.
  const int lead = computerCard_Num - peopleCard_Num;
  if (lead == 2 && isFirst) {
    games::PlayEffect(Source(0), jiayou_clip);
    isFirst = false;
  } else if (lead == 5 || lead == 8) {
    games::PlayEffect(Source(0), duifang_clip);
  }
  const int score = GetScore(num);
  if (computer_FillImg) computer_FillImg->SetFillAmount(computer_FillImg->fill_amount + FillOf(num));
  computer_score += score;
  ShowJiaFen("computer", score);
  ArmComputerWatches();
}

// Scores a round for the child: card, round number, saved word, points and bar. The countdown text
// is read here, so the score depends on when this is called.
void GameController::PeopleWin() {
  ++peopleCard_Num;
  if (people_te) people_te->SetText(std::to_string(peopleCard_Num));
  StartRoutine(CardAnim(people_te, peolpe_cardAnim));
  if (peopleCard_Num == 1) games::PlayEffect(Source(0), getfirstcard_clip);
  ++huihe;
  ShowScore(peopleHeadPortrait_Trans.Get(), 0, 1);
  StartRoutine(PlayJiaFen());
  // Adds the current word to the stored list "cards"; a failure to save is logged and does not
  // hold up the game.
  CacheHelper::SaveDataByListAdd(
      "cards", data_card, [] {}, [](std::exception_ptr error) { LogError(error); });
  const std::optional<int> digit = games::DecimalOf(CountdownText());
  // The child's key is the number still shown plus 2: "3" gives "5" and 10 points, "1" gives "3"
  // and 5 points. Even at "0", or with unreadable text, the key is "2", worth 5 points.
  const std::string key = std::to_string(digit.value_or(0) + 2);
  const int score = GetScore(key);
  if (people_FillImg) people_FillImg->SetFillAmount(people_FillImg->fill_amount + FillOf(key));
  people_score += score;
  ShowJiaFen("people", score);
  ArmPeopleWatch();
}

// Maps a time key to points. The computer passes "1" to "4" and the child's keys begin at "2"; an
// unknown key is worth nothing.
int GameController::GetScore(const std::string& num) {
  if (num == "7" || num == "6" || num == "5" || num == "4") return 10;
  if (num == "3" || num == "2") return 5;
  if (num == "1" || num == "0") return 3;
  return 0;
}

// One hundredth of the points, so a full bar stands for 100 and moves in step with the score. A
// new value in GetScore needs its case here, or the bar stands still.
float GameController::FillOf(const std::string& num) {
  switch (GetScore(num)) {
    case 10: return 0.1f;
    case 5: return 0.05f;
    case 3: return 0.03f;
    default: return 0;
  }
}

void GameController::ShowJiaFen(const std::string& who, int score) {
  platform::Image* picture = who == "people"     ? upPeople_Score.Get()
                             : who == "computer" ? upComputer_Score.Get()
                                                 : nullptr;
  if (picture) {
    picture->gameObject().SetActive(true);
    // The sprites are ordered by points: 3, 5, 10. Another score, or a list that is too short,
    // leaves the picture's present sprite.
    const int index = score == 3 ? 0 : score == 5 ? 1 : score == 10 ? 2 : -1;
    if (index >= 0 && index < static_cast<int>(score_spr.size())) picture->sprite = score_spr[index];
    picture->SetNativeSize();
  }
  const auto self = HandleAs<GameController>();
  // Hides both sides' pictures after a second, whichever was shown.
  fixed_work_.push_back(platform::FrameScheduler::OfCurrent().After(1.0, platform::TimeKind::Scaled, [self] {
    GameController* c = self.Get();
    if (!c) return;
    for (platform::Image* up : {c->upPeople_Score.Get(), c->upComputer_Score.Get()})
      if (up) up->gameObject().SetActive(false);
  }));
}

void GameController::ShowScore(GameObject* trans, float delayTimer, float showTime) {
  if (!trans || trans->ChildCount() == 0) return;
  StartRoutine(ShowScoreRoutine(trans->GetChild(0)->SelfHandle(), delayTimer, showTime));
}

platform::Routine GameController::ShowScoreRoutine(platform::Handle<GameObject> flash, float delayTimer,
                                                   float showTime) {
  co_await platform::WaitSeconds{delayTimer};
  // The flash is tested after each wait, since it may have been destroyed in the meantime.
  if (flash) flash->SetActive(true);
  co_await platform::WaitSeconds{showTime};
  if (flash) flash->SetActive(false);
}

platform::Routine GameController::PlayJiaFen() {
  platform::AudioSource* jingle = Source(1);
  games::PlayVoice(jingle, jiafen_clip);
  co_await platform::WaitSeconds{0.5};
  // The jingle is cut off after half a second. The source is looked up again because it may have
  // gone during the wait.
  if (platform::AudioSource* source = Source(1)) source->Stop();
}

platform::Routine GameController::CardAnim(platform::Handle<platform::Text> counter,
                                           platform::Handle<platform::Animator> animator) {
  // The counter is hidden for one second in all while the card turns; "zhuan" is on for the first
  // half of it.
  if (counter) counter->gameObject().SetActive(false);
  if (animator) animator->SetBool("zhuan", true);
  co_await platform::WaitSeconds{0.5};
  if (animator) animator->SetBool("zhuan", false);
  co_await platform::WaitSeconds{0.5};
  if (counter) counter->gameObject().SetActive(true);
}

// ---------------------------------------------------------------- moving on

void GameController::Watch(std::function<bool()> condition, bool fireworks) {
  const auto self = HandleAs<GameController>();
  watches_.push_back(platform::FrameScheduler::OfCurrent().EachFixedStep([self, condition, fireworks] {
    GameController* c = self.Get();
    // Must be tested before condition(), because the conditions passed in capture the bare
    // controller pointer.
    if (!c) return true;
    if (c->CountdownText() != "0" || !condition()) return false;
    if (fireworks) c->ShowFireworks();
    // huihe was already raised when the round was scored, so past kQuestions no further question
    // is put.
    if (c->huihe <= kQuestions) c->Init();
    c->canInit = false;
    return true;
  }));
}

void GameController::ArmPeopleWatch() {
  Watch([this] { return peopleWin && canInit; }, false);
}

void GameController::ArmComputerWatches() {
  // The two conditions differ on peopleIsInputTrue, so at most one holds in a given step. If the
  // child has also answered correctly, the move waits for canInit as well.
  Watch([this] { return computerWin && !peopleIsInputTrue; }, true);
  Watch([this] { return computerWin && peopleIsInputTrue && canInit; }, true);
}

void GameController::CancelWatches() {
  for (const platform::ScheduledWork& watch : watches_) watch.Cancel();
  watches_.clear();
}

// ---------------------------------------------------------------- the end

void GameController::FocusResultButtons(bool enable) {
  // Points the cursor at the result panel's three buttons, found by their child names. With enable
  // false the navigator's on or off state is left alone: ShowFireworks prepares the targets that
  // way, and the end sequence switches it on.
  if (!rowMajorNavi || !OverPanel_Obj) return;
  rowMajorNavi->_targets =
      games::HandlesOf({OverPanel_Obj->FindChild("back_btn"), OverPanel_Obj->FindChild("restart_btn"),
                        OverPanel_Obj->FindChild("next_btn")});
  rowMajorNavi->SuperAutoNavi(10);
  if (enable) rowMajorNavi->SetEnabled(true);
  if (!rowMajorNavi->_targets.empty()) rowMajorNavi->SetPos(rowMajorNavi->_targets.front().Get());
}

// The callback runs only if the controller still exists when the text arrives; a failed load drops
// it silently.
void GameController::ReadStoredPosition(std::function<void(const std::string&)> then) {
  const auto self = HandleAs<GameController>();
  CacheHelper::LoadData(
      "current_index",
      [self, then](const std::string& text) {
        if (self) then(text);
      },
      [](std::exception_ptr) {});
}

void GameController::ShowFireworks() {
  Shown(yanhua_Obj.Get(), true);
  // Repeated float additions need not land exactly on 1, so 0.95 counts as full. Below that, only
  // the fireworks are shown.
  if (!progress_FillImg || progress_FillImg->fill_amount < 0.95f) return;
  IsOver = true;
  platform::Log::Info("单元10道题结束------");
  TraceHelper::ClassOut(1);
  // Cards decide, not points; OverPanel swaps the points if they contradict this.
  PeopleIsWin = peopleCard_Num >= computerCard_Num;
  const auto self = HandleAs<GameController>();
  fixed_work_.push_back(platform::FrameScheduler::OfCurrent().After(4.0, platform::TimeKind::Scaled, [self] {
    if (GameController* c = self.Get()) c->FocusResultButtons(false);
  }));
  ReadStoredPosition([self](const std::string& text) {
    if (GameController* c = self.Get()) c->tempStr_Index = text;
  });
}

void GameController::FuncWin() {
  const auto self = HandleAs<GameController>();
  fixed_work_.push_back(platform::FrameScheduler::OfCurrent().EachFixedStep([self] {
    GameController* c = self.Get();
    if (!c) return true;
    if (!c->progress_FillImg || c->progress_FillImg->fill_amount < 0.95f) return false;
    // The bar is filled by Init, so the sequence's delays count from the moment the last question
    // is put, not from its answer.
    c->StartEndSequence();
    return true;
  }));
}

// Moves the stored position on by 5 for the next contest: 10 becomes 15, from which StartPosition
// begins at 10. Text that is no position counts as 0 and is stored as 5.
void GameController::AdvanceStoredPosition() {
  const auto self = HandleAs<GameController>();
  ReadStoredPosition([self](const std::string& text) {
    const std::optional<int> v = games::quiz::ParseBoundedInt(text, 0, kMaxStoredPosition);
    if (!v && !text.empty())
      platform::Log::Warning(fmt::format("stored question position \"{}\" is no position: counted as 0",
                                         text.substr(0, games::quiz::kMaxEntryText)));
    CacheHelper::SaveData(
        "current_index", std::to_string(v.value_or(0) + 5), [] {}, [](std::exception_ptr) {});
    if (!self) return;
    self->ReadStoredPosition([self](const std::string& again) {
      if (!self) return;
      self->tempStr_Index = again;
      platform::Log::Info("tempStr_Index  " + again);
    });
  });
}

// Schedules three stages, all counted from this call: the outcome at 2 seconds, the announcement
// at 6 and the result panel at 9. The outcome has to come first, because OverPanel reads
// PeopleIsWin as soon as it is shown.
void GameController::StartEndSequence() {
  const auto self = HandleAs<GameController>();
  auto& scheduler = platform::FrameScheduler::OfCurrent();
  fixed_work_.push_back(scheduler.After(2.0, platform::TimeKind::Scaled, [self] {
    GameController* c = self.Get();
    if (!c) return;
    c->IsOver = false;
    platform::Log::Info("单元10道题结束------");
    c->PeopleIsWin = c->peopleCard_Num >= c->computerCard_Num;
    c->AdvanceStoredPosition();
  }));
  fixed_work_.push_back(scheduler.After(6.0, platform::TimeKind::Scaled, [self] {
    GameController* c = self.Get();
    if (!c) return;
    // The cursor stays off during the announcement and returns with the result buttons.
    if (c->rowMajorNavi) c->rowMajorNavi->SetEnabled(false);
    c->Shown(c->PreOverPanel_Obj.Get(), true);
    for (platform::Text* counter : {c->people_te.Get(), c->computer_te.Get()})
      if (counter) counter->gameObject().SetActive(false);
    for (platform::Animator* animator : {c->peolpe_cardAnim.Get(), c->computer_cardAnim.Get()})
      if (animator) animator->gameObject().SetActive(false);
    // A tie is the child's win, as the result panel shows it.
    const bool won = c->computerCard_Num <= c->peopleCard_Num;
    for (GameObject* shown : {c->winImg_Obj.Get(), c->win_guangObj.Get(), c->win_effect.Get()}) c->Shown(shown, won);
    for (GameObject* shown : {c->defeatImg_Obj.Get(), c->defeat_effect.Get()}) c->Shown(shown, !won);
    platform::Log::Error("2222播放音频------------------");
  }));
  fixed_work_.push_back(scheduler.After(9.0, platform::TimeKind::Scaled, [self] {
    GameController* c = self.Get();
    if (!c) return;
    // Silences whatever is still playing before the result panel appears.
    for (const auto& source : c->audioSources)
      if (source) source->Stop();
    c->Shown(c->PreOverPanel_Obj.Get(), false);
    c->Shown(c->OverPanel_Obj.Get(), true);
    c->Shown(c->OverPanel_Bg.Get(), true);
    c->FocusResultButtons(true);
  }));
}

void GameController::LeaveForSelection() {
  // Set before the load, so Update does not start leaving again.
  leaving_ = true;
  engine().LoadSceneImmediate(kRootScene);
  StaticData::isShowCardPanel = true;
}

// ---------------------------------------------------------------- helpers

void GameController::PlaySound(std::shared_ptr<platform::AudioClip> cur_clip) {
  games::PlayVoice(Source(0), std::move(cur_clip));
}

// Runs the function once after the given seconds, as a routine of this component.
void GameController::DelayTime(float timer, std::function<void()> func) { StartRoutine(Later(timer, std::move(func))); }

void GameController::TweenPosition(GameObject& trans, platform::Vec3 target, float duration) {
  platform::DOMove(trans, target, duration).SetEase(platform::Ease::Linear);
}

void GameController::AgainGame() {
  for (platform::Image* bar : {people_FillImg.Get(), computer_FillImg.Get()})
    if (bar) bar->SetFillAmount(0);
  // Must be cleared before Init, which otherwise returns without putting a question. The contest
  // goes on from the present current_index.
  IsOver = false;
  ReadData();
  Init();
}

}  // namespace PY_Shequ
