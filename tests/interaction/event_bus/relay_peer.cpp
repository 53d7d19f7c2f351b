// The second device of the relay test: joins the event network of the fake library as a board, sends one text
// from its test panel and waits until its panel shows the expected lines, which it prints.
//   relay_peer PORT NAME TEXT EXPECTED_LINE...
// Exit status 0 when every expected line came, 1 when not in time, 2 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "foundation/corvix/cor_global.h"
#include "interaction/event_bus/init_params.h"
#include "platform/native/fake/fake_native_control.h"
#include "platform/native/native_library.h"
#include "tests/interaction/event_bus/relay_panel.h"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const int port = std::atoi(argv[1]);
  setenv("QEV_DEVICE_NAME", argv[2], 1);
  platform::native::NativeLibrary::SetPath(platform::native::testing::FakeNativePath());
  platform::native::testing::FakeNativeControl fake;
  fake.useNetwork(1);
  int status = 1;
  {
    platform::testing::HeadlessEngine h;
    CorvixEngine::CorGlobal::setInstance(std::make_shared<CorvixEngine::InitParams>(
        CorvixEngine::InitParams{static_cast<int32_t>(CorvixEngine::EventSystem::Role::BOARD), "127.0.0.1", port}));
    kit_test::RelayPanel panel(h);
    const bool connected = panel.RunUntil([&] { return fake.clientConnected() == 1; });
    if (connected) panel.Send(argv[3]);
    const bool shown = connected && panel.RunUntil([&] {
      for (int i = 4; i < argc; ++i)
        if (!panel.Shows(argv[i])) return false;
      return true;
    });
    std::cout << panel.ttt->GetText() << std::endl;
    if (!shown)
      for (const auto& entry : h.log().Entries()) std::cerr << entry.text << "\n";
    status = shown ? 0 : 1;
    CorvixEngine::EventSystem::EventCore::ResetRun();
  }
  fake.reset();
  return status;
}
