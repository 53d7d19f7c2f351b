/*
 * Start launches one coroutine, Playback, which posts the asset request, waits for the reply and
 * gives the video's address to the host. The HTTP completion is handed the main queue and shares
 * an Exchange with the coroutine, which polls its `done` flag. An error stored there, or thrown
 * while the reply is read, leaves Playback as an exception before PlayVideo is reached. The host
 * comes back in by name through Methods(), whose two entries both lead to Navigator::Next().
 */
#include "shell/single_video.h"

#include <memory>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "foundation/json_mapper/json_data.h"
#include "foundation/json_mapper/json_mapper.h"
#include "foundation/json_mapper/ordered_map.h"
#include "platform/core/log.h"
#include "platform/host/device_info.h"
#include "platform/net/http_client.h"
#include "platform/scene/engine.h"
#include "services/asset_info_request.h"
#include "services/backend_settings.h"
#include "services/communication_app_to_android.h"
#include "shell/login.h"
#include "shell/navigator.h"

namespace Navigation {

namespace {

// 1u << 20 is 1,048,576 bytes (1 MiB), ample for a small JSON object.
constexpr size_t kMaxReplyBytes = 1u << 20;

// The completion and the coroutine each hold a shared_ptr to it, so a completion that arrives
// after the coroutine has gone still writes to live memory.
struct Exchange {
  std::optional<platform::net::HttpReply> reply;
  std::exception_ptr error;
  bool done = false;
};

// The address of the reply to "get_asset_info": a JSON object with the text member "url".
std::string VideoUrl(const platform::net::HttpReply& reply) {
  // A 404 or 500 stops here, before its body is parsed, so an error page is reported by its status
  // and not as bad JSON.
  if (reply.status >= 400) throw std::runtime_error(fmt::format("get_asset_info answered {}", reply.status));
  using JsonMapper_1_0::JsonData;
  const auto members =
      JsonMapper_1_0::JsonMapper::ToObject<JsonMapper_1_0::OrderedMap<std::string, JsonData>>(reply.body);
  const JsonData* url = members.Find("url");
  // Covers an absent member as well as one of another type, such as a number or null.
  if (!url || !url->IsString()) throw std::runtime_error("the video's asset information has no address");
  return url->StringValue;
}

}  // namespace

platform::MethodTable<SingleVideo> SingleVideo::Methods() {
  return {platform::MakeMethod<SingleVideo>("VideoComplete", &SingleVideo::VideoComplete),
          platform::MakeMethod<SingleVideo>("Next", &SingleVideo::Next)};
}

// A Param of "M3" gives "QEVVideo/M3.mp4". The fallback applies only when Param is unset: an empty
// string would give "QEVVideo/.mp4".
std::string SingleVideo::VideoPath() const { return rooturl + Navigator::Param.value_or("M1") + ".mp4"; }

void SingleVideo::VideoComplete() {
  Navigator::Next();
  platform::Log::Info("收到信息了---------------");
}

void SingleVideo::Next(platform::GameObject*) { Navigator::Next(); }

void SingleVideo::Start() { StartRoutine(Playback(HandleAs<SingleVideo>())); }

void SingleVideo::OnDestroy() {
  // A failing host call is caught here so that it does not break off the component's destruction.
  try {
    CommunicationAppToAndroid::HideView();
  } catch (const std::exception& e) {
    platform::Log::Warning(std::string("SingleVideo: the host's view did not hide: ") + e.what());
  }
}

platform::Routine SingleVideo::Playback(platform::Handle<SingleVideo> self) {
  if (self->loading) self->loading->SetActive(true);
  const platform::host::DeviceInfo device = platform::host::ReadDeviceInfo();
  const AssetInfoRequest body{RootScene::Login::app_version, device.model, device.operating_system, self->VideoPath()};
  platform::net::HttpRequest request;
  request.url = RootScene::Login::onlineurl() + "get_asset_info";
  request.method = "POST";
  request.body = JsonMapper_1_0::JsonMapper::ToJson(body);
  platform::net::HttpClientConfig config;
  config.ca_file = BackendSettings::CaFile();
  auto exchange = std::make_shared<Exchange>();
  platform::net::HttpClient(config).FetchAsync(
      request, {},
      [exchange](std::optional<platform::net::HttpReply> reply, std::exception_ptr error) {
        exchange->reply = std::move(reply);
        exchange->error = error;
        exchange->done = true;
      },
      &self->engine().MainQueue(), kMaxReplyBytes);
  platform::WaitUntil replied{[exchange] { return exchange->done; }};  // not in the co_await's own expression
  co_await std::move(replied);
  // Must come before the reply is used: after a failed exchange the optional may be empty, and
  // dereferencing it would be undefined.
  if (exchange->error) std::rethrow_exception(exchange->error);
  CommunicationAppToAndroid::PlayVideo(VideoUrl(*exchange->reply));
  if (self->loading) self->loading->SetActive(false);
}

}  // namespace Navigation
