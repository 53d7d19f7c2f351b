#pragma once
// Builds zip containers in memory for bundle tests, and finds the header fields that the damage tests change.

#include <zip.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/asset.h"

namespace platform::testing {

struct ZipEntry {
  std::string name;
  std::string content;
  bool deflate = true;
};

inline Bytes MakeZip(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("zip_open_from_source failed");
  for (const ZipEntry& e : entries) {
    zip_source_t* source = zip_source_buffer(zip, e.content.data(), e.content.size(), 0);
    const zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  if (zip_close(zip) != 0) throw std::runtime_error("zip_close failed");
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  Bytes bytes(static_cast<size_t>(zip_source_tell(buffer)));
  zip_source_seek(buffer, 0, SEEK_SET);
  zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

// Offset of the first header with the 4-byte little-endian signature, or npos.
inline size_t FindSignature(const Bytes& bytes, uint32_t signature) {
  for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
    uint32_t v;
    std::memcpy(&v, &bytes[i], 4);
    if (v == signature) return i;
  }
  return std::string::npos;
}
inline constexpr uint32_t kLocalHeader = 0x04034b50;
inline constexpr uint32_t kCentralHeader = 0x02014b50;
// Offsets of the uncompressed-size field and the checksum within each header.
inline constexpr size_t kLocalSize = 22, kCentralSize = 24, kLocalCrc = 14, kCentralCrc = 16;

inline void Put32(Bytes& bytes, size_t offset, uint32_t value) { std::memcpy(&bytes[offset], &value, 4); }
inline uint32_t Get32(const Bytes& bytes, size_t offset) {
  uint32_t v;
  std::memcpy(&v, &bytes[offset], 4);
  return v;
}

inline Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

}  // namespace platform::testing
