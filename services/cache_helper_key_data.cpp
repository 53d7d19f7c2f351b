/*
 * Keeps values by key in three places: the backend, a device copy in the settings and a cache in
 * memory. FetchKeyData loads and SaveData saves; after a backend reply both store on the main
 * thread, and only once CheckGeneration has passed. A value saved without a session stays on the
 * device with an unsent mark, which makes the next fetch merge instead of overwrite, until
 * SendUnsent gets it saved. List additions for one key run one after another through
 * s_list_add_queue.
 */
#include <algorithm>

#include <fmt/format.h>

#include "foundation/json_mapper/json_data.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/settings/settings.h"
#include "services/cache_helper.h"
#include "services/cache_helper_internal.h"
#include "services/value_text.h"

using namespace cache_helper_detail;
using JsonMapper_1_0::JsonData;
using JsonMapper_1_0::JsonMapper;
using platform::Observable;

namespace {

platform::Settings& Store() { return platform::Settings::Default(); }
std::string DeviceCopyKey(const std::string& key) { return CacheHelper::kKeyDataPrefix + key; }
std::string UnsentKey(const std::string& key) { return CacheHelper::kUnsentPrefix + key; }
std::string DeviceCopy(const std::string& key) { return Store().GetString(DeviceCopyKey(key)); }
// A device copy that the backend delivered or accepted belongs to the logged-in account, which is noted with it.
void StoreAccountCopy(const std::string& key, const std::string& text) {
  Store().SetString(DeviceCopyKey(key), text);
  if (CacheHelper::s_credential && CacheHelper::s_credential->account_id > 0)
    Store().SetInt(CacheHelper::kKeyDataOwnerKey, CacheHelper::s_credential->account_id);
}

std::optional<JsonData> ParseJson(const std::string& text) {
  try {
    return JsonMapper::ToObject<JsonData>(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void ReportRefreshFailure(std::exception_ptr error) {
  platform::Log::Error("LoadData refresh failed: " + ErrorText(error));
}

// The array of strings of a stored text; nullopt when it is no such array.
std::optional<std::vector<std::string>> StringArray(const std::string& text) {
  try {
    return JsonMapper::ToObject<std::vector<std::string>>(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// Joins the remote value with the local one, which wins unless a rule below says otherwise. If
// either text cannot be parsed, the kinds differ or both are plain values, local is returned
// unchanged.
std::string CacheHelper::MergeValues(const std::string& local, const std::string& remote) {
  const auto mine = ParseJson(local);
  const auto theirs = ParseJson(remote);
  if (!mine || !theirs) return local;
  if (mine->IsObject() && theirs->IsObject()) {
    // Local {"a":5,"b":1} and remote {"a":7,"c":2} give {"a":7,"c":2,"b":1}: the larger number
    // stays and missing names are added. Anything else under a shared name is taken whole from
    // local; nested objects are not merged.
    JsonData merged = *theirs;
    for (const auto& [name, value] : mine->ObjectValue) {
      JsonData* existing = merged.ObjectValue.Find(name);
      if (!existing) merged.ObjectValue.Add(name, value);
      else if (!(existing->IsNumber() && value.IsNumber() && existing->GetNumber() >= value.GetNumber()))
        *existing = value;
    }
    return JsonMapper::ToJson(merged);
  }
  if (mine->IsArray() && theirs->IsArray()) {
    // Remote items keep their order and local ones not yet there follow: local [1,2] and remote
    // [2,3] give [2,3,1].
    JsonData merged = *theirs;
    for (const auto& value : mine->ArrayValue)
      if (std::find(merged.ArrayValue.begin(), merged.ArrayValue.end(), value) == merged.ArrayValue.end())
        merged.ArrayValue.push_back(value);
    return JsonMapper::ToJson(merged);
  }
  return local;
}

Observable<std::string> CacheHelper::FetchKeyData(const std::string& key) {
  return Observable<>::Defer([key] {
    // Taken when the request starts and checked before the first write, so whatever
    // CheckGeneration throws for an outdated reply leaves the device copy and the cache as they
    // were.
    const uint64_t started = Generation();
    const std::string body = ToJson(KeyBody{s_session_token.value_or(std::string()), std::string(AppConfig::Tag), key});
    return Post("get_key_data", body)
        .ObserveOnMainThread()
        .Select([key, started](const NetworkHelper::ResponseData& reply) {
          LogResponseData("LoadData", reply);
          CheckGeneration(started);
          if (reply.status_code != 200 && reply.status_code != 202 && reply.status_code != 204) Fail("LoadData");
          const std::string device = DeviceCopy(key);
          const std::string remote = BodyOf(reply);
          // An empty reply body leaves the device copy as the answer, and no cache entry is made.
          if (remote.empty()) return device;
          if (Store().HasKey(UnsentKey(key))) {
            // The local value has not reached the backend yet: keep both until it has.
            const std::string merged = MergeValues(device, remote);
            StoreAccountCopy(key, merged);
            return merged;
          }
          StoreAccountCopy(key, remote);
          // The time put into `expire` is that of storing, not a deadline: LoadData subtracts it
          // from the current time to get the age.
          s_key_data_cache[key] = CacheItem{remote, platform::AudioClock::Now()};
          return remote;
        });
  });
}

// With a session, force_update 2 waits for the backend, 1 does so only when nothing is cached, and
// other values never wait, giving an empty text when nothing is cached. Where the answer does not
// wait, a missing or stale entry starts a refresh that serves later calls.
Observable<std::string> CacheHelper::LoadData(const std::string& key, int force_update) {
  if (!s_session_token) return Observable<>::Defer([key] { return Observable<>::Return(DeviceCopy(key)); });
  auto network = FetchKeyData(key);
  const auto found = s_key_data_cache.find(key);
  if (force_update == 2 || (force_update == 1 && found == s_key_data_cache.end())) return network;
  if (found == s_key_data_cache.end()) {
    network.Subscribe([](const std::string&) {}, ReportRefreshFailure);
    return Observable<>::Return(std::string());
  }
  const CacheItem item = found->second;
  if (platform::AudioClock::Now() - item.expire > kStaleSeconds)
    network.Subscribe([](const std::string&) {}, ReportRefreshFailure);
  return Observable<>::Return(item.data);
}

std::string CacheHelper::DeviceData(const std::string& key) { return DeviceCopy(key); }

Observable<int> CacheHelper::SaveData(const std::string& key, const std::string& data) {
  if (!s_session_token)
    return Observable<>::Defer([key, data] {
      // The mark set next tells FetchKeyData to merge and SendUnsent to pick this key up. No owner
      // is noted, since the value was saved without a session.
      Store().SetString(DeviceCopyKey(key), data);
      Store().SetInt(UnsentKey(key), 1);
      return Observable<>::Return(0);
    });
  return Observable<>::Defer([key, data] {
    const uint64_t started = Generation();
    const std::string body =
        ToJson(KeyDataBody{s_session_token.value_or(std::string()), std::string(AppConfig::Tag), key, data});
    return Post("set_key_data", body)
        .ObserveOnMainThread()
        .Select([key, data, started](const NetworkHelper::ResponseData& reply) {
          LogResponseData("SaveData", reply);
          CheckGeneration(started);
          if (reply.status_code != 200) Fail("SaveData");
          // Reached only after a 200 reply: a failed save changes neither the device copy, the
          // mark nor the cache.
          StoreAccountCopy(key, data);
          Store().DeleteKey(UnsentKey(key));
          s_key_data_cache[key] = CacheItem{data, platform::AudioClock::Now()};
          return 0;
        });
  });
}

void CacheHelper::SendUnsent() {
  for (const auto& unsent : Store().KeysWithPrefix(kUnsentPrefix)) {
    const std::string key = unsent.substr(std::string_view(kUnsentPrefix).size());
    // Fetching first joins the device value with what the backend holds, so the save does not wipe
    // entries that only the backend has. Each key has its own chain; when one fails, its mark
    // stays for the next call.
    FetchKeyData(key)
        .SelectMany([key](const std::string& merged) { return SaveData(key, merged); })
        .Subscribe([](const int&) {},
                   [key](std::exception_ptr error) {
                     platform::Log::Warning(
                         fmt::format("unsent value of \"{}\" stays on the device: {}", key, ErrorText(error)));
                   });
  }
}

platform::Task<std::string> CacheHelper::LoadData(const std::string& key,
                                                  std::function<void(const std::string&)> cb_success,
                                                  std::function<void(std::exception_ptr)> cb_fail) {
  platform::TaskSource<std::string> source;
  auto task = source.GetTask();
  LoadData(key, 1).Subscribe(
      [source, cb_success](const std::string& value) {
        // The callback runs before the task completes, so code awaiting the task finds its effects
        // done. Both callbacks are called without a test and must not be empty.
        cb_success(value);
        source.TrySetResult(value);
      },
      [source, cb_fail](std::exception_ptr error) {
        cb_fail(error);
        source.TrySetException(error);
      });
  return task;
}

platform::Task<void> CacheHelper::SaveData(const std::string& key, const std::string& value,
                                           std::function<void()> cb_success,
                                           std::function<void(std::exception_ptr)> cb_fail) {
  platform::TaskSource<void> source;
  auto task = source.GetTask();
  SaveData(key, value)
      .Subscribe(
          [source, cb_success](const int&) {
            cb_success();
            source.TrySetResult();
          },
          [source, cb_fail](std::exception_ptr error) {
            cb_fail(error);
            source.TrySetException(error);
          });
  return task;
}

void CacheHelper::SaveDataByListAdd(const std::string& key, std::vector<std::string> values,
                                    std::function<void()> cb_success, std::function<void(std::exception_ptr)> cb_fail) {
  // Load and save belong together as one job: run side by side, two additions could read the same
  // list, and the later save would drop the other's values.
  auto job = [key, values, cb_success, cb_fail](std::function<void()> finished) {
    LoadData(key, 1)
        .SelectMany([key, values](const std::string& stored) {
          // Stored ["a","b"] and values ["c","a"] give ["c","a","b"]: new values lead and
          // duplicates go. A stored text that is not an array of strings adds nothing.
          std::vector<std::string> set;
          auto add = [&set](const std::string& v) {
            if (std::find(set.begin(), set.end(), v) == set.end()) set.push_back(v);
          };
          for (const auto& v : values) add(v);
          if (auto old = StringArray(stored))
            for (const auto& v : *old) add(v);
          return SaveData(key, JsonMapper::ToJson(set));
        })
        .Subscribe(
            [cb_success, finished](const int&) {
              cb_success();
              finished();
            },
            [cb_fail, finished](std::exception_ptr error) {
              // finished has to run on both paths, or the jobs waiting behind this one would not
              // start.
              finished();
              cb_fail(error);
              platform::UnhandledErrors::Report(error);
            });
  };
  auto& queue = s_list_add_queue[key];
  queue.push_back(std::move(job));
  if (queue.size() == 1) RunNextListAdd(key);
}

void CacheHelper::RunNextListAdd(const std::string& key) {
  auto found = s_list_add_queue.find(key);
  if (found == s_list_add_queue.end() || found->second.empty()) return;
  found->second.front()([key] {
    auto queue = s_list_add_queue.find(key);
    if (queue == s_list_add_queue.end()) return;  // forgotten by a reset
    // The running job stays at the front until now. That is how SaveDataByListAdd knows the key is
    // busy: it starts a job itself only when the queue holds that job alone.
    queue->second.erase(queue->second.begin());
    if (queue->second.empty()) s_list_add_queue.erase(queue);
    else RunNextListAdd(key);
  });
}
