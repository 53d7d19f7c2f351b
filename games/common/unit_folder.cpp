/*
 * Turns a unit id into a number and builds from it the media folder and the data key. UnitFolder
 * and UnitKey both go through UnitNumber, so they accept the same ids and differ only in format
 * and fallback: "M03" gives "03" and "M3".
 */
#include "games/common/unit_folder.h"

#include <charconv>

#include <fmt/format.h>

#include "platform/core/log.h"

namespace games {
namespace {

std::string_view WithoutLeadingMs(std::string_view id) {
  const size_t first = id.find_first_not_of('M');
  // An id of nothing but "M"s has no such position, and substr would throw on npos. The view
  // points into id's characters, so it must not outlive them.
  return first == std::string_view::npos ? std::string_view() : id.substr(first);
}

std::optional<int> DecimalOfAtLeastOne(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // For "3x" parsing stops at the x, before end, so the text is refused, as are 0 and negative
  // numbers.
  if (text.empty() || error != std::errc() || stop != end || value < 1) return std::nullopt;
  return value;
}

bool Present(const std::optional<std::string>& unit_id) { return unit_id && !unit_id->empty(); }

std::string Named(const std::optional<std::string>& unit_id) {
  return Present(unit_id) ? fmt::format("\"{}\"", *unit_id) : "missing";
}

}  // namespace

std::optional<int> UnitNumber(const std::optional<std::string>& unit_id) {
  if (!Present(unit_id)) return std::nullopt;
  return DecimalOfAtLeastOne(WithoutLeadingMs(*unit_id));
}

std::string FolderOfUnit(int unit) { return fmt::format("{:02d}", unit); }

std::string UnitFolder(const std::optional<std::string>& unit_id, std::string_view fallback) {
  // Logged before the id is read, so valid ids write these lines too.
  platform::Log::Error(unit_id.value_or("") + "传的序号是啥");
  if (Present(unit_id)) platform::Log::Error(std::string(WithoutLeadingMs(*unit_id)) + "传的序号是啥1");
  if (const std::optional<int> unit = UnitNumber(unit_id)) return FolderOfUnit(*unit);
  platform::Log::Warning(fmt::format("unit id {} names no unit: the media folder is \"{}\"", Named(unit_id), fallback));
  return std::string(fallback);
}

std::string UnitKey(const std::optional<std::string>& unit_id, std::string_view fallback) {
  if (const std::optional<int> unit = UnitNumber(unit_id)) return fmt::format("M{}", *unit);
  platform::Log::Warning(fmt::format("unit id {} names no unit: the data key is \"{}\"", Named(unit_id), fallback));
  return std::string(fallback);
}

std::string UnitMediaRoot(std::string_view folder, std::string_view prefix) {
  return fmt::format("{}{}/", prefix, folder);
}

}  // namespace games
