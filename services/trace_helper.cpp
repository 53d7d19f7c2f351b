/*
 * Records usage events, keeps them in a journal on disk and uploads them in batches. The named
 * entry points build parameters and call Trace, which fills a record, queues it through AddTrace
 * and passes the event on to CommunicationAppToAndroid. AddTrace extends batch and journal under
 * the mutex, then starts an upload outside it if none is running and the send interval has passed.
 * Accepted records leave both batch and journal; after a failure they stay for a later attempt.
 * The class, play-together and back-stack state is used without the lock and belongs to the main
 * thread.
 */
#include "services/trace_helper.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <variant>

#include <fmt/format.h>

#include "foundation/config/app_config.h"
#include "foundation/json_mapper/json_mapper.h"
#include "platform/core/clock.h"
#include "platform/core/describe.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/host/device_info.h"
#include "services/backend_settings.h"
#include "services/cache_helper.h"
#include "services/communication_app_to_android.h"
#include "services/network_helper.h"
#include "services/value_text.h"

using JsonMapper_1_0::JsonData;
using JsonMapper_1_0::JsonMapper;
namespace fs = std::filesystem;

namespace {

using BackEntry = std::variant<TraceHelper::BackData, std::string, TraceHelper::Record>;

// The pending batch and everything the lock guards, plus the main-thread-only parts.
struct State {
  // ---- guarded by mutex
  std::mutex mutex;
  // Signalled after sending has been cleared; Flush waits on it.
  std::condition_variable upload_ended;
  // Set once CreateBatchLocked has run; until then tb holds neither the device fields nor the
  // records saved by an earlier run.
  bool batch_created = false;
  TraceHelper::TraceBundle tb;
  uint64_t first_id = 0;  // the id of tb.traces.front(); ids are consecutive
  // True from the moment AddTrace decides to upload until the finish callback of Upload runs, so
  // at most one upload per State is under way.
  bool sending = false;
  double last_send_time = 0;
  fs::path journal;
  std::ofstream journal_out;  // open for appending between rewrites

  // ---- main thread
  std::vector<BackEntry> back_stack;
  std::optional<std::string> last_login_from;
  // Set between ClassIn and ClassOut. The play-together calls are accepted only while it has a
  // value.
  std::optional<std::string> current_class;
  double current_class_starttime = 0;
  bool in_together = false;
  double together_starttime = 0;
  // Supplies two zero-based indexes, from which ClassIn builds an id when it gets no name.
  std::function<std::vector<int>()> location;
};

// Held by shared_ptr so that an upload still running can keep its State alive after ResetForTests
// has emptied the slot.
std::shared_ptr<State>& StateSlot() {
  static std::shared_ptr<State> state;
  return state;
}

State& S() {
  auto& slot = StateSlot();
  if (!slot) slot = std::make_shared<State>();
  return *slot;
}

const platform::host::DeviceInfo& Device() {
  static const platform::host::DeviceInfo info = platform::host::ReadDeviceInfo();
  return info;
}

std::string UtcNow() {
  // The division drops the milliseconds: 1999 ms counts as second 1.
  const std::time_t seconds = static_cast<std::time_t>(platform::WallClock::UtcNowMilliseconds() / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

void Warn(const std::string& what) { platform::Log::Warning("    Trace Warning: " + what); }

// ---- journal (under the lock)

// Each record is flushed to the file as it is added, so a crash loses none that was traced.
void AppendToJournal(State& s, const TraceHelper::Record& record) {
  if (!s.journal_out.is_open()) s.journal_out.open(s.journal, std::ios::binary | std::ios::app);
  s.journal_out << JsonMapper::ToJson(record) << '\n';
  s.journal_out.flush();
  if (!s.journal_out) {
    platform::Log::Warning("    Trace Error: cannot write " + s.journal.string());
    // Closing makes the next append open the file afresh. The record is still in the batch, so it
    // can be uploaded, and a later rewrite will include it.
    s.journal_out.close();
  }
}

// Replaces the journal with the records now in the batch. The open stream must be closed first, or
// later appends would go to the replaced file; AppendToJournal opens it again when needed. Writing
// to a side file and renaming it leaves the old journal in place if the writing fails.
void RewriteJournal(State& s) {
  s.journal_out.close();
  const fs::path side = s.journal.string() + ".new";
  {
    std::ofstream out(side, std::ios::binary | std::ios::trunc);
    for (const auto& record : s.tb.traces) out << JsonMapper::ToJson(record) << '\n';
    if (!out) {
      platform::Log::Warning("    Trace Error: cannot write " + side.string());
      return;
    }
  }
  std::error_code error;
  fs::rename(side, s.journal, error);
}

void LoadJournal(State& s) {
  std::ifstream in(s.journal, std::ios::binary);
  std::string line;
  size_t unreadable = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    try {
      // Loaded records take the ids from first_id on, in file order. Ids are counted anew in each
      // State and are not stored in the journal.
      s.tb.traces.push_back(JsonMapper::ToObject<TraceHelper::Record>(line));
    } catch (const std::exception&) {
      // Only the count is kept. The line itself stays in the file until the next rewrite.
      ++unreadable;  // a line cut short by a crash
    }
  }
  if (unreadable > 0)
    platform::Log::Warning(fmt::format("    Trace Warning: skipped {} unreadable pending records", unreadable));
}

// Over the cap, drops down to nine tenths of it at once, so the journal is rewritten rarely, not at every trace.
void CapPending(State& s) {
  if (s.tb.traces.size() <= TraceHelper::kMaxPendingRecords) return;
  // With a cap of 1000, the 1001st record drops 1001 - 900 = 101 and leaves 900, so another 101
  // can be added before the next rewrite.
  const size_t drop = s.tb.traces.size() - TraceHelper::kMaxPendingRecords * 9 / 10;
  s.tb.traces.erase(s.tb.traces.begin(), s.tb.traces.begin() + static_cast<std::ptrdiff_t>(drop));
  // Moves with the erased front so ids stay attached to their records. An upload in progress
  // relies on this to work out which of the records it sent are still here.
  s.first_id += drop;
  platform::Log::Warning(fmt::format("    Trace Warning: dropped the {} oldest pending records", drop));
  RewriteJournal(s);
}

// Runs once per State, with the mutex held by the caller. It must come before the first push: the
// saved records are older and belong in front, and a record already appended to the journal would
// be loaded a second time.
void CreateBatchLocked(State& s) {
  if (s.batch_created) return;
  s.batch_created = true;
  s.tb.device_id = TraceHelper::GetDeviceID();
  s.tb.device_info = TraceHelper::GetDeviceInfo();
  s.tb.app_info = TraceHelper::GetAppInfo();
  s.journal = platform::Paths::DataFolder() / "trace_pending.jsonl";
  platform::Paths::EnsureFolder(s.journal.parent_path());
  LoadJournal(s);
}

// Call without holding the mutex, because the finish callback locks it. The body holds the records
// with ids below sent_end, and the captured State outlives the exchange.
void Upload(std::shared_ptr<State> state, std::string body, uint64_t sent_end) {
  auto request =
      NetworkHelper::CreateSimpleRequest(BackendSettings::Origin() + "/tracer/v1/upload2_h", "POST", std::nullopt);
  auto finish = [state](std::optional<std::string> failure, std::optional<uint64_t> accepted_end) {
    {
      std::lock_guard lock(state->mutex);
      if (accepted_end) {
        // The server has the device description now, so later batches of this State go out with
        // the field empty.
        state->tb.device_info.clear();
        // Records may have been added or capped since the body was built. With first_id 0 and
        // sent_end 5, two new traces make 7 records; 5 are removed, 2 stay and first_id becomes 5.
        // If the cap has already moved first_id to 6, nothing sent is left and 0 are removed,
        // where a plain subtraction would wrap around.
        const uint64_t remove = std::min<uint64_t>(
            *accepted_end > state->first_id ? *accepted_end - state->first_id : 0, state->tb.traces.size());
        state->tb.traces.erase(state->tb.traces.begin(),
                               state->tb.traces.begin() + static_cast<std::ptrdiff_t>(remove));
        state->first_id += remove;
        RewriteJournal(*state);
      }
      // Cleared on failure too; otherwise no further upload could start and Flush would wait out
      // its full time.
      state->sending = false;
    }
    state->upload_ended.notify_all();
    if (failure) platform::Log::Warning("    Trace Error: " + *failure);
  };
  // Subscribed from a worker, so the exchange never waits for the main loop (Flush blocks it).
  NetworkHelper::Exchange(request, std::move(body))
      .SubscribeOnThreadPool()
      .Subscribe(
          [finish, sent_end](const NetworkHelper::ResponseData& reply) {
            // Only status 200 counts as accepted. For any other the reply is logged and the
            // records stay pending.
            if (reply.status_code == 200) {
              finish(std::nullopt, sent_end);
              return;
            }
            CacheHelper::LogResponseData("UploadTraceBundle", reply);
            finish(std::string("UploadTraceBundle"), std::nullopt);
          },
          [finish](std::exception_ptr error) { finish(ErrorText(error), std::nullopt); });
}

// A missing parameter, a value of another type and one outside the 32-bit range all throw. Trace
// catches that for the calls made beneath it.
int32_t RequireInt32(const JsonData* value, const char* name) {
  if (!value || !value->IsInteger() || value->IntegerValue < INT32_MIN || value->IntegerValue > INT32_MAX)
    throw std::invalid_argument(fmt::format("trace parameter \"{}\" is not a 32-bit integer", name));
  return static_cast<int32_t>(value->IntegerValue);
}

TraceHelper::Params ClassParams(const std::optional<std::string>& classid) {
  TraceHelper::Params p;
  p.Add("classid", classid ? TraceHelper::Text(*classid) : TraceHelper::None());
  return p;
}

}  // namespace

JsonData TraceHelper::Text(std::string value) {
  JsonData d;
  d.type = JsonData::Type::String;
  d.StringValue = std::move(value);
  return d;
}
JsonData TraceHelper::Integer(int32_t value) {
  JsonData d;
  d.type = JsonData::Type::Integer;
  d.IntegerValue = value;
  return d;
}
JsonData TraceHelper::Number(double value) {
  JsonData d;
  d.type = JsonData::Type::Floating;
  d.FloatingValue = value;
  return d;
}

std::string TraceHelper::GetAppInfo() {
  static const std::string info =
      fmt::format("{};{};{};{}", AppConfig::Tag, AppConfig::Version, *platform::EnumToName(AppConfig::targetPlatform),
                  *platform::EnumToName(AppConfig::target_duan));
  return info;
}

std::string TraceHelper::GetDeviceInfo() {
  static const std::string info = [] {
    const auto& d = Device();
    return fmt::format("DM:{}\nDN:{}\nCPU:{}\nMem:{}\nGDN:{}\nGMem:{}\nOS:{}", d.model, d.name, d.processor,
                       d.memory_mb, d.graphics_device, d.graphics_memory_mb, d.operating_system);
  }();
  return info;
}

std::string TraceHelper::GetDeviceID() { return Device().unique_id; }

// Whatever is thrown while tracing is logged here and goes no further, so a failed trace does not
// disturb the caller.
void TraceHelper::Trace(const std::string& tags, const std::optional<Params>& param) {
  try {
    const std::string text = param ? JsonMapper::ToJson(*param) : "null";
    platform::Log::Info(fmt::format("    Trace: '{}', '{}'", tags, text));
    Record record;
    record.create_time = UtcNow();
    record.trace_type = 0;
    record.tags = tags;
    const JsonData* account = param ? param->Find("account_id") : nullptr;
    // The login event names its own account, which is preferred to the one CacheHelper reports.
    // With neither, the user fields keep the defaults of Record.
    if (tags == "page_login" && account) {
      record.user_type = 0;
      record.user_id = RequireInt32(account, "account_id");
    } else if (auto info = CacheHelper::CurrentAccountInfo()) {
      record.user_type = 0;
      record.user_id = info->account_id;
    }
    if (param) record.msg = text;
    // Queued before the event is passed on, so a failure in CallUMeng cannot lose the record.
    AddTrace(record);
    CallUMeng(record, param);
  } catch (...) {
    platform::Log::Exception(std::current_exception());
  }
}

// Without a record it only checks whether pending ones can be sent. There is no timer: after a
// failed upload, the next attempt waits for a later call.
void TraceHelper::AddTrace(const std::optional<Record>& record) {
  S();
  // A copy of the pointer, to be handed to Upload, which needs the State after this call has
  // returned.
  std::shared_ptr<State> state = StateSlot();
  std::string body;
  uint64_t sent_end = 0;
  {
    std::lock_guard lock(state->mutex);
    CreateBatchLocked(*state);
    if (record) {
      state->tb.traces.push_back(*record);
      AppendToJournal(*state, *record);
      CapPending(*state);
    }
    const double now = platform::AudioClock::Now();
    // The interval runs from the start of the last upload, not from its end.
    if (state->sending || state->tb.traces.empty() || !(state->last_send_time + kSendInterval < now)) return;
    body = JsonMapper::ToJson(state->tb);
    // One past the id of the last record in the body. Taken under the same lock as the body, so
    // the two agree.
    sent_end = state->first_id + state->tb.traces.size();
    state->sending = true;
    state->last_send_time = now;
  }
  Upload(state, std::move(body), sent_end);
}

void TraceHelper::Flush() {
  auto& state = S();
  {
    std::lock_guard lock(state.mutex);
    // The time since the last upload no longer holds back the send below.
    state.last_send_time = 0;
  }
  // If an upload is already running, this starts no second one and the wait below is for the
  // running one.
  AddTrace(std::nullopt);
  std::unique_lock lock(state.mutex);
  // The wait releases the mutex, which the finish callback needs in order to clear sending. It
  // returns at once if nothing is being sent and gives up after kFlushWaitSeconds.
  state.upload_ended.wait_for(lock, std::chrono::duration<double>(kFlushWaitSeconds), [&] { return !state.sending; });
}

void TraceHelper::CallUMeng(const Record& record, const std::optional<Params>& param) {
  CommunicationAppToAndroid::EventMap map;
  map.Add("timestamp", record.create_time);
  // A negative user_type means no account was found, so the device id stands in for the user.
  map.Add("userid", record.user_type < 0 ? GetDeviceID() : std::to_string(record.user_id));
  // Parameters are assigned by key, so one called "timestamp" or "userid" replaces the value set
  // above.
  if (param)
    for (const auto& [key, value] : *param) map[key] = ScalarText(value);
  const std::string& tag = record.tags;
  if (tag == "click_activate") {
    map["versionid"] = GetAppInfo();
    map["equipmentid"] = GetDeviceID();
    map["channelid"] = std::string(*platform::EnumToName(AppConfig::targetPlatform));
  } else if (tag == "page_login" && param && param->Contains("account_id")) {
    // Reached by Login but not by ClickLogin, which traces the same tag without an account_id. The
    // lookup cannot fail, as "userid" was added above.
    CommunicationAppToAndroid::Login("Weixin", *map.Find("userid"));
  } else if (tag == "exit") {
    CommunicationAppToAndroid::Logout();
  } else if (tag == "class_enter") {
    const std::string* classid = map.Find("classid");
    CommunicationAppToAndroid::StartLevel(classid ? *classid : "");
  } else if (tag == "class_out") {
    const std::string* classid = map.Find("classid");
    // A missing or non-integer type throws, and the event at the end of this method is then not
    // sent.
    const int32_t type = RequireInt32(param ? param->Find("type") : nullptr, "type");
    if (type == 1) CommunicationAppToAndroid::FinishLevel(classid ? *classid : "");
    else CommunicationAppToAndroid::FailLevel(classid ? *classid : "");
  }
  CommunicationAppToAndroid::OnEventOneParameterAndJson(tag, map);
}

// ---- named entry points

void TraceHelper::ClickLogin(const std::string& from) {
  // Remembered so that Login can report the same origin once the login has gone through.
  S().last_login_from = from;
  Trace("page_login", Params{{"from", Text(from)}});
}

void TraceHelper::Login() {
  const auto& from = S().last_login_from;
  Trace("page_login", Params{{"from", from ? Text(*from) : None()},
                             {"login_info", Text("yes")},
                             {"account_id", Integer(CacheHelper::GetCredential().account_id)}});
}

void TraceHelper::Logout() { Trace("exit", Params{{"exit_info", Text("yes")}}); }

void TraceHelper::ClickUnit(int unit, int type) {
  // Pads to two digits: unit 3 gives "class_03".
  Trace("click_class", Params{{"classid", Text(fmt::format("class_{:02d}", unit))}, {"type", Integer(type)}});
}

void TraceHelper::ClassIn(const std::optional<std::string>& class_name) {
  State& s = S();
  // A class left open is closed without a class_out event or a duration; only the warning tells of
  // it.
  if (s.current_class) {
    Warn("ClassIn prev class not out");
    s.current_class.reset();
    s.in_together = false;
  }
  std::string id;
  if (class_name) {
    id = *class_name;
  } else {
    const std::vector<int> location = s.location ? s.location() : std::vector<int>{};
    if (location.size() != 2) {
      Warn("ClassIn not in class");
      return;
    }
    // The indexes count from zero and the id from one: {0, 4} gives "class_01_05".
    id = fmt::format("class_{:02d}_{:02d}", location[0] + 1, location[1] + 1);
  }
  s.current_class = id;
  s.current_class_starttime = platform::AudioClock::Now();
  Trace("class_enter", ClassParams(id));
}

void TraceHelper::ClassOut(int type) {
  State& s = S();
  if (!s.current_class) {
    Warn("ClassOut no current class");
    return;
  }
  // Has to come before current_class is reset, since ExitPlayTogether refuses to run without one.
  // It also puts exit_play_together ahead of class_out.
  if (s.in_together) ExitPlayTogether();
  const std::string id = *s.current_class;
  const double time = platform::AudioClock::Now() - s.current_class_starttime;
  s.current_class.reset();
  Trace("class_out", Params{{"classid", Text(id)}, {"type", Integer(type)}, {"time", Number(time)}});
}

void TraceHelper::TraceCECRA(int index) {
  // A copy, because ClassOut below clears current_class and the page_cecra event still needs the
  // id.
  const std::optional<std::string> id = S().current_class;
  int type = 1;
  // Index 0 gives type 1 and leaves the class open. A positive index gives 2 and a negative one 3,
  // and both end the class first.
  if (index != 0) {
    type = index > 0 ? 2 : 3;
    ClassOut(type);
  }
  Params p = ClassParams(id);
  p.Add("type", Integer(type));
  Trace("page_cecra", p);
}

void TraceHelper::ClickPlayTogether() { Trace("click_play_together", ClassParams(S().current_class)); }

void TraceHelper::EnterPlayTogether() {
  State& s = S();
  if (!s.current_class || s.in_together) {
    Warn("EnterPlayTogether in wrong state");
    return;
  }
  s.in_together = true;
  s.together_starttime = platform::AudioClock::Now();
  Trace("play_together", ClassParams(s.current_class));
}

void TraceHelper::ExitPlayTogether() {
  State& s = S();
  if (!s.current_class || !s.in_together) {
    Warn("ExitPlayTogether in wrong state");
    return;
  }
  s.in_together = false;
  Params p = ClassParams(s.current_class);
  p.Add("time", Number(platform::AudioClock::Now() - s.together_starttime));
  Trace("exit_play_together", p);
}

// Stores the event without tracing it. TraceNaviBack later traces the newest entry, and its time
// is taken then, not now.
void TraceHelper::TraceWhenBack(const std::string& tags, const Params& param) {
  S().back_stack.emplace_back(BackData{tags, param});
}
void TraceHelper::TraceWhenBack(const std::string& tags) { S().back_stack.emplace_back(tags); }

void TraceHelper::CancelTraceWhenBack() {
  auto& stack = S().back_stack;
  if (stack.empty()) {
    Warn("CancelTraceWhenBack empty stack");
    return;
  }
  stack.pop_back();
}

void TraceHelper::TraceNaviBack() {
  auto& stack = S().back_stack;
  if (stack.empty()) return;
  // Taken off the stack before it is traced, so each entry is used once.
  BackEntry entry = std::move(stack.back());
  stack.pop_back();
  // Tags and parameters go through Trace and get a fresh time and user. A ready-made Record goes
  // straight to AddTrace, keeps its own fields and is not passed to CallUMeng.
  if (auto* back = std::get_if<BackData>(&entry)) Trace(back->tags, back->param);
  else if (auto* tag = std::get_if<std::string>(&entry)) Trace(*tag);
  else AddTrace(std::get<Record>(entry));
}

void TraceHelper::SetLocationProvider(std::function<std::vector<int>()> provider) {
  S().location = std::move(provider);
}

std::vector<TraceHelper::Record> TraceHelper::PendingRecords() {
  auto& state = S();
  std::lock_guard lock(state.mutex);
  // Loads the journal if no trace has done so yet, so records saved by an earlier run are
  // included.
  CreateBatchLocked(state);
  return state.tb.traces;
}

bool TraceHelper::IsSending() {
  auto& state = S();
  std::lock_guard lock(state.mutex);
  return state.sending;
}

// Drops only the slot's reference. The next S() makes a new State, which reads the journal again
// on first use.
void TraceHelper::ResetForTests() { StateSlot().reset(); }
