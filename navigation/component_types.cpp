/*
 * Fills the shared component registry so that these classes can be created by name. The public
 * function hands each class to a local template, which asks a temporary instance for its name and
 * registers the class under it.
 */
#include "navigation/component_types.h"

#include "navigation/dynamic_navi.h"
#include "navigation/embedded_web_server.h"
#include "navigation/focus_widgets.h"
#include "navigation/multi_input_helper.h"
#include "navigation/qr_code_panel.h"
#include "navigation/row_major_navi.h"
#include "platform/scene/component_registry.h"

namespace QEVUtils_1_0 {

namespace {

template <typename T>
void Add(platform::ComponentRegistry& registry) {
  // TypeName() is a virtual member, so a throwaway T is built just to ask for it. A type added
  // below therefore needs a default constructor that works without an owning object.
  registry.Register<T>(T().TypeName());
}

}  // namespace

void RegisterNavigationComponents() {
  platform::ComponentRegistry& registry = platform::ComponentRegistry::Shared();
  Add<MultiInputHelper>(registry);
  Add<DummyNavi>(registry);
  Add<RowMajorNavi>(registry);
  Add<DynamicNavi>(registry);
  Add<EmbeddedWebServer>(registry);
  Add<QRCodePanel>(registry);
  Add<ParentPanel>(registry);
  Add<Cursor>(registry);
  Add<CursorEvent>(registry);
  Add<FrameFocus>(registry);
  Add<AspectKeeper>(registry);
  Add<AudioAgainButton>(registry);
  Add<RadioButtons>(registry);
  Add<AddNavigation>(registry);
}

}  // namespace QEVUtils_1_0
