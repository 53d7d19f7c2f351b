/*
 * Opens zip containers held in memory and hands out the assets decoded from their entries. Both
 * ways of opening end in Open, which has Index check every entry and build the name table, and
 * only then adds the bundle to the process-wide open list. Load finds an entry by lower-case name,
 * decodes it through the kind and remembers the result. The zip handle reads straight from bytes_,
 * so the bytes must stay in place until the handle is closed. A null archive_ marks a bundle as
 * unloaded.
 */
#include "platform/assets/asset_bundle.h"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"
#include "platform/core/text.h"

namespace platform {
namespace {

// One entry is decoded into memory whole; a larger one marks the container as unusable for this application.
constexpr uint64_t kMaxEntryBytes = uint64_t{256} << 20;

// The list owns its bundles: each stays alive until Unload erases it, even if callers have dropped
// theirs.
std::vector<std::shared_ptr<AssetBundle>>& OpenList() {
  static std::vector<std::shared_ptr<AssetBundle>> list;
  return list;
}

std::string ZipErrorText(zip_error_t* error) { return zip_error_strerror(error); }

}  // namespace

struct AssetBundle::Archive {
  zip_t* zip = nullptr;
  ~Archive() {
    // Discarding closes the container without writing anything back.
    if (zip) zip_discard(zip);
  }
};

AssetBundle::AssetBundle(std::string label, Bytes bytes) : label_(std::move(label)), bytes_(std::move(bytes)) {}

// Defined here because destroying archive_ needs the full Archive type, which the header only
// declares.
AssetBundle::~AssetBundle() = default;

std::shared_ptr<AssetBundle> AssetBundle::OpenFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Log::Error("asset bundle \"" + file.string() + "\" could not be opened: file not readable");
    return nullptr;
  }
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    Log::Error("asset bundle \"" + file.string() + "\" could not be opened: read error");
    return nullptr;
  }
  return Open(std::move(bytes), file.string());
}

std::shared_ptr<AssetBundle> AssetBundle::OpenBytes(Bytes bytes, std::string label) {
  return Open(std::move(bytes), std::move(label));
}

std::shared_ptr<AssetBundle> AssetBundle::Open(Bytes bytes, std::string label) {
  // The constructor is private, out of reach of make_shared. A bundle that fails to index is freed
  // on return and never enters the open list.
  std::shared_ptr<AssetBundle> bundle(new AssetBundle(std::move(label), std::move(bytes)));
  std::string error;
  if (!bundle->Index(error)) {
    Log::Error("asset bundle \"" + bundle->label_ + "\" could not be opened: " + error);
    return nullptr;
  }
  OpenList().push_back(bundle);
  return bundle;
}

bool AssetBundle::Index(std::string& error) {
  if (bytes_.empty()) {
    // libzip takes an empty input for an empty container; an empty file is a failed download, not a bundle.
    error = "empty file";
    return false;
  }
  zip_error_t zip_error;
  zip_error_init(&zip_error);
  // The 0 tells libzip not to free the buffer; it reads from bytes_ without taking ownership.
  zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &zip_error);
  if (!source) {
    error = ZipErrorText(&zip_error);
    zip_error_fini(&zip_error);
    return false;
  }
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zip_error);
  if (!zip) {
    error = ZipErrorText(&zip_error);
    // An opened archive takes over the source; after a failed opening it still belongs to this
    // method.
    zip_source_free(source);
    zip_error_fini(&zip_error);
    return false;
  }
  zip_error_fini(&zip_error);
  // Stored before the entries are walked: ReadEntry works through archive_, and the early returns
  // below leave the closing to its destructor.
  archive_ = std::make_unique<Archive>();
  archive_->zip = zip;

  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
        !(stat.valid & ZIP_STAT_SIZE)) {
      error = "entry " + std::to_string(i) + " unreadable";
      return false;
    }
    std::string name = stat.name;
    if (name.empty() || name.back() == '/') continue;  // folders
    if (stat.size > kMaxEntryBytes) {
      error = "entry \"" + name + "\" larger than " + std::to_string(kMaxEntryBytes >> 20) + " MiB";
      return false;
    }
    // Reading every entry through checks its sizes and checksum now, so loads never meet a damaged entry.
    if (!ReadEntry(static_cast<uint64_t>(i), nullptr, error)) {
      error = "entry \"" + name + "\" damaged: " + error;
      return false;
    }
    std::string lower = text::ToLowerAscii(name);
    if (by_lower_name_.count(lower)) {
      Log::Warning("asset bundle \"" + label_ + "\": entry \"" + name +
                   "\" differs from an earlier one only in case; "
                   "the earlier one is used");
      continue;
    }
    // The size before the push is the index the entry is about to get.
    by_lower_name_.emplace(std::move(lower), entries_.size());
    entries_.push_back({std::move(name), static_cast<uint64_t>(i)});
  }
  return true;
}

// Reads one entry to its end and compares the length with the declared size. A null out only
// checks the entry and keeps no bytes.
bool AssetBundle::ReadEntry(uint64_t index, Bytes* out, std::string& error) const {
  zip_stat_t stat;
  if (zip_stat_index(archive_->zip, index, 0, &stat) != 0) {
    error = zip_strerror(archive_->zip);
    return false;
  }
  zip_file_t* file = zip_fopen_index(archive_->zip, index, 0);
  if (!file) {
    error = zip_strerror(archive_->zip);
    return false;
  }
  // The extra byte exposes entries longer than declared: one declared as 10 bytes gets an 11-byte
  // buffer, so an overrun shows without unpacking the rest. It also keeps the buffer non-empty for
  // an empty entry, so a read of 0 means the end.
  Bytes scratch(std::min<uint64_t>(stat.size, 64 * 1024) + 1);
  if (out) out->reserve(stat.size);
  uint64_t total = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(file, scratch.data(), scratch.size());
    if (n < 0) {
      error = zip_file_strerror(file);
      zip_fclose(file);
      return false;
    }
    // Reading on until 0 matters: libzip compares the checksum when it reaches the end of the
    // data.
    if (n == 0) break;
    total += static_cast<uint64_t>(n);
    if (total > stat.size) break;
    if (out) out->insert(out->end(), scratch.begin(), scratch.begin() + n);
  }
  const int closed = zip_fclose(file);
  if (total != stat.size) {
    error = "holds " + std::to_string(total) + (total > stat.size ? " or more" : "") + " bytes, not the " +
            std::to_string(stat.size) + " it declares";
    return false;
  }
  if (closed != 0) {
    error = zip_error_strerror(zip_get_error(archive_->zip));
    return false;
  }
  return true;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::OpenBundles() { return OpenList(); }

void AssetBundle::UnloadAll(bool unload_loaded_objects) {
  // Works on a copy, since Unload erases from the list being walked.
  auto all = OpenList();
  for (auto& bundle : all) bundle->Unload(unload_loaded_objects);
}

std::vector<std::string> AssetBundle::Names() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& e : entries_) names.push_back(e.name);
  return names;
}

bool AssetBundle::Contains(std::string_view name) const {
  return !IsUnloaded() && by_lower_name_.count(text::ToLowerAscii(name)) > 0;
}

std::shared_ptr<Asset> AssetBundle::Load(const AssetKind& kind, std::string_view name) {
  if (IsUnloaded()) return nullptr;
  std::string lower = text::ToLowerAscii(name);
  auto found = by_lower_name_.find(lower);
  if (found == by_lower_name_.end()) return nullptr;
  const Entry& entry = entries_[found->second];
  const std::string_view suffix = kind.SuffixOf(entry.name);
  if (suffix.empty()) return nullptr;
  // The kind is part of the key, so one entry asked for as two kinds gives two objects, while
  // spellings that differ in case share one.
  AssetKey key{&kind, std::move(lower)};
  if (auto it = loaded_.find(key); it != loaded_.end()) return it->second;

  AssetSource source;
  const size_t slash = entry.name.rfind('/');
  const std::string_view file_name = std::string_view(entry.name).substr(slash == std::string::npos ? 0 : slash + 1);
  source.name = std::string(file_name.substr(0, file_name.size() - suffix.size()));
  source.location = "asset bundle \"" + label_ + "\", entry \"" + entry.name + "\"";
  // A weak reference, so that an asset keeping it does not form an ownership cycle with loaded_.
  source.bundle = weak_from_this();
  std::string error;
  std::shared_ptr<Asset> asset;
  if (ReadEntry(entry.index, &source.bytes, error)) asset = kind.decode(std::move(source), error);
  if (!asset) {
    Log::Error("asset bundle \"" + label_ + "\": entry \"" + entry.name + "\" is not a valid " +
               std::string(kind.name) + ": " + error);
    return nullptr;
  }
  // Only successes are remembered; an entry that fails to decode is tried and logged again on the
  // next Load.
  loaded_.emplace(std::move(key), asset);
  return asset;
}

void AssetBundle::Unload(bool unload_loaded_objects) {
  if (IsUnloaded()) return;
  const auto keep_alive = shared_from_this();  // the open list may hold the last reference
  auto& list = OpenList();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& b) { return b.get() == this; }), list.end());
  // The cache lets go of its objects either way; those not unloaded live on only while someone
  // else holds them.
  auto loaded = std::move(loaded_);
  loaded_.clear();
  if (unload_loaded_objects)
    for (auto& [key, asset] : loaded) asset->Unload();
  // The archive must close before bytes_ is freed, as it reads from that buffer.
  archive_.reset();
  entries_.clear();
  by_lower_name_.clear();
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  Bytes().swap(bytes_);
}

}  // namespace platform
