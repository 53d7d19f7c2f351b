/*
 * Fetches asset files into the cache folder, resuming an earlier partial download and checking the
 * MD5 before the file gets its final name. DownloadAsset maps the relative path to a local one,
 * asks GetAssetInfo for URL, size and hash, then hands over to RunDownload, which holds the side
 * file open for the whole job and calls FetchInto up to twice. The .part file is what survives a
 * failed or cancelled call: its length tells the next call where to go on.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fmt/format.h>

#include "platform/codec/md5.h"
#include "platform/core/exclusive_file.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/host/device_info.h"
#include "services/asset_info_request.h"
#include "services/cache_helper.h"
#include "services/cache_helper_internal.h"

using namespace cache_helper_detail;
using JsonMapper_1_0::JsonMapper;
using platform::CancellationToken;
using platform::Observable;
using platform::Task;
namespace fs = std::filesystem;

namespace {

const platform::host::DeviceInfo& Device() {
  static const platform::host::DeviceInfo info = platform::host::ReadDeviceInfo();
  return info;
}

// The download's side file: a second download of the same path fails when it opens it.
class SideFile : public platform::ExclusiveFile {
 public:
  static constexpr size_t kChunk = 1 << 20;  // bytes read at a time
  explicit SideFile(fs::path file) : ExclusiveFile(std::move(file), "is being downloaded already") {}

  // Adds the file's first `length` bytes to md5.
  void HashPrefix(platform::codec::BackgroundMd5& md5, int64_t length) const {
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(length, kChunk)));
    // The position moves on by what was really read. With full reads, a length of 2.5 MiB is taken
    // as 1, 1 and 0.5 MiB; a length of 0 reads nothing. A read of no bytes has to throw, or the
    // loop would stay at the same position for ever.
    for (int64_t at = 0; at < length;) {
      const size_t n = ReadAt(at, buffer.data(), static_cast<size_t>(std::min<int64_t>(length - at, kChunk)));
      if (n == 0) throw std::runtime_error(fmt::format("{} is shorter than {} bytes", Path().string(), length));
      md5.Update(buffer.data(), n);
      at += static_cast<int64_t>(n);
    }
  }
};

bool FileMatches(const fs::path& file, const CacheHelper::AssetInfo& info) {
  std::error_code error;
  // The size is compared first because that is cheap; only a file of the right length is read
  // through for its MD5. A failed file_size gives the largest uintmax_t, which cannot equal
  // info.size, since GetAssetInfo refuses negative sizes.
  if (!fs::is_regular_file(file, error) || fs::file_size(file, error) != static_cast<uintmax_t>(info.size))
    return false;
  std::ifstream in(file, std::ios::binary);
  return in && CacheHelper::CheckAssetMD5(in, info.md5);
}

// Exact comparison of a digest with the expected one; a mismatch is a warning naming both.
bool DigestMatches(const std::string& digest, const std::string& hash) {
  if (digest == hash) return true;
  platform::Log::Warning(fmt::format("md5 mismatch: {} != {}", digest, hash));
  return false;
}

// One fetch run: resumes the side file from its length and writes the reply's body at its end. Gives the
// digest of the whole file without reading it again: the bytes resumed from are hashed first, then each chunk
// as it arrives, on a thread of its own while the next chunks come in.
Task<std::string> FetchInto(SideFile* side, CacheHelper::AssetInfo info,
                            std::function<void(int64_t, int64_t)> cb_progress, CancellationToken cancel) {
  auto md5 = std::make_shared<platform::codec::BackgroundMd5>();
  const int64_t present = side->Size();
  // The side file already holds everything, so no request is made. An asset of size 0 also ends
  // here, with the digest of no bytes.
  if (present >= info.size) {
    side->HashPrefix(*md5, present);
    co_return md5->FinishHex();
  }
  auto request = NetworkHelper::CreateSimpleRequest(info.url, "GET", std::nullopt);
  request.http.range_from = present;
  NetworkHelper::Response response = co_await NetworkHelper::GetResponse(request, std::nullopt, {}, {}, {}, cancel);
  const int status = response->Status();
  // Nothing goes into md5 until the status is known: a 200 reply starts from byte 0, so the
  // resumed bytes must not be counted, while a 206 reply needs them hashed before its first chunk.
  // A 206 that starts elsewhere than at `present` is refused before anything is written.
  if (status == 200) {
    side->Truncate(0);  // the whole file came back, not the rest of it
  } else if (status != 206 || platform::net::ContentRangeStart(*response) != present) {
    throw BackendError("DownloadAsset/download");
  } else {
    side->HashPrefix(*md5, present);
  }
  const int64_t length = response->ContentLength();
  const int64_t size = info.size;
  auto received = std::make_shared<int64_t>(0);
  // The raw side pointer holds because RunDownload keeps the SideFile in its own frame while it
  // awaits this task. The counter is shared because std::function may copy the lambda.
  NetworkHelper::DataCallback write = [side, md5, received, length, size, cb_progress](const uint8_t* buffer,
                                                                                       size_t offset, size_t count) {
    side->Append(buffer + offset, count);
    md5->Update(buffer + offset, count);
    *received += static_cast<int64_t>(count);
    // size - length is what was there before this reply: with size 1000, 400 bytes present and a
    // length of 600, the first 100 bytes received give 500. The cap at size - 1 keeps the total
    // from being reported while the digest is still unchecked.
    const int64_t done = std::clamp<int64_t>(*received + size - length, 0, std::max<int64_t>(size - 1, 0));
    cb_progress(done, size);
  };
  co_await NetworkHelper::GetResponseData(response, {}, write, {}, {}, cancel);
  co_return md5->FinishHex();
}

Task<std::string> RunDownload(std::string path, fs::path local, CacheHelper::AssetInfo info,
                              std::function<void(int64_t, int64_t)> cb_progress, CancellationToken cancel) {
  platform::Log::Info(fmt::format("DownloadAsset to: \"{}\"", local.string()));
  std::error_code error;
  fs::create_directories(local.parent_path(), error);
  if (error)
    throw std::runtime_error(fmt::format("cannot create {}: {}", local.parent_path().string(), error.message()));
  // Opened before the local file is looked at, so a second download of the same path stops here
  // and touches neither file.
  SideFile side(fs::path(local.string() + ".part"));
  if (!FileMatches(local, info)) {
    // A side file of 1200 bytes for an asset of 1000 is cut to 1000. FetchInto then only hashes
    // it, and a wrong digest leads to the second run, which starts from an empty file.
    if (side.Size() > info.size) side.Truncate(info.size);
    std::exception_ptr failure;
    for (int run = 0; run < 2; ++run) {
      if (run == 1) side.Truncate(0);
      failure = nullptr;
      try {
        const std::string digest = co_await FetchInto(&side, info, cb_progress, cancel);
        if (!DigestMatches(digest, info.md5)) throw BackendError("DownloadAsset/md5");
      } catch (...) {
        failure = std::current_exception();
      }
      // On cancellation the loop ends before the side file is emptied, so the next call can resume
      // from it.
      if (!failure || cancel.IsCancellationRequested()) break;
    }
    if (failure) std::rethrow_exception(failure);
    side.Sync();
    // The rename replaces the name only: a bundle opened from the old file keeps reading it until it is closed.
    fs::rename(side.Path(), local);
  } else {
    fs::remove(side.Path(), error);
  }
  platform::Log::Info(fmt::format("DownloadAsset Done: \"{}\"", path));
  co_return local.string();
}

}  // namespace

std::optional<std::string> CacheHelper::LocalAssetPath(const std::string& path) {
  const fs::path relative(path);
  // An absolute operand would replace the cache folder in the / below, and a NUL would cut the
  // name short in system calls. The loop compares whole path parts, so "a/../b" is refused but
  // "a..b" is not.
  if (path.empty() || relative.is_absolute() || path.find('\0') != std::string::npos) return std::nullopt;
  for (const auto& part : relative)
    if (part == ".." || part == ".") return std::nullopt;
  return (platform::Paths::CacheFolder() / relative).string();
}

bool CacheHelper::CheckAssetMD5(std::istream& stream, const std::string& hash) {
  return DigestMatches(platform::codec::Md5HexOfStream(stream), hash);
}

Observable<CacheHelper::AssetInfo> CacheHelper::GetAssetInfo(const std::string& path) {
  return Observable<>::Defer([path] {
    const AssetInfoRequest body{std::string(AppConfig::Tag) + "-" + std::string(AppConfig::Version), Device().model,
                                Device().operating_system, path};
    return Post("get_asset_info2", ToJson(body)).Select([](const NetworkHelper::ResponseData& reply) {
      LogResponseData("GetAssetInfo", reply);
      if (reply.status_code != 200) Fail("GetAssetInfo");
      auto info = JsonMapper::ToObject<AssetInfo>(BodyOf(reply));
      if (info.size < 0 || info.url.empty()) Fail("GetAssetInfo");
      return info;
    });
  });
}

Observable<std::string> CacheHelper::DownloadAsset(const std::string& path,
                                                   std::function<void(int64_t done, int64_t total)> cb_progress) {
  const auto local = LocalAssetPath(path);
  if (!local) return Observable<>::Throw<std::string>(std::make_exception_ptr(BackendError("DownloadAsset/path")));
  return GetAssetInfo(path).SelectMany([path, local, cb_progress](const AssetInfo& info) {
    return Observable<>::FromTask([path, local, info, cb_progress](CancellationToken cancel) {
      return RunDownload(path, *local, info, cb_progress, cancel);
    });
  });
}
