#pragma once
// A test panel (TempEventTest with its text and input field) on a headless engine, for the two processes that
// talk over the fake library's relay: the test itself and relay_peer.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "interaction/event_bus/temp_event_test.h"
#include "platform/testing/headless_engine.h"

namespace kit_test {

struct RelayPanel {
  explicit RelayPanel(platform::testing::HeadlessEngine& h) : h(h) {
    platform::GameObject* panel = h.engine().CreateObject("Panel");
    ttt = h.engine().CreateObject("ttt", panel)->AddComponent<platform::Text>();
    input = h.engine().CreateObject("input", panel)->AddComponent<platform::InputField>();
    test = panel->AddComponent<CorvixEngine::TempEventTest>();
    test->ttt = ttt->HandleAs<platform::Text>();
    test->input = input->HandleAs<platform::InputField>();
  }
  void Send(const std::string& text) {
    input->SetText(text);
    test->Input();
  }
  bool Shows(const std::string& line) const {
    return ("\n" + ttt->GetText() + "\n").find("\n" + line + "\n") != std::string::npos;
  }
  // Runs frames (with a little real time between them for the relay's threads) until done() or a generous
  // deadline; whether done() held.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      h.RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  platform::testing::HeadlessEngine& h;
  platform::Text* ttt;
  platform::InputField* input;
  CorvixEngine::TempEventTest* test;
};

}  // namespace kit_test
