#include "app/demo_scene.h"

#include <cmath>
#include <vector>

#include "platform/anim/renderers.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace qev {

using namespace platform;

namespace {

// Steers the UI pointer with the keys: arrows move it between the buttons, Return or keypad Enter hold its button
// down. When the real mouse moves it hands over to the mouse until the next arrow key.
class KeyPointer final : public Component, public PointerInput {
 public:
  std::vector<Handle<Button>> targets;

  bool PointerPresent() const override { return true; }
  bool GetButtonDown(int b) const override { return mouse_mode_ ? Real().GetPointerButtonDown(b) : b == 0 && down_; }
  bool GetButtonUp(int b) const override { return mouse_mode_ ? Real().GetPointerButtonUp(b) : b == 0 && up_; }
  bool GetButton(int b) const override { return mouse_mode_ ? Real().GetPointerButton(b) : b == 0 && held_; }
  Vec2 Position() const override { return mouse_mode_ ? Real().PointerPosition() : position_; }

 protected:
  void OnEnable() override {
    if (auto* module = engine().FindObjectOfType<InputModule>()) {
      module->InstallSource(this);
      module_ = module->HandleAs<InputModule>();
    }
    last_mouse_ = Real().PointerPosition();
  }
  void OnDisable() override {
    if (InputModule* module = module_.Get()) module->RemoveSource(this);
  }
  void Update() override {
    const Input& in = Real();
    int step = 0;
    if (in.GetKeyDown(KeyCode::RightArrow) || in.GetKeyDown(KeyCode::DownArrow)) step = 1;
    if (in.GetKeyDown(KeyCode::LeftArrow) || in.GetKeyDown(KeyCode::UpArrow)) step = -1;
    if (step != 0 && !targets.empty()) {
      mouse_mode_ = false;
      const int n = static_cast<int>(targets.size());
      focus_ = ((focus_ + step) % n + n) % n;
    }
    if (Vec2::Distance(in.PointerPosition(), last_mouse_) > 20) mouse_mode_ = true;
    if (mouse_mode_) last_mouse_ = in.PointerPosition();
    if (focus_ < static_cast<int>(targets.size()))
      if (Button* b = targets[static_cast<size_t>(focus_)].Get()) position_ = b->gameObject().Position().xy();
    const bool pressed = in.GetKey(KeyCode::Return) || in.GetKey(KeyCode::KeypadEnter) ||
                         in.GetKeyDown(KeyCode::Return) || in.GetKeyDown(KeyCode::KeypadEnter);
    down_ = pressed && !held_;
    up_ = !pressed && held_;
    held_ = pressed;
    if (down_ && !in.GetKey(KeyCode::Return) && !in.GetKey(KeyCode::KeypadEnter)) {
      up_ = true;  // pressed and released within the frame
      held_ = false;
    }
  }

 private:
  const Input& Real() const { return engine().GetInput(); }
  Handle<InputModule> module_;
  int focus_ = 0;
  bool mouse_mode_ = false;
  Vec2 position_, last_mouse_;
  bool down_ = false, up_ = false, held_ = false;
};

// Keeps the cursor picture on the UI pointer.
class CursorFollower final : public Component {
 public:
  Handle<KeyPointer> pointer;

 protected:
  void LateUpdate() override {
    if (KeyPointer* p = pointer.Get()) {
      const Vec2 at = p->Position();
      gameObject().SetPosition({at.x + 14, at.y - 14, 0});
    }
  }
};

RectTransform* Rect(GameObject* o, Vec2 anchor, Vec2 position, Vec2 size) {
  auto* r = o->AddComponent<RectTransform>();
  r->Place(anchor, position, size);
  return r;
}

Text* Label(Engine& e, GameObject* parent, const std::string& name, const std::string& text, int size,
            Color color = Color::White()) {
  GameObject* o = e.CreateObject(name, parent);
  o->AddComponent<RectTransform>()->Stretch();
  auto* t = o->AddComponent<Text>();
  t->SetText(text);
  t->font_size = size;
  t->color = color;
  t->alignment = TextAnchor::MiddleCenter;
  return t;
}

void BuildWorld(Engine& e) {
  GameObject* cam = e.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->SetPosition({0, 0, -10});
  auto* camera = cam->AddComponent<Camera>();
  camera->background = {0.98f, 0.93f, 0.80f, 1};

  auto sun = Sprite::FromTexture(Texture::Solid("sun", 64, 64, {1.0f, 0.75f, 0.2f, 1}), 64);
  GameObject* s = e.CreateObject("Sun");
  s->SetPosition({6.5f, 3.2f, 0});
  s->SetLocalEulerAngles({0, 0, 45});
  s->AddComponent<SpriteRenderer>()->sprite = sun;

  GameObject* hills = e.CreateObject("Hills");
  auto* line = hills->AddComponent<LineRenderer>();
  std::vector<Vec3> points;
  for (int i = 0; i <= 40; ++i) {
    const float x = -9.0f + 18.0f * static_cast<float>(i) / 40.0f;
    points.push_back({x, -4.0f + 0.4f * std::sin(x * 1.3f), 0});
  }
  line->SetPositions(points);
  line->start_width = line->end_width = 0.25f;
  line->start_color = {0.3f, 0.7f, 0.3f, 1};
  line->end_color = {0.2f, 0.5f, 0.8f, 1};
}

}  // namespace

void BuildDemoScene(Scene& scene) {
  Engine& e = scene.engine();
  BuildWorld(e);

  GameObject* system = scene.CreateObject("EventSystem");
  system->AddComponent<EventSystem>()->send_navigation_events = false;  // the keys drive the pointer instead
  system->AddComponent<InputModule>();

  GameObject* canvas_object = scene.CreateObject("Canvas");
  canvas_object->AddComponent<Canvas>();

  GameObject* title = e.CreateObject("Title", canvas_object);
  Rect(title, {0.5f, 1}, {0, -120}, {1000, 90});
  Label(e, title, "Title Text", "拼音乐园 · pīnyīn lèyuán", 60, {0.35f, 0.2f, 0.1f, 1});
  GameObject* hint = e.CreateObject("Hint", canvas_object);
  Rect(hint, {0.5f, 1}, {0, -200}, {1000, 50});
  Label(e, hint, "Hint Text", "用方向键选择，按确认键点击", 30, {0.4f, 0.3f, 0.2f, 1});
  GameObject* status = e.CreateObject("Status", canvas_object);
  Rect(status, {0.5f, 0}, {0, 180}, {1000, 50});
  Text* status_text = Label(e, status, "Status Text", "还没有点击", 32, {0.2f, 0.3f, 0.5f, 1});

  auto click_sound = AudioClip::Tone("click", 0.15, 660);
  struct Choice {
    const char* name;
    const char* label;
    Color color;
  };
  const Choice choices[] = {{"Start", "开始 kāishǐ", {0.95f, 0.45f, 0.35f, 1}},
                            {"Settings", "设置 shèzhì", {0.35f, 0.65f, 0.95f, 1}},
                            {"Exit", "退出 tuìchū", {0.55f, 0.75f, 0.35f, 1}}};
  std::vector<Handle<Button>> buttons;
  for (int i = 0; i < 3; ++i) {
    const Choice& c = choices[i];
    GameObject* o = e.CreateObject(c.name, canvas_object);
    Rect(o, {0.5f, 0.5f}, {-340.0f + 340.0f * static_cast<float>(i), -20}, {280, 120});
    o->AddComponent<Image>()->color = c.color;
    auto* audio = o->AddComponent<AudioSource>();
    audio->SetClip(click_sound);
    auto* button = o->AddComponent<Button>();
    Label(e, o, "Label", c.label, 40);
    const std::string label = c.label;
    const bool quits = i == 2;
    button->on_click.AddListener([status_text = status_text->HandleAs<Text>(), label, quits](Button& sender) {
      Log::Info("qev demo: clicked " + sender.gameObject().Name());
      if (auto* a = sender.GetComponent<AudioSource>()) a->Play();
      if (Text* t = status_text.Get()) t->SetText("点击了：" + label);
      if (quits) sender.engine().Quit();
    });
    buttons.push_back(button->HandleAs<Button>());
  }

  GameObject* pointer_object = scene.CreateObject("Pointer");
  auto* pointer = pointer_object->AddComponent<KeyPointer>();
  pointer->targets = buttons;

  // The cursor sits on a canvas of its own above everything and takes no clicks.
  GameObject* cursor_canvas = scene.CreateObject("Cursor Canvas");
  cursor_canvas->AddComponent<Canvas>()->sorting_order = 100;
  GameObject* cursor = e.CreateObject("Cursor", cursor_canvas);
  cursor->AddComponent<RectTransform>()->size_delta = {28, 28};
  auto* cursor_image = cursor->AddComponent<Image>();
  cursor_image->color = {1, 0.85f, 0.1f, 1};
  cursor_image->raycast_target = false;
  cursor->SetLocalEulerAngles({0, 0, 45});
  cursor->AddComponent<CursorFollower>()->pointer = pointer->HandleAs<KeyPointer>();
}

}  // namespace qev
