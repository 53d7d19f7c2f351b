// Asset information (address, size and digest of a file under the asset folder) and ranged downloads of the
// files.

#include <httplib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <fmt/format.h>

#include "platform/codec/md5.h"
#include "routes/routes.h"

namespace backend {
namespace {

std::string PercentEncodePath(const std::string& path) {
  std::string out;
  // Unsigned, because isalnum is undefined for negative values. Slashes stay as separators: "a
  // b/é" in UTF-8 becomes "a%20b/%C3%A9".
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
      out.push_back(static_cast<char>(c));
    else out += fmt::format("%{:02X}", c);
  }
  return out;
}

// A server path of the asset folder: relative, without empty, "." or ".." segments.
bool IsSafeAssetPath(const std::string& path) {
  if (path.empty() || path.size() > 512 || path.front() == '/' || path.find('\\') != std::string::npos ||
      path.find('\0') != std::string::npos)
    return false;
  size_t start = 0;
  // The bound includes size() so that a trailing slash is caught: for "a/" the second round starts
  // at 2, finds an empty segment and refuses the path.
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

std::optional<std::filesystem::path> AssetFile(const Context& ctx, const std::string& path) {
  // Must precede the join: an absolute right-hand path would replace the asset folder, and ".."
  // would climb out of it.
  if (!IsSafeAssetPath(path)) return std::nullopt;
  auto file = ctx.options.asset_folder / path;
  std::error_code error;
  // The error_code overload reports failures as "not a file" instead of throwing.
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  return file;
}

// Both records carry the same four texts; "get_asset_info2" answers the digest too.
OperationHandler AssetInfo(Context& ctx, bool with_md5) {
  return [&ctx, with_md5](const json& body, const std::optional<Fault>& fault) {
    // All four texts must be present though only asset_path is used; this also makes the
    // dereference below valid.
    if (const char* missing = MissingText(body, {"app_version", "deviceModel", "operatingSystem", "asset_path"}))
      return Error(400, fmt::format("\"{}\" (text) is required", missing));
    const std::string path = *TextField(body, "asset_path");
    const auto file = AssetFile(ctx, path);
    if (!file) return Error(404, "no such asset");
    const std::string url = ctx.base_url + "/files/" + PercentEncodePath(path);
    const auto size = std::filesystem::file_size(*file);
    if (!with_md5) return JsonReply(200, {{"url", url}, {"size", size}});
    std::string md5 = ctx.Md5Of(path, *file);
    // Digesting another text gives a value that has the form of a digest but does not match the
    // file. Upper-casing comes afterwards, so both faults can apply together.
    if (fault && fault->wrong_digest) md5 = platform::codec::Md5Hex("not " + md5);
    if (fault && fault->upper_digest)
      for (auto& c : md5) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return JsonReply(200, {{"url", url}, {"md5", md5}, {"size", size}});
  };
}

void RefuseRange(httplib::Response& res, uint64_t size) {
  res.status = 416;
  res.set_header("Content-Range", fmt::format("bytes */{}", size));
}

void ServeFile(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string path = req.matches[1];
  // Faults are looked up by the whole request path, including "/files/", not by the asset path.
  const auto fault = ctx.faults.Take(req.path);
  // Ranges are answered here, so the library's own range handling stays out of the faults' way.
  const_cast<httplib::Request&>(req).ranges.clear();
  const auto file = AssetFile(ctx, path);
  if (!file) {
    Send(ctx, res, TextReply(404, "no such file"), fault, false);
    return;
  }
  // Send applies the fault's delay itself, so this branch must come before the sleep below, or the
  // delay would be served twice.
  if (fault && fault->status) {
    Send(ctx, res, {}, fault, false);
    return;
  }
  if (fault && fault->delay_ms > 0 && !ctx.Sleep(fault->delay_ms)) return;
  const uint64_t size = std::filesystem::file_size(*file);
  uint64_t from = 0;
  const std::string range = req.get_header_value("Range");
  if (!range.empty() && !(fault && fault->ignore_range)) {
    unsigned long long start = 0;
    char dash = 0;
    // Needs a start and a dash: "bytes=500-" reads both, while "bytes=500" reads one item and gets
    // 416. An end position is not read; the reply runs to the end of the file.
    if (std::sscanf(range.c_str(), "bytes=%llu%c", &start, &dash) != 2 || dash != '-') return RefuseRange(res, size);
    // For 1000 bytes, 999 is the last valid start. An empty file still accepts a start of 0.
    if (start >= size && !(start == 0 && size == 0)) return RefuseRange(res, size);
    from = start;
    res.status = 206;
    // A start of 400 in a 1000-byte file gives "bytes 400-999/1000" and a body of 600 bytes.
    res.set_header("Content-Range", fmt::format("bytes {}-{}/{}", from, size == 0 ? 0 : size - 1, size));
  } else {
    res.status = 200;
  }
  res.set_header("Accept-Ranges", "bytes");
  // The reader below shares ownership, because it runs after this function has returned.
  auto stream = std::make_shared<std::ifstream>(*file, std::ios::binary);
  // Body offsets begin at the range start, so with from 400 a drop after 100 bytes ends the
  // transfer at file byte 500.
  SetBody(
      ctx, res, size - from, "application/octet-stream",
      [stream, from](uint64_t offset, char* out, size_t n) {
        // A read that met the end of the file leaves the fail bit set, and every later seek and
        // read would fail without this.
        stream->clear();
        stream->seekg(static_cast<std::streamoff>(from + offset));
        stream->read(out, static_cast<std::streamsize>(n));
        return static_cast<size_t>(stream->gcount());
      },
      fault);
}

}  // namespace

void AddAssetRoutes(Router& router) {
  Context& ctx = router.Ctx();
  router.Operation("/qev/v1/get_asset_info2", Bom::Without, AssetInfo(ctx, true));
  router.Operation("/qev/v1/get_asset_info", Bom::Without, AssetInfo(ctx, false));
  // The group takes slashes too, so files in subfolders are reached; AssetFile does the path
  // checks.
  router.Add(Method::Get, R"(/files/(.+))",
             [&ctx](const httplib::Request& req, httplib::Response& res) { ServeFile(ctx, req, res); });
}

}  // namespace backend
