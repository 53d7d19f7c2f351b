/*
 * Checks that a struct's Describe names its fields in order and that EnumNames maps enum values to
 * names and back.
 */
#include "platform/core/describe.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

enum class Mode { Off = 0, On = 3 };

struct Sample {
  int count = 0;
  std::string label;
  Mode mode = Mode::Off;
  template <typename V>
  void Describe(V& v) {
    v.Field("count", count);
    v.Field("label", label);
    v.Field("mode", mode);
  }
};

}  // namespace

// The unnamed namespace is closed for this, because a specialisation has to stand in a namespace
// that encloses its template.
template <>
struct EnumNames<Mode> {
  static constexpr std::array<std::pair<Mode, std::string_view>, 2> kValues{{{Mode::Off, "Off"}, {Mode::On, "On"}}};
};

namespace {

TEST(Describe, FieldsComeInDeclarationOrder) {
  Sample s;
  EXPECT_EQ(FieldNames(s), (std::vector<std::string>{"count", "label", "mode"}));
}

TEST(Describe, EnumNamesBothWays) {
  EXPECT_EQ(EnumToName(Mode::On), "On");
  // 7 is a legal value of the enum's type but has no entry in the table.
  EXPECT_EQ(EnumToName(static_cast<Mode>(7)), std::nullopt);
  EXPECT_EQ(EnumFromName<Mode>("Off"), Mode::Off);
  EXPECT_EQ(EnumFromName<Mode>("off"), std::nullopt);
}

}  // namespace
}  // namespace platform
