/*
 * Fetches one scene file on a download thread and enters that scene from the main thread.
 * StartDownLoad builds a fresh HttpDownLoad whose progress report raises the atomic isDone; the
 * next Update takes the flag and calls LoadScene, so engine calls stay off the download thread.
 * WWWLoadScene is a separate route that opens the bundle from memory and uses neither http nor
 * isDone.
 */
#include "shell/ab_controller.h"

#include <optional>

#include "platform/assets/asset_bundle.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/input/key_code.h"
#include "platform/net/http_client.h"
#include "platform/scene/engine.h"
#include "services/backend_settings.h"

platform::MethodTable<AB_Controller> AB_Controller::Methods() {
  return {platform::MakeMethod<AB_Controller>("StartDownLoad", &AB_Controller::StartDownLoad),
          platform::MakeMethod<AB_Controller>("PauseDownLoad", &AB_Controller::PauseDownLoad)};
}

void AB_Controller::SetText(const platform::Handle<platform::Text>& text, const std::string& value) const {
  if (text) text->SetText(value);
}

void AB_Controller::Update() {
  if (engine().GetInput().GetKeyDown(platform::KeyCode::RightArrow)) StartDownLoad();
  // exchange reads and clears the flag in one step, so a finished download loads the scene once
  // and not again on later frames.
  if (isDone.exchange(false)) {
    SetText(Done_Text, "好了");
    LoadScene(_Scene_Name);
  }
}

void AB_Controller::StartDownLoad() {
  if (http && http->Running()) {
    platform::Log::Info("AB_Controller: the download runs already");
    return;
  }
  const std::string file = _Scene_Name + ".scene";
  platform::Log::Error(file + "保存的名称");
  SetText(Done_Text, file + "保存的名称");
  savePath = platform::Paths::DataFolder().string();
  http.reset();  // a finished download's thread is joined here
  http = std::make_unique<HttpDownLoad>();
  HttpDownLoad* download = http.get();
  // Runs on the download's thread, so it uses the raw pointer and leaves the http member to the
  // main thread.
  http->DownLoad(url, savePath, file, [this, download](float) {
    if (download->isDone()) isDone = true;
  });
  platform::Log::Error("开始下载");
}

// Closes without joining, so the main thread does not wait here; the join is left to StopDownload
// or the next StartDownLoad.
void AB_Controller::PauseDownLoad() {
  if (http) http->Close();
}

void AB_Controller::StopDownload() {
  if (!http) return;
  // Close comes before Join, which alone would wait for the transfer to run to its end.
  http->Close();
  http->Join();
}

void AB_Controller::OnDisable() {
  platform::Log::Info("AB_Controller disabled: its download stops");
  StopDownload();
}

void AB_Controller::OnDestroy() { StopDownload(); }

void AB_Controller::LoadScene(const std::string& _scene_name) {
  const std::string folder = platform::Paths::DataFolder().string();
  const std::string text = "file://" + folder + "/" + _scene_name + ".scene";
  platform::Log::Info(text);
  platform::Log::Error(text + "路径的名称");
  SetText(lujing_text, text + "路径的名称");
  if (!platform::AssetBundle::OpenFile(folder + "/" + _scene_name + ".scene")) {
    platform::Log::Error("AB_Controller: the downloaded bundle does not open");
    return;
  }
  engine().LoadScene(_scene_name);
}

platform::Routine AB_Controller::WWWLoadScene(std::string url, std::string _name) {
  if (!url.starts_with("https://")) {
    platform::Log::Error("AB_Controller: a bundle is fetched from https addresses only");
    co_return;
  }
  struct Fetch {
    std::optional<platform::net::HttpReply> reply;
    bool done = false;
  };
  // Shared with the reply callback, so a reply that arrives after the routine is gone still has
  // somewhere to write.
  auto fetch = std::make_shared<Fetch>();
  platform::net::HttpClientConfig config;
  config.ca_file = BackendSettings::CaFile();
  platform::net::HttpRequest request;
  request.url = url;
  platform::net::HttpClient(config).FetchAsync(
      request, {},
      [fetch](std::optional<platform::net::HttpReply> reply, std::exception_ptr) {
        fetch->reply = std::move(reply);
        fetch->done = true;
      },
      &engine().MainQueue(), 256u << 20);
  platform::WaitUntil fetched{[fetch] { return fetch->done; }};  // not in the co_await's own expression
  co_await std::move(fetched);
  // The missing reply is tested first, because status and body can be read only when there is one.
  if (!fetch->reply || fetch->reply->status != 200 ||
      !platform::AssetBundle::OpenBytes(platform::Bytes(fetch->reply->body.begin(), fetch->reply->body.end()), url)) {
    platform::Log::Error("AB_Controller: no bundle at " + url);
    co_return;
  }
  SetText(Done_Text, "加载上了吗");
  platform::Log::Error("加载上了吗？");
  engine().LoadScene(_name);
  SetText(Done_Text, "加载完成了");
  platform::Log::Error("加载完成了？");
}
