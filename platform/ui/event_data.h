#pragma once
// What the UI event system tells components. A component takes part by implementing the handler interfaces below;
// a notice goes to the hit object or, for bubbling notices, to the nearest object above it with a handler of that
// kind (every such enabled component of that object is called). Main thread only.

#include "platform/core/math.h"
#include "platform/scene/handle.h"

namespace platform {

class GameObject;
class Camera;

struct RaycastResult {
  GameObject* object = nullptr;    // the hit graphic's object
  const Camera* camera = nullptr;  // the camera of its canvas (nullptr for overlays)
  int depth = 0;                   // position in the draw order (higher is on top)
  Vec2 screen_position;
  bool Valid() const { return object != nullptr; }
};

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

struct PointerEventData {
  PointerButton button = PointerButton::Left;
  Vec2 position;        // screen pixels
  Vec2 delta;           // since the last frame
  Vec2 press_position;  // where the button went down
  RaycastResult current_raycast;
  RaycastResult press_raycast;
  GameObject* pointer_enter = nullptr;
  GameObject* pointer_press = nullptr;  // the object that took the press (down or click handler)
  GameObject* pointer_drag = nullptr;
  bool dragging = false;
  bool eligible_for_click = false;
  // The camera of the canvas under the press (nullptr for overlays): what converts the pointer into the pressed
  // control's space.
  const Camera* PressEventCamera() const { return press_raycast.camera; }
  const Camera* EnterEventCamera() const { return current_raycast.camera; }
};

enum class MoveDirection { Left, Up, Right, Down, None };

class PointerEnterHandler {
 public:
  virtual ~PointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& data) = 0;
};
class PointerExitHandler {
 public:
  virtual ~PointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& data) = 0;
};
class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& data) = 0;
};
class InitializePotentialDragHandler {
 public:
  virtual ~InitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
class BeginDragHandler {
 public:
  virtual ~BeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnDrag(PointerEventData& data) = 0;
};
class EndDragHandler {
 public:
  virtual ~EndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& data) = 0;
};
class SelectHandler {
 public:
  virtual ~SelectHandler() = default;
  virtual void OnSelect() = 0;
};
class DeselectHandler {
 public:
  virtual ~DeselectHandler() = default;
  virtual void OnDeselect() = 0;
};
class SubmitHandler {
 public:
  virtual ~SubmitHandler() = default;
  virtual void OnSubmit() = 0;
};
class MoveHandler {
 public:
  virtual ~MoveHandler() = default;
  virtual void OnMove(MoveDirection direction) = 0;
};

}  // namespace platform
