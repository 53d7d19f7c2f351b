#pragma once
// The frame benchmark fixture of the shell: a headless engine with the real menu canvas (the built-in resources
// assembled at build time) over a lesson part, as shell_test::MenuFixture makes it, its log kept from growing.
// The selection screens' benchmarks reuse it. Main thread only.

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/core/log.h"
#include "platform/input/key_code.h"
#include "platform/testing/headless_engine.h"
#include "tests/shell/support/menu_fixture.h"

namespace shell_bench {

// Where the benchmark finds the tree when it is not run through ctest: the folders it was built from.
inline void FindTheTree() {
  setenv("QEV_SOURCE_DIR", QEV_BENCH_SOURCE_DIR, 0);
  setenv("QEV_BINARY_DIR", QEV_BENCH_BINARY_DIR, 0);
}

class DropLog final : public platform::LogSink {
 public:
  void Write(platform::LogLevel, std::string_view) override {}
};

class MenuWorld {
 public:
  explicit MenuWorld(const std::string& first_scene = "RootScene") {
    FindTheTree();
    h_ = std::make_unique<platform::testing::HeadlessEngine>();
    menu_ = std::make_unique<shell_test::MenuFixture>(*h_, shell_test::MenuFixture::Options{first_scene});
    quiet_ = std::make_unique<platform::ScopedLogSink>(std::make_shared<DropLog>());
  }
  ~MenuWorld() {
    quiet_.reset();
    menu_.reset();
    h_.reset();
  }
  platform::testing::HeadlessEngine& Engine() { return *h_; }
  shell_test::MenuFixture& Menu() { return *menu_; }
  // Enters a part (not a unit's first one: no download) and waits for its intro dialog.
  void EnterPart(const std::vector<int>& loc) {
    Navigator::JumpTo(loc);
    menu_->Settle();
  }

 private:
  std::unique_ptr<platform::testing::HeadlessEngine> h_;
  std::unique_ptr<shell_test::MenuFixture> menu_;
  std::unique_ptr<platform::ScopedLogSink> quiet_;
};

}  // namespace shell_bench
