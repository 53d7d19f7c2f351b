#pragma once
// The lesson-selection scene's controller. Its static unit list outlives the scene: the in-game menu's back control
// and the lesson games read it, indexed by the unit index (Navigator::Location[0]).
//
// Main thread only.

#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace RootScene {

class RootScene : public platform::Component {
 public:
  // One card of the course, as the unit list file gives it.
  struct UnitInfo {
    int lesson = 0;     // unit number, from 1; equal to the card's position + 1
    std::string type;   // "教学课" teaching unit, "单元复习" unit review, "总复习" general review
    std::string title;  // shown on a teaching card, handed to the menu when the unit opens
    std::vector<std::string> items;  // review items (diamond names) of a unit review

    template <typename V>
    void Describe(V& v) {
      v.Field("lesson", lesson);
      v.Field("type", type);
      v.Field("title", title);
      v.Field("items", items);
    }
  };

  // Card kinds, byte for byte as the unit list writes them.
  static constexpr const char* kTeachingUnit = "教学课";
  static constexpr const char* kUnitReview = "单元复习";
  static constexpr const char* kGeneralReview = "总复习";

  // One record per card in card order, loaded on the scene's first preparation and kept for the whole run.
  static inline std::vector<UnitInfo> unitinfos;

  std::string TypeName() const override { return "RootScene.RootScene"; }
};

}  // namespace RootScene
