#include "platform/assets/text_asset.h"

namespace platform {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::shared_ptr<Asset> DecodeText(AssetSource source, std::string&) {
  return std::make_shared<TextAsset>(std::move(source.name), std::move(source.bytes));
}

}  // namespace

TextAsset::TextAsset(std::string name, Bytes bytes) : Asset(std::move(name)), bytes_(std::move(bytes)) {}

const AssetKind& TextAsset::Kind() {
  static const AssetKind kind{"text", {".txt", ".json", ".bytes", ".csv", ".xml", ".html", ".htm", ".yaml"}, DecodeText};
  return kind;
}

std::string_view TextAsset::Text() const {
  std::string_view all(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
  if (all.substr(0, kByteOrderMark.size()) == kByteOrderMark) all.remove_prefix(kByteOrderMark.size());
  return all;
}

void TextAsset::ReleaseData() { Bytes().swap(bytes_); }

}  // namespace platform
