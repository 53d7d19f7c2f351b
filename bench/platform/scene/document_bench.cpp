// Loading a scene document of 500 and of 4,000 objects: parsing, building (objects, components, fields,
// references, creation hooks), and the whole plain load through the engine, which also unloads the previous
// copy. Items are objects: the cost per object should not grow with the count.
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

// A head object, then groups of 24 children under one root each, until the document holds `count` objects;
// each object has a Mover whose target names another object of the document.
std::string SampleDocument(int count) {
  std::string text = R"({"objects": [{"name": "Head", "components": [{"type": "bench.Mover"}]})";
  int objects = 1;
  for (int g = 0; objects < count; ++g, ++objects) {
    const std::string group = "Group" + std::to_string(g);
    text += R"(, {"name": ")" + group + R"(", "position": [1, 2, 0], "children": [)";
    for (int c = 0; c < 24 && objects + 1 < count; ++c, ++objects) {
      if (c) text += ", ";
      text += R"({"name": "Item)" + std::to_string(c) + R"(", "position": [)" + std::to_string(c) +
              R"(, 0, 0], "rotation": [0, 0, 15], "components": [{"type": "bench.Mover", "fields": {"speed": 2.5,
              "direction": [1, 0, 0], "label": "item", "target": ")" +
              group + "/Item" + std::to_string(c ? c - 1 : 0) + R"(", "steps": [1, 2, 3]}}]})";
    }
    text += "]}";
  }
  text += "]}";
  if (objects != count) throw std::logic_error("the sample must hold " + std::to_string(count) + " objects");
  return text;
}

AssetSource Source(const std::string& text) { return {"Big", "bench", Bytes(text.begin(), text.end()), {}}; }

void BM_ParseSceneDocument(benchmark::State& state) {
  const std::string text = SampleDocument(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(SceneDocument::Parse(Source(text), error));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseSceneDocument)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_BuildSceneDocument(benchmark::State& state) {
  ComponentRegistry::Shared().Register<Mover>("bench.Mover");
  Engine engine;
  std::string error;
  auto doc = SceneDocument::Parse(Source(SampleDocument(static_cast<int>(state.range(0)))), error);
  for (auto _ : state) {
    doc->Build(engine.ActiveScene());
    state.PauseTiming();
    for (GameObject* root : engine.ActiveScene().RootObjects()) engine.DestroyImmediate(root);
    engine.RunFrame(1.0 / 64);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildSceneDocument)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_LoadSceneDocumentThroughTheEngine(benchmark::State& state) {
  ComponentRegistry::Shared().Register<Mover>("bench.Mover");
  Engine engine;
  const std::string text = SampleDocument(static_cast<int>(state.range(0)));
  engine.RegisterScene("Big", [&text](Scene& scene) {
    std::string error;
    SceneDocument::Parse(Source(text), error)->Build(scene);
  });
  for (auto _ : state) {
    engine.LoadSceneImmediate("Big");
    engine.RunFrame(1.0 / 64);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadSceneDocumentThroughTheEngine)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
