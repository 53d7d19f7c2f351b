#pragma once
// The backend client: the operations under "/qev/v1/" as single-value streams, the login state (the stored
// credential, the login token held in memory, the cached account record), the per-user key data with its device
// mirror, and the bundle downloads.
//
// Streams send nothing before they are subscribed and repeat the exchange for each subscription, except the
// answers that GetAccountInfo and LoadData give at once and the background refreshes they start when called.
// Failures reach subscribers as BackendError whose message is the step tag ("Login/1", "Login/2", "ReLogin",
// "no credential", "GetAccountInfo", "LoadData", "SaveData", "GetAssetInfo", "DownloadAsset/download",
// "DownloadAsset/md5", "session changed"), or as the underlying transport or mapper failure.
//
// Threads: call every operation on the main thread of a running engine. Login, ReLogin and the key-data
// operations deliver on the main thread; GetAccountInfo, CheckNewVersion, GetAssetInfo and DownloadAsset deliver
// on worker threads (callers hand over themselves). The login state, the key-data cache and the stored settings
// are touched on the main thread only; the account record is replaced as one snapshot under a lock.
//
// Secrets: the credential token lives in the protected store (platform::SecureStore) under "credential.token";
// no token, login token or request body is ever written to the log.
//
// Another account's data never shows: when the logged-in account changes, or at a logout, the key-data cache, the
// account record and the device copies of the old account are cleared, and replies of requests started before
// are dropped (their streams fail with "session changed"). Values saved while logged out are kept as unsent and
// sent at the next login, merged with the backend's value.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/assets/texture.h"
#include "platform/rx/observable.h"
#include "platform/task/task.h"
#include "services/network_helper.h"

class BackendError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CacheHelper {
 public:
  struct Credential {
    int32_t account_id = -1;  // -1: none
    std::string token;
    template <typename V>
    void Describe(V& v) {
      v.Field("account_id", account_id);
      v.Field("token", token);
    }
  };
  struct AccountInfo {
    int32_t account_id = 0;
    template <typename V>
    void Describe(V& v) {
      v.Field("account_id", account_id);
    }
  };
  struct CacheItem {
    std::string data;
    double expire = 0;  // audio-clock seconds at which the item was stored
  };
  struct AssetInfo {
    std::string url;
    std::string md5;  // 32 lower-case hexadecimal digits
    int32_t size = 0;
    template <typename V>
    void Describe(V& v) {
      v.Field("url", url);
      v.Field("md5", md5);
      v.Field("size", size);
    }
  };

  static constexpr double kStaleSeconds = 600.0;
  static constexpr int kRetryCount = 3;
  static constexpr double kRetryDelay = 3.0;
  static constexpr double kPollInterval = 1.0;
  static constexpr const char* kCredentialAccountKey = "credential.account_id";
  static constexpr const char* kCredentialTokenKey = "credential.token";
  static constexpr const char* kKeyDataPrefix = "key_data:";
  // Which account the device copies belong to, written with the first copy the backend delivers or accepts
  // (absent: none yet), and the keys saved while logged out.
  static constexpr const char* kKeyDataOwnerKey = "key_data_owner";
  static constexpr const char* kUnsentPrefix = "key_data_unsent:";

  // "https://" + backend host + ":" + port + "/qev/v1/" (BackendSettings).
  static std::string c_url_base();

  // ---- login state (main thread)
  static inline std::optional<Credential> s_credential;
  static inline std::optional<std::string> s_session_token;  // present: logged in; memory only
  static inline std::map<std::string, CacheItem> s_key_data_cache;
  // The cached account record and the audio-clock time it was stored, read as one snapshot (any thread).
  struct AccountSnapshot {
    AccountInfo info;
    double stored_at = 0;
  };
  static std::optional<AccountSnapshot> AccountInfoSnapshot();
  static std::optional<AccountInfo> CurrentAccountInfo();

  static Credential GetCredential();
  // account_id <= 0 deletes the stored credential and logs out.
  static void SaveCredential(int32_t account_id, const std::string& token, const std::string& session_token);
  // Logs `tag: status, body` (the body only when it is UTF-8; never for the login tags).
  static void LogResponseData(const std::string& tag, const NetworkHelper::ResponseData& data);
  template <typename T>
  static platform::Observable<T> RetryWithDelay(platform::Observable<T> source, int retryCount, double delay) {
    return source.RetryWithDelay(retryCount, delay);
  }

  // cb_qrcode receives the QR picture on the main thread. Delivers 0 once logged in.
  static platform::Observable<int> Login(std::function<void(std::shared_ptr<platform::Texture>)> cb_qrcode);
  static platform::Observable<int> ReLogin();
  // force_update: 2 always asks; 1 answers a cached record; 0 answers the cache or absent (see the table).
  static platform::Observable<std::optional<AccountInfo>> GetAccountInfo(int force_update);
  static platform::Observable<std::optional<std::string>> CheckNewVersion();
  static void ClearCache(bool keep_credential);
  static void Logout() { ClearCache(false); }

  // ---- per-user key data (main thread; deliveries on the main thread)
  static platform::Observable<std::string> LoadData(const std::string& key, int force_update);
  static platform::Observable<int> SaveData(const std::string& key, const std::string& data);
  // The device copy of key's value: what the last load or save left on the device; empty when there is none.
  static std::string DeviceData(const std::string& key);
  static platform::Task<std::string> LoadData(const std::string& key,
                                              std::function<void(const std::string&)> cb_success,
                                              std::function<void(std::exception_ptr)> cb_fail);
  static platform::Task<void> SaveData(const std::string& key, const std::string& value,
                                       std::function<void()> cb_success,
                                       std::function<void(std::exception_ptr)> cb_fail);
  // Adds values to the JSON array of strings stored under key. Calls for one key run one after another.
  static void SaveDataByListAdd(const std::string& key, std::vector<std::string> values,
                                std::function<void()> cb_success, std::function<void(std::exception_ptr)> cb_fail);
  // Unsent values merged with the backend's: objects keep per key the larger number, arrays the union in
  // first-seen order (the backend's elements, then new local ones); otherwise the local value wins.
  static std::string MergeValues(const std::string& local, const std::string& remote);

  // ---- assets (deliveries on worker threads)
  static platform::Observable<AssetInfo> GetAssetInfo(const std::string& path);
  // cb_progress(done, total) on a worker thread. Delivers the local path once the file's MD5 matches.
  static platform::Observable<std::string> DownloadAsset(const std::string& path,
                                                         std::function<void(int64_t done, int64_t total)> cb_progress);
  // Exact comparison of the stream's MD5 (from its position to its end) with hash; a warning on a mismatch.
  static bool CheckAssetMD5(std::istream& stream, const std::string& hash);
  // The local file of a server path; nullopt when the path would leave the cache folder.
  static std::optional<std::string> LocalAssetPath(const std::string& path);

  // Forgets every piece of state (tests).
  static void ResetForTests();

 private:
  friend class CacheHelperInternals;
  static platform::Observable<NetworkHelper::ResponseData> Post(const std::string& operation,
                                                                std::optional<std::string> body);
  static platform::Observable<AccountInfo> FetchAccountInfo();
  static platform::Observable<std::string> FetchKeyData(const std::string& key);
  static void StoreCredential(int32_t account_id, const std::string& token);
  static void SendUnsent();
  static void ForgetAccountData();
  static uint64_t Generation();
  static void CheckGeneration(uint64_t started);
  static void RunNextListAdd(const std::string& key);

  static inline std::mutex s_account_mutex;
  static inline std::optional<AccountSnapshot> s_account_info;
  static inline std::atomic<uint64_t> s_generation{0};
  static inline std::map<std::string, std::vector<std::function<void(std::function<void()>)>>> s_list_add_queue;
};
