// The generated media as the application reads them: the assembled built-in resources decode, with real
// lengths.
#include <gtest/gtest.h>

#include "platform/assets/audio_clip.h"
#include "platform/assets/resources.h"
#include "platform/assets/texture.h"
#include "platform/core/paths.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_engine.h"

namespace {

// Two assets of different types share one resource name, and the type given to Load decides which
// is returned.
TEST(GeneratedMedia, TheMenuPlaceholderDecodesAsAVoiceAndAPictureUnderOneName) {
  platform::testing::HeadlessEngine h;
  platform::Paths::SetResourcesFolder(platform::testing::BuiltResources());
  platform::Resources::Reset();
  auto voice = platform::Resources::Load<platform::AudioClip>("Menu/develop");
  ASSERT_NE(voice, nullptr);
  // Wide bounds, in seconds: they catch an empty or absurd length without fixing the exact
  // duration of the voice.
  EXPECT_GT(voice->Length(), 1.0);
  EXPECT_LT(voice->Length(), 20.0);
  auto picture = platform::Resources::Load<platform::Sprite>("Menu/develop");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetTexture()->Width(), 256);
  EXPECT_EQ(picture->GetTexture()->Height(), 256);
  // A load can return an object and still have logged a problem, so the error log is checked too.
  EXPECT_TRUE(h.log().Lines(platform::LogLevel::Error).empty());
}

TEST(GeneratedMedia, TonesKeepTheLengthTheirRecipeGives) {
  platform::testing::HeadlessEngine h;
  platform::Paths::SetResourcesFolder(platform::testing::BuiltResources());
  platform::Resources::Reset();
  auto star = platform::Resources::Load<platform::AudioClip>("Menu/star_show");  // two tones of 0.09 s
  ASSERT_NE(star, nullptr);
  // Two tones of 0.09 s make 0.18 s. The tolerance accepts 0.10 to 0.26 s, so a clip with just one
  // of the tones, 0.09 s, fails.
  EXPECT_NEAR(star->Length(), 0.18, 0.08);
}

}  // namespace
