#pragma once
// A screen-overlay canvas of 500 buttons with labels (25 columns by 20 rows) and an event system, for benchmarks.

#include <string>

#include "platform/testing/headless_engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace platform::bench {

inline constexpr int kColumns = 25;
inline constexpr int kRows = 20;

inline void BuildControlGrid(Engine& engine);

// A headless engine holding the grid, one frame run so that everything has started.
struct ControlGridScene {
  ControlGridScene() {
    BuildControlGrid(h.engine());
    h.RunFrames(1);
  }
  Engine& engine() { return h.engine(); }
  testing::HeadlessEngine h;
};

inline void BuildControlGrid(Engine& engine) {
  GameObject* system = engine.CreateObject("EventSystem");
  system->AddComponent<EventSystem>();
  system->AddComponent<InputModule>();
  auto* canvas = engine.CreateObject("Canvas")->AddComponent<Canvas>();
  for (int i = 0; i < kColumns * kRows; ++i) {
    GameObject* o = engine.CreateObject("Control " + std::to_string(i), &canvas->gameObject());
    o->AddComponent<RectTransform>()->Place(
        {0, 0}, {25.0f + 50.0f * static_cast<float>(i % kColumns), 18.0f + 36.0f * static_cast<float>(i / kColumns)},
        {46, 32});
    o->AddComponent<Image>()->color = {0.3f, 0.5f, 0.9f, 1};
    o->AddComponent<Button>();
    GameObject* label = engine.CreateObject("Label", o);
    label->AddComponent<RectTransform>()->Stretch();
    auto* text = label->AddComponent<Text>();
    text->SetText(std::to_string(i) + "拼");
    text->font_size = 14;
  }
}

}  // namespace platform::bench
