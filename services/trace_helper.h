#pragma once
// Usage tracing: each trace is logged ("    Trace: '<tag>', '<params>'"), appended to the pending upload batch and
// forwarded at once to the host's analytics (CommunicationAppToAndroid). Batches go to "/tracer/v1/upload2_h"
// on the backend host, at most one every 3 s of audio clock and one at a time, decided when a trace is added or
// at Flush. Class timing, play-together and deferred back traces are kept here too.
//
// Nothing is lost: the pending records are kept in a journal file (Paths::DataFolder()/"trace_pending.jsonl")
// until the backend accepts them, and read back at the first use of a run; offline, at most kMaxPendingRecords
// are kept (past it the oldest tenth is dropped, with a warning). Flush waits at most kFlushWaitSeconds for the upload.
//
// Threads: every operation on the main thread. The end of an upload runs on a worker; one lock guards the batch,
// the sending flag, the last send time and the journal. Tracing never throws to its callers.
//
// The shell tells ClassIn() where the lesson stands through SetLocationProvider ([unit index, part index]);
// without a provider ClassIn() without a name records nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json_mapper/json_data.h"
#include "foundation/json_mapper/ordered_map.h"

class TraceHelper {
 public:
  // An insertion-ordered parameter map; values are text, 32-bit integers, doubles or none (JsonData null).
  using Params = JsonMapper_1_0::OrderedMap<std::string, JsonMapper_1_0::JsonData>;
  static JsonMapper_1_0::JsonData Text(std::string value);
  static JsonMapper_1_0::JsonData Integer(int32_t value);
  static JsonMapper_1_0::JsonData Number(double value);
  static JsonMapper_1_0::JsonData None() { return {}; }

  struct Record {
    std::string create_time;  // UTC "yyyy-MM-ddTHH:mm:ssZ"
    int32_t trace_type = -1;
    int32_t user_type = -1;
    int32_t user_id = -1;
    std::string tags;
    std::string msg;
    std::string att;
    template <typename V>
    void Describe(V& v) {
      v.Field("create_time", create_time);
      v.Field("trace_type", trace_type);
      v.Field("user_type", user_type);
      v.Field("user_id", user_id);
      v.Field("tags", tags);
      v.Field("msg", msg);
      v.Field("att", att);
    }
    bool operator==(const Record&) const = default;
  };
  struct TraceBundle {
    std::string device_id;
    std::string device_info;
    std::string app_info;
    std::vector<Record> traces;
    template <typename V>
    void Describe(V& v) {
      v.Field("device_id", device_id);
      v.Field("device_info", device_info);
      v.Field("app_info", app_info);
      v.Field("traces", traces);
    }
  };
  struct BackData {
    std::string tags;
    Params param;
  };

  static constexpr double kSendInterval = 3.0;
  static constexpr double kFlushWaitSeconds = 2.0;
  static constexpr size_t kMaxPendingRecords = 5000;

  static void Trace(const std::string& tags, const std::optional<Params>& param = std::nullopt);
  static void ClickLogin(const std::string& from);
  static void Login();
  static void Logout();
  static void ClickUnit(int unit, int type);
  static void ClassIn(const std::optional<std::string>& class_name = std::nullopt);
  static void ClassOut(int type);
  static void TraceCECRA(int index);
  static void ClickPlayTogether();
  static void EnterPlayTogether();
  static void ExitPlayTogether();
  static void TraceWhenBack(const std::string& tags, const Params& param);
  static void TraceWhenBack(const std::string& tags);
  static void CancelTraceWhenBack();
  static void TraceNaviBack();
  // Starts an upload of what is pending, whatever the time since the last one (though never within the first 3 s
  // of the audio clock, nor while one is in flight), and waits for it to end at most kFlushWaitSeconds.
  static void Flush();
  static void AddTrace(const std::optional<Record>& record);
  static void CallUMeng(const Record& record, const std::optional<Params>& param);
  static std::string GetAppInfo();
  static std::string GetDeviceInfo();
  static std::string GetDeviceID();

  // [unit index, part index] of the lesson part being played; installed by the shell at start.
  static void SetLocationProvider(std::function<std::vector<int>()> provider);

  // For tests: the pending records, whether an upload is in flight, and forgetting everything.
  static std::vector<Record> PendingRecords();
  static bool IsSending();
  static void ResetForTests();
};
