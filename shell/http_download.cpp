/*
 * Fetches one file on a worker thread in two requests: a POST that turns the asset path into an
 * address and a size, then a GET for the bytes the local file still lacks. DownLoad starts Run on
 * the thread, and Close and Join end it. The owner and the worker share only atomics and the
 * cancellation token, while the other inputs are handed to Run by value. The length of the file on
 * disk is the only resume state.
 */
#include "shell/http_download.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "foundation/json_mapper/json_mapper.h"
#include "platform/core/exclusive_file.h"
#include "platform/core/log.h"
#include "platform/host/device_info.h"
#include "platform/net/http_client.h"
#include "services/asset_info_request.h"
#include "services/backend_settings.h"
#include "shell/login.h"

namespace {

namespace fs = std::filesystem;
using platform::net::HttpRequest;

// The size starts at -1 so that a reply which leaves it unset fails the check in AskAddress; 0 is
// accepted as an empty file.
struct AssetAddress {
  std::string url;
  int64_t size = -1;
  template <typename V>
  void Describe(V& v) {
    v.Field("url", url);
    v.Field("size", size);
  }
};

platform::net::HttpClient Client() {
  platform::net::HttpClientConfig config;
  config.ca_file = BackendSettings::CaFile();
  return platform::net::HttpClient(config);
}

HttpRequest Request(std::string url, std::string method) {
  HttpRequest request;
  request.url = std::move(url);
  request.method = std::move(method);
  return request;
}

platform::net::SendOptions Cancelled(const platform::CancellationToken& cancel) {
  platform::net::SendOptions options;
  options.cancel = cancel;
  return options;
}

AssetAddress AskAddress(const AssetInfoRequest& body, const platform::CancellationToken& cancel) {
  HttpRequest request = Request(RootScene::Login::onlineurl() + "get_asset_info", "POST");
  request.body = JsonMapper_1_0::JsonMapper::ToJson(body);
  const platform::net::HttpReply reply = Client().Fetch(request, Cancelled(cancel), 1u << 20);
  if (reply.status != 200) throw std::runtime_error(fmt::format("get_asset_info answered {}", reply.status));
  const auto address = JsonMapper_1_0::JsonMapper::ToObject<AssetAddress>(reply.body);
  if (!address.url.starts_with("https://")) throw std::runtime_error("get_asset_info gave no https address");
  if (address.size < 0) throw std::runtime_error("get_asset_info gave no size");
  return address;
}

}  // namespace

// Close must come first, or Join would wait for the whole download. Run works on this object's
// members, so the thread has to end before they are destroyed.
HttpDownLoad::~HttpDownLoad() {
  Close();
  Join();
}

void HttpDownLoad::DownLoad(const std::string& url, const std::string& savePath, const std::string& fileName,
                            ProgressCallback pg) {
  if (running_) {
    platform::Log::Warning("HttpDownLoad: a download runs already; " + fileName + " is not started again");
    return;
  }
  // A finished thread stays joinable until joined, and assigning to a joinable std::thread
  // terminates the program.
  Join();
  const platform::host::DeviceInfo info = platform::host::ReadDeviceInfo();
  // Close leaves both stop signals set, so each start needs a cleared flag and a fresh source.
  isStop = false;
  cancel_ = platform::CancellationSource();
  // Set before the thread exists, so a second DownLoad right after this one is already refused.
  running_ = true;
  thread_ = std::thread(&HttpDownLoad::Run, this, url, savePath, fileName, std::move(pg),
                        Device{info.model, info.operating_system}, cancel_.Token());
}

// Two signals: the token interrupts the requests and reads it was passed to, and the flag makes
// the read loop drop a block that has already arrived.
void HttpDownLoad::Close() {
  isStop = true;
  cancel_.Cancel();
}

// Not for use inside the progress callback, which runs on the download thread: a thread cannot
// join itself.
void HttpDownLoad::Join() {
  if (thread_.joinable()) thread_.join();
}

// No token is passed here, so Close does not interrupt this call.
int64_t HttpDownLoad::GetLength(const std::string& url) {
  platform::Log::Info(url);
  return Client().Send(Request(url, "HEAD"))->ContentLength();
}

void HttpDownLoad::Run(std::string url, std::string savePath, std::string fileName, ProgressCallback pg, Device device,
                       platform::CancellationToken cancel) {
  try {
    fs::create_directories(savePath);
    const fs::path file = fs::path(savePath) / fileName;
    platform::Log::Info("HttpDownLoad: " + file.string());
    const AssetInfoRequest asked{RootScene::Login::app_version, device.model, device.operating_system, url};
    const AssetAddress address = AskAddress(asked, cancel);
    int64_t present = 0;
    {
      // The inner block closes the file before done_ is set and the last report goes out. The size
      // is read through the exclusive handle, so it is taken once this download holds the file.
      platform::ExclusiveFile out(file, "is being downloaded already");
      present = out.Size();
      platform::Log::Info("HttpDownLoad from " + address.url);
      if (present > address.size) {
        // Longer than the file it should be: not this file's bytes, so start over.
        out.Truncate(0);
        present = 0;
      }
      if (present < address.size) {
        HttpRequest request = Request(address.url, "GET");
        // With 2000000 of 5000000 bytes present, the request starts at offset 2000000. A 206 must
        // start exactly there, since Append would otherwise put the bytes in the wrong place; a
        // 200 empties the file and counts from 0.
        request.range_from = present;
        auto response = Client().Send(request, Cancelled(cancel));
        if (response->Status() == 200) {
          out.Truncate(0);  // the whole file came back, not the rest of it
          present = 0;
        } else if (response->Status() != 206 || platform::net::ContentRangeStart(*response) != present) {
          throw std::runtime_error(fmt::format("the file's server answered {}", response->Status()));
        }
        std::vector<uint8_t> block(kBlockBytes);
        for (;;) {
          const size_t n = response->ReadChunk(block.data(), block.size(), cancel);
          // Zero bytes means the end of the body. On a stop the block just read is discarded, and
          // the file remains a prefix from which the next attempt resumes.
          if (n == 0 || isStop) break;
          out.Append(block.data(), n);
          present += static_cast<int64_t>(n);
          progress_ = address.size > 0 ? static_cast<float>(present) / static_cast<float>(address.size) : 1.0f;
          if (pg) pg(progress_);
        }
      }
    }
    // Also reached without a GET when the file was already complete. After a real transfer the
    // callback can receive 1 twice: from the loop, before done_ is set, and again here.
    if (present == address.size) {
      progress_ = 1.0f;
      done_ = true;
      if (pg) pg(progress_);
    } else if (!isStop) {
      platform::Log::Warning(fmt::format("HttpDownLoad: {} has {} of {} bytes", fileName, present, address.size));
    }
  } catch (const platform::OperationCancelled&) {
    platform::Log::Info("HttpDownLoad: stopped");
  } catch (const platform::net::NetError& e) {
    // A cancellation can also arrive as a network error, and it is logged as a stop rather than a
    // failure. Exceptions are caught here because one leaving a thread function terminates the
    // program.
    if (e.Kind() == platform::net::NetErrorKind::Cancelled) platform::Log::Info("HttpDownLoad: stopped");
    else platform::Log::Error(std::string("HttpDownLoad: ") + e.what());
  } catch (const std::exception& e) {
    platform::Log::Error(std::string("HttpDownLoad: ") + e.what());
  }
  // Cleared last, after the file is closed and the outcome logged; the thread still needs a Join.
  running_ = false;
}
