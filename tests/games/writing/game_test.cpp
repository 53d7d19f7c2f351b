// The writing game's rounds in its scene from the unit bundle, driven as the shell drives it.
#include <gtest/gtest.h>

#include "tests/games/writing/writing_fixture.h"

namespace writing_test {
namespace {

using PY_Jiayouzhan::GameController;

TEST(WritingGame, ASmokeRun) {
  platform::testing::HeadlessEngine h;
  WritingFixture f(h);
  ASSERT_TRUE(f.Loaded());
  EXPECT_EQ(f.C().question_Lis.size(), 8u);
  f.Start();
  EXPECT_TRUE(f.UntilPicking());
  for (const auto& line : h.log().Lines(platform::LogLevel::Error)) ADD_FAILURE() << line;
  for (const auto& line : h.log().Lines(platform::LogLevel::Warning)) std::cout << line << "\n";
}

}  // namespace
}  // namespace writing_test
