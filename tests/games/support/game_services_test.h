#pragma once
// A game's suite against the local backend: the services fixture (one backend per suite, a logged-in account on
// demand, Pump and Settle, the backend's own view of the per-user values through backend_->KeyData and
// SetKeyData) with a GameFixture over its engine.
//
//   class QuizStoreTest : public games_test::GameServicesTest {};
//   TEST_F(QuizStoreTest, StarsAreKept) {
//     const int32_t account = LogInNewAccount();
//     backend_->SetKeyData(account, "stars", R"({"2":3})");
//     ... Game().LoadScene(...); Pump([&] { ... }); ...
//     EXPECT_EQ(backend_->KeyData(account, "stars"), R"({"2":3})");
//   }
//
// Pump settles the network between frames and then runs one frame of 1/64 s, so game time passes with it.

#include <optional>

#include "tests/games/support/game_fixture.h"
#include "tests/services/services_fixture.h"

namespace games_test {

class GameServicesTest : public services_test::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    game_.emplace(Engine(), GameFixture::Options{.seed = 1, .stand_in_root_scene = true, .backend_nowhere = false});
  }
  void TearDown() override {
    game_.reset();
    ServicesTest::TearDown();
  }
  GameFixture& Game() { return *game_; }

 private:
  std::optional<GameFixture> game_;
};

}  // namespace games_test
