#pragma once
// A text asset: the bytes of a file as they are, and its text with a leading UTF-8 byte-order mark removed.
// Made from .txt, .json, .bytes, .csv, .xml, .html, .htm and .yaml files. Main thread only.

#include <string>
#include <string_view>

#include "platform/assets/asset.h"

namespace platform {

class TextAsset final : public Asset {
 public:
  TextAsset(std::string name, Bytes bytes);
  static const AssetKind& Kind();

  // The text, without a leading byte-order mark; not checked for valid UTF-8.
  std::string_view Text() const;
  const Bytes& GetBytes() const { return bytes_; }

 private:
  void ReleaseData() override;
  Bytes bytes_;
};

}  // namespace platform
