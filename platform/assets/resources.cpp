/*
 * Finds a built-in file by trying the kind's suffixes against a cached listing, decodes it and
 * keeps the object under its (kind, path) key. The listing, the loaded objects and a scratch
 * string live in one process-wide state without a lock. Provide puts objects straight into the
 * loaded table, which Load and Contains consult before the listing, so a provided object hides a
 * file of the same path.
 */
#include "platform/assets/resources.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

struct BuiltIn {
  std::optional<std::unordered_map<std::string, fs::path>> files;  // relative path with '/' -> file
  std::unordered_map<AssetKey, std::shared_ptr<Asset>, AssetKeyHash> loaded;
  std::string scratch;
};

BuiltIn& State() {
  static BuiltIn state;
  return state;
}

// The optional tells "not listed yet" from "listed and empty": a missing folder leaves an empty
// map, so the warning comes once and the disk is not asked again until Reset.
const std::unordered_map<std::string, fs::path>& Files() {
  BuiltIn& s = State();
  if (s.files) return *s.files;
  s.files.emplace();
  const fs::path root = Paths::ResourcesFolder();
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    Log::Warning("built-in resources folder \"" + root.string() + "\" not found");
    return *s.files;
  }
  // Keys are relative paths with forward slashes on every platform, so they match the strings that
  // Find builds.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) s.files->emplace(it->path().lexically_relative(root).generic_string(), it->path());
  return *s.files;
}

// The file of the kind under path, trying the kind's suffixes in order.
const std::pair<const std::string, fs::path>* Find(const AssetKind& kind, std::string_view path) {
  const auto& files = Files();
  // One shared string keeps its capacity between lookups, so trying several suffixes seldom
  // allocates.
  std::string& key = State().scratch;
  for (std::string_view suffix : kind.suffixes) {
    key.assign(path);
    key.append(suffix);
    if (auto it = files.find(key); it != files.end()) return &*it;
  }
  return nullptr;
}

std::optional<Bytes> ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

std::shared_ptr<Asset> Resources::Load(const AssetKind& kind, std::string_view path) {
  BuiltIn& s = State();
  AssetKey key{&kind, std::string(path)};
  if (auto it = s.loaded.find(key); it != s.loaded.end()) return it->second;
  const auto* file = Find(kind, path);
  if (!file) return nullptr;
  auto bytes = ReadWhole(file->second);
  if (!bytes) {
    Log::Error("built-in resource \"" + file->first + "\" could not be read");
    return nullptr;
  }
  const std::string_view relative = file->first;
  const size_t slash = relative.rfind('/');
  const std::string_view file_name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
  // The asset's name is the file name without folder and suffix: "Pictures/star.png" gives "star".
  AssetSource source{std::string(file_name.substr(0, file_name.size() - kind.SuffixOf(file_name).size())),
                     "built-in resource \"" + file->first + "\"",
                     std::move(*bytes),
                     {}};
  std::string error;
  std::shared_ptr<Asset> asset = kind.decode(std::move(source), error);
  if (!asset) {
    Log::Error("built-in resource \"" + file->first + "\" is not a valid " + std::string(kind.name) + ": " + error);
    return nullptr;
  }
  // Only a successful decode is stored; after a failure the next Load reads the file and logs the
  // error again.
  s.loaded.emplace(std::move(key), asset);
  return asset;
}

bool Resources::Contains(const AssetKind& kind, std::string_view path) {
  return State().loaded.contains(AssetKey{&kind, std::string(path)}) || Find(kind, path) != nullptr;
}

// A null asset removes the entry, so a file under that path, if there is one, answers again.
void Resources::Provide(const AssetKind& kind, std::string_view path, std::shared_ptr<Asset> asset) {
  AssetKey key{&kind, std::string(path)};
  if (asset) State().loaded.insert_or_assign(std::move(key), std::move(asset));
  else State().loaded.erase(key);
}

void Resources::Reset() {
  State().files.reset();
  State().loaded.clear();
}

}  // namespace platform
