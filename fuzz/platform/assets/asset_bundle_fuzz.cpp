// The asset bundle reader, fed the containers that downloads bring. Each input is opened as a bundle, and is also
// packed, whole, as every entry of a second, sound container (so that damaged pictures, sounds and documents reach
// their decoders past the container's checksums). Every entry is loaded as every kind its name fits (text, texture,
// sprite, audio clip, scene document, object template), and the bundle is unloaded with its objects. For every input:
//   - a container that opens lists entries it holds, each found by its name in any letter case, and a second load of an
//     entry gives the same object;
//   - what a load gives is whole (a texture's pixels match its size, a clip's samples its channels);
//   - unloading takes the bundle out of the open list and releases every object loaded from it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/assets/asset_bundle.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/text_asset.h"
#include "platform/assets/texture.h"
#include "platform/core/text.h"
#include "platform/scene/document.h"

namespace {

using qev_fuzz::Check;

const std::vector<const platform::AssetKind*>& Kinds() {
  static const std::vector<const platform::AssetKind*> kinds{
      &platform::TextAsset::Kind(), &platform::Texture::Kind(),       &platform::Sprite::Kind(),
      &platform::AudioClip::Kind(), &platform::SceneDocument::Kind(), &platform::ObjectTemplate::Kind()};
  return kinds;
}

void CheckWhole(const platform::Asset& asset, const std::string& name) {
  if (const auto* texture = dynamic_cast<const platform::Texture*>(&asset)) {
    Check(texture->Width() > 0 && texture->Height() > 0, "a texture without pixels: " + name);
    Check(texture->Rgba().size() == static_cast<size_t>(texture->Width()) * texture->Height() * 4,
          "a texture whose pixels do not match its size: " + name);
  }
  if (const auto* clip = dynamic_cast<const platform::AudioClip*>(&asset)) {
    Check(clip->Channels() >= 1 && clip->SampleRate() >= 1, "a clip without channels or rate: " + name);
    Check(clip->Length() >= 0, "a clip of negative length: " + name);
  }
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put(platform::Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A zip container of stored (uncompressed) entries that all hold the same bytes.
platform::Bytes StoredZip(const std::vector<std::string>& names, const std::uint8_t* data, std::size_t size) {
  const std::uint32_t crc = Crc32(data, size);
  const auto length = static_cast<std::uint32_t>(size);
  platform::Bytes zip, directory;
  for (const std::string& name : names) {
    const auto offset = static_cast<std::uint32_t>(zip.size());
    Put(zip, 0x04034b50, 4);  // local header: version, flags, method, time, date
    for (std::uint32_t v : {20u, 0u, 0u, 0u, 0x21u}) Put(zip, v, 2);
    Put(zip, crc, 4);
    Put(zip, length, 4);
    Put(zip, length, 4);
    Put(zip, static_cast<std::uint32_t>(name.size()), 2);
    Put(zip, 0, 2);
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), data, data + size);
    Put(directory, 0x02014b50, 4);  // central header: made by, needed, flags, method, time, date
    for (std::uint32_t v : {20u, 20u, 0u, 0u, 0u, 0x21u}) Put(directory, v, 2);
    Put(directory, crc, 4);
    Put(directory, length, 4);
    Put(directory, length, 4);
    Put(directory, static_cast<std::uint32_t>(name.size()), 2);
    for (int field = 0; field < 4; ++field) Put(directory, 0, 2);  // extra, comment, disk, internal attributes
    Put(directory, 0, 4);                                          // external attributes
    Put(directory, offset, 4);
    directory.insert(directory.end(), name.begin(), name.end());
  }
  const auto directory_offset = static_cast<std::uint32_t>(zip.size());
  zip.insert(zip.end(), directory.begin(), directory.end());
  Put(zip, 0x06054b50, 4);  // end of the central directory
  Put(zip, 0, 2);
  Put(zip, 0, 2);
  Put(zip, static_cast<std::uint32_t>(names.size()), 2);
  Put(zip, static_cast<std::uint32_t>(names.size()), 2);
  Put(zip, static_cast<std::uint32_t>(directory.size()), 4);
  Put(zip, directory_offset, 4);
  Put(zip, 0, 2);
  return zip;
}

bool IsOpen(const std::shared_ptr<platform::AssetBundle>& bundle) {
  for (const auto& open : platform::AssetBundle::OpenBundles())
    if (open == bundle) return true;
  return false;
}

void ReadWholeBundle(platform::Bytes bytes) {
  auto bundle = platform::AssetBundle::OpenBytes(std::move(bytes), "fuzz input");
  if (!bundle) return;
  Check(IsOpen(bundle), "an opened bundle is not in the open list");

  std::vector<std::shared_ptr<platform::Asset>> loaded;
  for (const std::string& name : bundle->Names()) {
    Check(bundle->Contains(name), "a listed entry is not contained: " + name);
    Check(bundle->Contains(UpperAscii(name)), "an entry not found in upper case: " + name);
    for (const platform::AssetKind* kind : Kinds()) {
      if (kind->SuffixOf(name).empty()) continue;
      auto asset = bundle->Load(*kind, name);
      if (!asset) continue;
      CheckWhole(*asset, name);
      Check(bundle->Load(*kind, platform::text::ToLowerAscii(name)) == asset, "a second load differs: " + name);
      loaded.push_back(std::move(asset));
    }
  }
  (void)platform::FindBundleScene("fuzz");

  bundle->Unload(true);
  Check(!IsOpen(bundle), "an unloaded bundle is still open");
  for (const auto& asset : loaded) Check(asset->IsUnloaded(), "an object outlived its unloaded bundle");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qev_fuzz::QuietLog();
  ReadWholeBundle(platform::Bytes(data, data + size));
  static const std::vector<std::string> kEntries{"e.txt", "e.png", "e.jpg",        "e.wav",
                                                 "e.ogg", "e.mp3", "e.scene.json", "e.prefab"};
  ReadWholeBundle(StoredZip(kEntries, data, size));
  return 0;
}
