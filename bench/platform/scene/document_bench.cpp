// Loading a scene document of 500 objects: parsing, building (objects, components, fields, references, creation
// hooks), and the whole plain load through the engine, which also unloads the previous copy.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/scene/component_registry.h"
#include "platform/scene/document.h"
#include "platform/scene/engine.h"

namespace platform {
namespace {

class Mover : public Component {
 public:
  float speed = 0;
  Vec3 direction;
  std::string label;
  Handle<GameObject> target;
  std::vector<int> steps;
  template <typename V>
  void Describe(V& v) {
    v.Field("speed", speed);
    v.Field("direction", direction);
    v.Field("label", label);
    v.Field("target", target);
    v.Field("steps", steps);
  }
};

// 20 groups of 24 children under one root each, plus the roots and a head object: 500 objects, each with a Mover
// whose target names another object of the document.
std::string FiveHundredObjects() {
  std::string text = R"({"objects": [{"name": "Head", "components": [{"type": "bench.Mover"}]})";
  int objects = 1;
  for (int g = 0; g < 20; ++g, ++objects) {
    const std::string group = "Group" + std::to_string(g);
    text += R"(, {"name": ")" + group + R"(", "position": [1, 2, 0], "children": [)";
    for (int c = 0; c < 24 && objects < 499; ++c, ++objects) {
      if (c) text += ", ";
      text += R"({"name": "Item)" + std::to_string(c) + R"(", "position": [)" + std::to_string(c) +
              R"(, 0, 0], "rotation": [0, 0, 15], "components": [{"type": "bench.Mover", "fields": {"speed": 2.5,
              "direction": [1, 0, 0], "label": "item", "target": ")" + group + "/Item" + std::to_string(c ? c - 1 : 0) +
              R"(", "steps": [1, 2, 3]}}]})";
    }
    text += "]}";
  }
  text += "]}";
  if (objects != 500) throw std::logic_error("the sample must hold 500 objects");
  return text;
}

AssetSource Source(const std::string& text) { return {"Big", "bench", Bytes(text.begin(), text.end()), {}}; }

void BM_ParseSceneDocument500(benchmark::State& state) {
  const std::string text = FiveHundredObjects();
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(SceneDocument::Parse(Source(text), error));
  }
}
BENCHMARK(BM_ParseSceneDocument500)->Unit(benchmark::kMillisecond);

void BM_BuildSceneDocument500(benchmark::State& state) {
  ComponentRegistry::Shared().Register<Mover>("bench.Mover");
  Engine engine;
  std::string error;
  auto doc = SceneDocument::Parse(Source(FiveHundredObjects()), error);
  for (auto _ : state) {
    doc->Build(engine.ActiveScene());
    state.PauseTiming();
    for (GameObject* root : engine.ActiveScene().RootObjects()) engine.DestroyImmediate(root);
    engine.RunFrame(1.0 / 64);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildSceneDocument500)->Unit(benchmark::kMillisecond);

void BM_LoadSceneDocument500ThroughTheEngine(benchmark::State& state) {
  ComponentRegistry::Shared().Register<Mover>("bench.Mover");
  Engine engine;
  const std::string text = FiveHundredObjects();
  engine.RegisterScene("Big", [&text](Scene& scene) {
    std::string error;
    SceneDocument::Parse(Source(text), error)->Build(scene);
  });
  for (auto _ : state) {
    engine.LoadSceneImmediate("Big");
    engine.RunFrame(1.0 / 64);
  }
}
BENCHMARK(BM_LoadSceneDocument500ThroughTheEngine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
