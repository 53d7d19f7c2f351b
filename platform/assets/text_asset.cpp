/*
 * Keeps a file's bytes unchanged and skips a byte-order mark when the text is read; decoding has
 * no failing case.
 */
#include "platform/assets/text_asset.h"

#include "platform/core/text.h"

namespace platform {
namespace {

std::shared_ptr<Asset> DecodeText(AssetSource source, std::string&) {
  return std::make_shared<TextAsset>(std::move(source.name), std::move(source.bytes));
}

}  // namespace

TextAsset::TextAsset(std::string name, Bytes bytes) : Asset(std::move(name)), bytes_(std::move(bytes)) {}

const AssetKind& TextAsset::Kind() {
  static const AssetKind kind{
      "text", {".txt", ".json", ".bytes", ".csv", ".xml", ".html", ".htm", ".yaml"}, DecodeText};
  return kind;
}

// The view points into bytes_, so it must not outlive the asset or the release of its data.
std::string_view TextAsset::Text() const {
  return text::WithoutByteOrderMark(std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()));
}

// Swapping with an empty temporary frees the buffer, where clear() could keep its capacity.
void TextAsset::ReleaseData() { Bytes().swap(bytes_); }

}  // namespace platform
