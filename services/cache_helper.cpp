/*
 * Runs the login flows, the account record and the version check over backend requests made by
 * Post. A login ends in SaveCredential, which stores the credential, sets the login token and then
 * sends values saved while logged out. FetchAccountInfo sends that token and keeps its reply as
 * the cached record. A generation counter ties replies to the login state: forgetting an account
 * raises it, and a reply that started under an older number is refused. The account record has its
 * own mutex because its replies are not moved to the main thread.
 */
#include "services/cache_helper.h"

#include <fmt/format.h>

#include "foundation/json_mapper/json_data.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/settings/secure_store.h"
#include "platform/settings/settings.h"
#include "services/backend_settings.h"
#include "services/cache_helper_internal.h"

using namespace cache_helper_detail;
using JsonMapper_1_0::JsonMapper;
using platform::Observable;
using platform::Observer;

namespace {

// A reply carrying a credential ("get_wxpublic_code_result", "login").
struct CredentialReply {
  int32_t account_id = 0;
  std::string token;
  std::string session_token;
  template <typename V>
  void Describe(V& v) {
    v.Field("account_id", account_id);
    v.Field("token", token);
    v.Field("session_token", session_token);
  }
};

// Optional members let Login tell a reply that lacks one from a reply that holds an empty string.
struct QrCodeReply {
  std::optional<std::string> url;
  std::optional<std::string> session;
  template <typename V>
  void Describe(V& v) {
    v.Field("url", url);
    v.Field("session", session);
  }
};

struct ProxyBody {
  std::string url;
  template <typename V>
  void Describe(V& v) {
    v.Field("url", url);
  }
};

struct PollBody {
  std::string session;
  template <typename V>
  void Describe(V& v) {
    v.Field("session", session);
  }
};

// The members fill themselves from AppConfig, so a default-constructed body is ready to send.
struct CheckNewBody {
  std::string app_tag = std::string(AppConfig::Tag);
  std::string app_version = std::string(AppConfig::Version);
  TargetPlatform channel_tag = AppConfig::targetPlatform;
  Target_Duan platform_tag = AppConfig::target_duan;
  template <typename V>
  void Describe(V& v) {
    v.Field("app_tag", app_tag);
    v.Field("app_version", app_version);
    v.Field("channel_tag", channel_tag);
    v.Field("platform_tag", platform_tag);
  }
};

void SaveCredentialFrom(const NetworkHelper::ResponseData& reply) {
  const auto credential = JsonMapper::ToObject<CredentialReply>(BodyOf(reply));
  CacheHelper::SaveCredential(credential.account_id, credential.token, credential.session_token);
}

}  // namespace

std::string CacheHelper::c_url_base() { return BackendSettings::Origin() + "/qev/v1/"; }

Observable<NetworkHelper::ResponseData> CacheHelper::Post(const std::string& operation,
                                                          std::optional<std::string> body) {
  return NetworkHelper::Exchange(NetworkHelper::CreateSimpleRequest(c_url_base() + operation, "POST", std::nullopt),
                                 std::move(body));
}

uint64_t CacheHelper::Generation() { return s_generation.load(); }

// A request notes Generation() when it starts and passes it here with its reply. If it started at
// 4 and a logout has since made it 5, this throws and the reply is dropped.
void CacheHelper::CheckGeneration(uint64_t started) {
  if (s_generation.load() != started) throw BackendError("session changed");
}

std::optional<CacheHelper::AccountSnapshot> CacheHelper::AccountInfoSnapshot() {
  std::lock_guard lock(s_account_mutex);
  return s_account_info;
}

// Returns a copy and releases the lock on return, so a caller may lock s_account_mutex afterwards,
// as StoreCredential does.
std::optional<CacheHelper::AccountInfo> CacheHelper::CurrentAccountInfo() {
  std::lock_guard lock(s_account_mutex);
  if (!s_account_info) return std::nullopt;
  return s_account_info->info;
}

// ---- reply logging

void CacheHelper::LogResponseData(const std::string& tag, const NetworkHelper::ResponseData& data) {
  // Tags are compared exactly, so a new step whose reply carries a credential or session must be
  // added here to keep its body out of the log.
  if (tag == "Login/1" || tag == "Login/2" || tag == "ReLogin") {
    platform::Log::Info(fmt::format("{}: {}", tag, data.status_code));
    return;
  }
  // A reply without a body also counts as no text, so the null pointer is not dereferenced below.
  const bool text = data.data && platform::text::IsValidUtf8(*data.data);
  platform::Log::Info(fmt::format("{}: {}, {}", tag, data.status_code, text ? *data.data : "<not string>"));
}

// ---- credential store

CacheHelper::Credential CacheHelper::GetCredential() {
  // The result is kept even when nothing is stored (account_id -1), so the stores are not read
  // again until s_credential is reset or replaced.
  if (!s_credential) {
    Credential credential;
    credential.account_id = platform::Settings::Default().GetInt(kCredentialAccountKey, -1);
    credential.token = platform::SecureStore::Default().GetString(kCredentialTokenKey);
    s_credential = credential;
  }
  return *s_credential;
}

// Drops what belongs to the account but leaves the credential and the login token to the caller.
void CacheHelper::ForgetAccountData() {
  // Raised before anything is cleared, so that a reply arriving meanwhile fails its check and
  // cannot put old data back.
  ++s_generation;
  s_key_data_cache.clear();
  {
    std::lock_guard lock(s_account_mutex);
    s_account_info.reset();
  }
  auto& settings = platform::Settings::Default();
  for (const auto& key : settings.KeysWithPrefix(kKeyDataPrefix)) settings.DeleteKey(key);
  // The prefix "key_data:" matches neither the "key_data_unsent:" keys nor "key_data_owner", so
  // each needs its own deletion.
  for (const auto& key : settings.KeysWithPrefix(kUnsentPrefix)) settings.DeleteKey(key);
  settings.DeleteKey(kKeyDataOwnerKey);
}

void CacheHelper::SaveCredential(int32_t account_id, const std::string& token, const std::string& session_token) {
  if (account_id <= 0) {
    platform::Settings::Default().DeleteKey(kCredentialAccountKey);
    platform::SecureStore::Default().DeleteKey(kCredentialTokenKey);
    s_credential.reset();
    s_session_token.reset();
    ForgetAccountData();
    return;
  }
  // The order matters: StoreCredential first clears another account's data, then the new login
  // token is set, and SendUnsent runs last with both in place.
  StoreCredential(account_id, token);
  s_session_token = session_token;
  SendUnsent();
}

// Leaves s_session_token alone, which lets ClearCache write a kept credential back without
// changing whether the user is logged in.
void CacheHelper::StoreCredential(int32_t account_id, const std::string& token) {
  auto& settings = platform::Settings::Default();
  const int owner = settings.GetInt(kKeyDataOwnerKey, -1);
  // With owner 7, a login as 7 keeps the device copies and a login as 9 clears them. With no owner
  // recorded (-1) nothing is cleared, so values saved while logged out survive until SendUnsent.
  if (owner > 0 && owner != account_id) ForgetAccountData();
  // The record can belong to another account even when no owner of device copies is recorded, so
  // it is compared separately.
  if (auto info = CurrentAccountInfo(); info && info->account_id != account_id) {
    std::lock_guard lock(s_account_mutex);
    s_account_info.reset();
  }
  settings.SetInt(kCredentialAccountKey, account_id);
  platform::SecureStore::Default().SetString(kCredentialTokenKey, token);
  s_credential = Credential{account_id, token};
}

// ---- QR-code login

Observable<int> CacheHelper::Login(std::function<void(std::shared_ptr<platform::Texture>)> cb_qrcode) {
  auto code = Post("get_wxpublic_code", std::nullopt)
                  .ObserveOnMainThread()
                  .Select([](const NetworkHelper::ResponseData& reply) {
                    LogResponseData("Login/1", reply);
                    if (reply.status_code != 200) Fail("Login/1");
                    const auto parsed = JsonMapper::ToObject<QrCodeReply>(BodyOf(reply));
                    // Both members are dereferenced below, so a 200 reply lacking either is a
                    // failure too.
                    if (!parsed.url || !parsed.session) Fail("Login/1");
                    return std::make_pair(*parsed.url, *parsed.session);
                  });
  auto picture = code.SelectMany([cb_qrcode](const std::pair<std::string, std::string>& url_session) {
    const std::string session = url_session.second;
    return Post("proxy", ToJson(ProxyBody{url_session.first}))
        .ObserveOnMainThread()
        .Select([cb_qrcode, session](const NetworkHelper::ResponseData& reply) {
          LogResponseData("Login/1.5", reply);
          if (reply.status_code != 200) Fail("Login/1");
          const std::string body = BodyOf(reply);
          std::string error;
          auto texture = platform::Texture::Decode("qrcode", platform::Bytes(body.begin(), body.end()), error);
          if (!texture) throw BackendError("Login/1.5: " + error);
          if (cb_qrcode) cb_qrcode(texture);
          return session;
        });
  });
  auto polled = picture.SelectMany([](const std::string& session) {
    const std::string body = ToJson(PollBody{session});
    // Shared by the poll, the repeat condition and any retry, so they all see the same end of the
    // login. It is created for each subscription's session, not once per Login call.
    auto done = std::make_shared<bool>(false);
    auto cycle = Observable<>::Defer([body, done]() -> Observable<platform::Unit> {
      // Once logged in, a further round completes at once without sending a request.
      if (*done) return Observable<>::Empty<platform::Unit>();
      return Post("get_wxpublic_code_result", body)
          .ObserveOnMainThread()
          .SelectMany([done](const NetworkHelper::ResponseData& reply) -> Observable<platform::Unit> {
            LogResponseData("Login/2", reply);
            // 202 means not confirmed yet. The round then ends after kPollInterval, and
            // RepeatUntil starts the next one because done is still false.
            if (reply.status_code == 202)
              return Observable<>::Timer(kPollInterval).Select([](const int64_t&) { return platform::Unit{}; });
            if (reply.status_code != 200) Fail("Login/2");
            SaveCredentialFrom(reply);
            *done = true;
            return Observable<>::Return(platform::Unit{});
          });
    });
    // Only the polling is retried, with the same session, so a failed poll does not make the user
    // scan a new picture. Failures of the two earlier steps go straight to the subscriber.
    return RetryWithDelay(cycle.RepeatUntil([done] { return *done; }), kRetryCount, kRetryDelay);
  });
  // Each polling round emits a unit, even one that is still waiting, so values are ignored and the
  // single 0 is sent on completion.
  return Observable<int>([polled](const Observer<int>& down) {
    return polled.Subscribe([](const platform::Unit&) {}, down.on_error,
                            [down] {
                              platform::Log::Info("Login Done");
                              down.OnNext(0);
                              down.OnCompleted();
                            });
  });
}

// ---- re-login with the stored credential

Observable<int> CacheHelper::ReLogin() {
  // Copied when ReLogin is called, so all attempts send the same body even if the stored
  // credential changes in between.
  const Credential credential = GetCredential();
  if (credential.account_id < 0)
    return Observable<>::Throw<int>(std::make_exception_ptr(BackendError("no credential")));
  auto attempt =
      Post("login", ToJson(credential)).ObserveOnMainThread().Select([](const NetworkHelper::ResponseData& reply) {
        LogResponseData("ReLogin", reply);
        if (reply.status_code != 200) Fail("ReLogin");
        SaveCredentialFrom(reply);
        platform::Log::Info("ReLogin Done");
        return 0;
      });
  return RetryWithDelay(attempt, kRetryCount, kRetryDelay);
}

// ---- account information

Observable<CacheHelper::AccountInfo> CacheHelper::FetchAccountInfo() {
  // Deferred so that the generation and the login token are read at subscription, together, rather
  // than when the stream is built.
  return Observable<>::Defer([] {
    const uint64_t started = Generation();
    const std::string body = ToJson(SessionBody{s_session_token.value_or(std::string())});
    return Post("get_account_info", body).Select([started](const NetworkHelper::ResponseData& reply) {
      LogResponseData("GetAccountInfo", reply);
      if (reply.status_code != 200) Fail("GetAccountInfo");
      const auto info = JsonMapper::ToObject<AccountInfo>(BodyOf(reply));
      // The check and the store share one lock. ForgetAccountData raises the generation before it
      // takes this lock, so either the check fails here or the record stored here is cleared right
      // after.
      std::lock_guard lock(s_account_mutex);
      CheckGeneration(started);
      s_account_info = AccountSnapshot{info, platform::AudioClock::Now()};
      return info;
    });
  });
}

// Without a login token the answer is absent and nothing is sent. Mode 2 waits for the backend,
// and so does mode 1 when no record is cached. Otherwise the cached record, or absent, is returned
// at once, even when it is stale.
Observable<std::optional<CacheHelper::AccountInfo>> CacheHelper::GetAccountInfo(int force_update) {
  using Result = std::optional<AccountInfo>;
  if (!s_session_token) return Observable<>::Return(Result());
  auto network = FetchAccountInfo();
  if (force_update == 2) return network.Select([](const AccountInfo& info) { return Result(info); });
  const auto cached = AccountInfoSnapshot();
  if (!cached && force_update == 1) return network.Select([](const AccountInfo& info) { return Result(info); });
  // A record stored at 100 still counts as fresh at 700, as the difference must exceed 600; at 701
  // it is stale.
  const bool stale = !cached || platform::AudioClock::Now() - cached->stored_at > kStaleSeconds;
  // A background refresh for later calls: its result arrives through s_account_info. The empty
  // error handler keeps a failure from reaching the caller, who already has an answer.
  if (stale) network.Subscribe([](const AccountInfo&) {}, [](std::exception_ptr) {});
  return Observable<>::Return(cached ? Result(cached->info) : Result());
}

// ---- version check

Observable<std::optional<std::string>> CacheHelper::CheckNewVersion() {
  return Observable<>::Defer([] {
    return Post("check_new", ToJson(CheckNewBody{})).Select([](const NetworkHelper::ResponseData& reply) {
      LogResponseData("CheckNewVersion", reply);
      // Any other status gives an absent value rather than an error; only a failure of the
      // exchange itself reaches on_error.
      return reply.status_code == 200 ? std::optional<std::string>(BodyOf(reply)) : std::nullopt;
    });
  });
}

// ---- clearing

void CacheHelper::ClearCache(bool keep_credential) {
  // Read the credential before the store is emptied, so that keeping it works even when it was never loaded.
  const Credential credential = GetCredential();
  s_key_data_cache.clear();
  platform::Settings::Default().DeleteAll();
  platform::SecureStore::Default().DeleteAll();
  if (keep_credential) {
    // The login token stays as it was: logged in stays logged in, logged out stays logged out.
    if (credential.account_id > 0) StoreCredential(credential.account_id, credential.token);
    // The generation stays the same here, so requests already under way for the kept account can
    // still deliver.
    return;
  }
  // Raised before the record is cleared, for the same reason as in ForgetAccountData.
  ++s_generation;
  s_credential.reset();
  s_session_token.reset();
  std::lock_guard lock(s_account_mutex);
  s_account_info.reset();
}

void CacheHelper::ResetForTests() {
  ++s_generation;
  s_credential.reset();
  s_session_token.reset();
  s_key_data_cache.clear();
  // Only this method also empties the queue of pending list additions; ClearCache leaves it.
  s_list_add_queue.clear();
  std::lock_guard lock(s_account_mutex);
  s_account_info.reset();
}
