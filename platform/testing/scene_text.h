#pragma once
// Scene documents written inline in tests: builds a document's "objects" list, given as JSON text, into a scene.
// Parse failures throw, since they are faults of the test itself.

#include <stdexcept>
#include <string>

#include "platform/scene/document.h"

namespace platform::testing {

inline void BuildSceneText(Scene& scene, const std::string& objects_json) {
  const std::string text = "{\"objects\": " + objects_json + "}";
  std::string error;
  auto document = SceneDocument::Parse({"test", "test.scene.json", Bytes(text.begin(), text.end()), {}}, error);
  if (!document) throw std::runtime_error("test document does not parse: " + error);
  document->Build(scene);
}

}  // namespace platform::testing
