/*
 * Passes scene calls on to the registered menu and asset provider, and to shared do-nothing
 * objects when there is none. The registration is checked again on each lookup, so callers should
 * fetch the menu anew rather than keep the reference. Focus navigator actions find the input hub
 * through that same menu lookup and therefore have no effect until a menu offers one. Separately,
 * a start hook instantiates the menu canvas from a built-in template and keeps it across scene
 * loads.
 */
#include "shell/navigator.h"

#include <exception>

#include "navigation/multi_input_helper.h"
#include "platform/assets/resources.h"
#include "platform/core/log.h"
#include "platform/scene/document.h"
#include "platform/scene/engine.h"

namespace {

Navigator::EMenu& EmptyMenu() {
  static Navigator::EMenu menu;
  return menu;
}

Navigator::MAsset& EmptyAsset() {
  static Navigator::MAsset asset;
  return asset;
}

// A navigator handed over as an interface pointer, or as a component that implements the interface.
QEVUtils_1_0::ICursorNavi* AsNavigator(const std::any& args) {
  using QEVUtils_1_0::ICursorNavi;
  // any_cast matches the stored type exactly and never upcasts, which is why Do converts a game's
  // own navigator pointer to one of these two types first.
  if (const auto* p = std::any_cast<ICursorNavi*>(&args)) return *p;
  if (const auto* p = std::any_cast<platform::Component*>(&args)) return dynamic_cast<ICursorNavi*>(*p);
  return nullptr;
}

// Casts across from the interface to the component base. A null object or one that is no component
// gives nullopt, and the registration then relies on the raw pointer alone.
template <typename I>
std::optional<platform::Handle<platform::Component>> ComponentHandleOf(I* object) {
  auto* component = dynamic_cast<platform::Component*>(object);
  if (!component) return std::nullopt;
  return component->SelfHandle();
}

// The one lookup of the menu canvas template among the built-in resources.
std::shared_ptr<platform::ObjectTemplate> LoadMenuCanvasTemplate() {
  return platform::Resources::Load<platform::ObjectTemplate>(NavigatorMenu::kMenuCanvasResource);
}

}  // namespace

Navigator::IMenu& Navigator::Menu() {
  IMenu* menu = menu_.Get();
  return menu ? *menu : EmptyMenu();
}

void Navigator::SetMenu(IMenu* menu) { menu_ = {menu, ComponentHandleOf(menu)}; }

bool Navigator::HasMenu() { return menu_.Get() != nullptr; }

Navigator::IAsset& Navigator::Asset() {
  IAsset* asset = asset_.Get();
  return asset ? *asset : EmptyAsset();
}

void Navigator::SetAsset(IAsset* asset) { asset_ = {asset, ComponentHandleOf(asset)}; }

std::shared_ptr<Navigator::IMObject> Navigator::Register(std::string_view name) {
  std::shared_ptr<IMObject> object = Menu().Register(name);
  return object ? object : EMObject::Shared();
}

std::any Navigator::DoAction(std::string_view name, const std::any& args, const std::function<void(std::any)>&) {
  const bool attach = name == "AttachCursorNavi";
  if (!attach && name != "DetachCursorNavi") return {};
  QEVUtils_1_0::ICursorNavi* navi = AsNavigator(args);
  auto* hub = Get<QEVUtils_1_0::MultiInputHelper>("MultiInputHelper");
  if (!navi || !hub) return {};
  if (attach) hub->AttachNavi(navi, -1);
  else hub->DetachNavi(navi);
  return {};
}

// Replaces the whole list with copies of parts; nothing is appended to what it held.
void Navigator::LinkedListPushList(const std::vector<Part>& parts) { linkedList.assign(parts.begin(), parts.end()); }

void Navigator::Reset() {
  menu_ = {};
  asset_ = {};
  jumping_ = false;
  LessonInfo.reset();
  Location.clear();
  PrevLocation.clear();
  Param.reset();
  scenename.reset();
  linkedList.clear();
  indexLinkedNode = {};
}

platform::GameObject* NavigatorMenu::BeforeSceneLoad() {
  const std::shared_ptr<platform::ObjectTemplate> canvas_template = LoadMenuCanvasTemplate();
  if (!canvas_template) return nullptr;
  try {
    platform::GameObject* canvas = platform::Instantiate(*canvas_template);
    // Thrown inside the try so that a null instance ends in the same warning and nullptr as a
    // throwing Instantiate.
    if (!canvas) throw std::runtime_error(std::string("no instance of ") + kMenuCanvasResource);
    canvas->engine().DontDestroyOnLoad(canvas);
    return canvas;
  } catch (const std::exception& e) {
    platform::Log::Warning(e.what());
    return nullptr;
  }
}
