// Copies of scene objects made while the game runs: the tree, the components, their fields and references.
#include "platform/scene/object_copy.h"

#include <gtest/gtest.h>

#include "platform/scene/component_registry.h"
#include "platform/testing/headless_engine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_components.h"

namespace platform::testing {
namespace {

// Holds a handle one level down, so a copy finds it only by following Describe into a nested
// value.
struct Link {
  Handle<GameObject> target;
  template <typename V>
  void Describe(V& v) {
    v.Field("target", target);
  }
};

// Fields of every kind a copy has to carry over or point at the copied tree.
class Holder : public Component {
 public:
  int count = 0;
  std::string label;
  Handle<GameObject> inside, outside;
  Handle<Holder> peer;
  std::vector<Handle<GameObject>> list;
  Link link;
  std::string seen_at_awake;  // what the creation hook found: the whole copy exists by then

  template <typename V>
  void Describe(V& v) {
    v.Field("count", count);
    v.Field("label", label);
    v.Field("inside", inside);
    v.Field("outside", outside);
    v.Field("peer", peer);
    v.Field("list", list);
    v.Field("link", link);
  }
  // Shared by all Holders; a test zeroes it before the copying it wants to count.
  static inline int awakes = 0;

 protected:
  void Awake() override {
    ++awakes;
    // An inside handle that is unset gives "nothing", as for the Holder on mark; a set one shows
    // whether its target already existed when the hook ran.
    seen_at_awake = inside ? inside->Name() : "nothing";
  }
};

// Not registered: left out of copies.
class Private : public Component {};

struct ObjectCopyTest : ::testing::Test {
  // Both registrations come before any copying, because a component type missing from the registry
  // is left out of a copy, as Private shows.
  ObjectCopyTest() {
    RegisterUiComponents();
    ComponentRegistry::Shared().Register<Holder>("copytest.Holder");
  }
  HeadlessEngine h;
};

TEST_F(ObjectCopyTest, TheTreeAndItsFieldsAreCopiedAndInsideReferencesPointAtTheCopies) {
  GameObject* elsewhere = h.engine().CreateObject("elsewhere");
  GameObject* star = h.engine().CreateObject("star");
  star->SetTag("Star");
  star->SetLocalPosition({5, 6, 0});
  GameObject* mark = h.engine().CreateObject("mark", star);
  GameObject* hidden = h.engine().CreateObject("hidden", star);
  hidden->SetActive(false);
  auto* holder = star->AddComponent<Holder>();
  auto* second = mark->AddComponent<Holder>();
  star->AddComponent<Private>();
  // Disabled on the original, so the copy has to carry the enabled flag along with the described
  // fields.
  second->SetEnabled(false);
  holder->count = 3;
  holder->label = "星";
  holder->inside = mark->SelfHandle();
  holder->outside = elsewhere->SelfHandle();
  holder->peer = second->HandleAs<Holder>();
  // One target inside the copied tree and one outside: the copy must redirect the first entry and
  // leave the second, element by element.
  holder->list = {mark->SelfHandle(), elsewhere->SelfHandle()};
  holder->link.target = hidden->SelfHandle();
  // The originals' own hooks must not count: from here on just the copies of star's and mark's
  // Holder raise this to 2.
  Holder::awakes = 0;

  GameObject* row = h.engine().CreateObject("row");
  GameObject* copy = Instantiate(*star, row);

  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Parent(), row);
  EXPECT_EQ(copy->Name(), "star");
  EXPECT_EQ(copy->Tag(), "Star");
  EXPECT_EQ(copy->LocalPosition(), (Vec3{5, 6, 0}));
  ASSERT_EQ(copy->ChildCount(), 2u);
  EXPECT_FALSE(copy->GetChild(1)->ActiveSelf());
  auto* copied = copy->GetComponent<Holder>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copy->GetComponent<Private>(), nullptr);
  EXPECT_EQ(copied->count, 3);
  EXPECT_EQ(copied->label, "星");
  EXPECT_EQ(copied->inside.Get(), copy->GetChild(0));
  EXPECT_EQ(copied->outside.Get(), elsewhere);
  // A component handle is redirected as well: it names the Holder on the copied mark, not the one
  // on the original.
  EXPECT_EQ(copied->peer.Get(), copy->GetChild(0)->GetComponent<Holder>());
  EXPECT_EQ(copied->list, (std::vector<Handle<GameObject>>{copy->GetChild(0)->SelfHandle(), elsewhere->SelfHandle()}));
  EXPECT_EQ(copied->link.target.Get(), copy->GetChild(1));
  EXPECT_FALSE(copy->GetChild(0)->GetComponent<Holder>()->Enabled());
  EXPECT_EQ(Holder::awakes, 2);
  EXPECT_EQ(copied->seen_at_awake, "mark") << "the hook runs once the whole copy exists, its fields given";
  EXPECT_EQ(holder->inside.Get(), mark) << "the original is untouched";
}

TEST_F(ObjectCopyTest, PlacementAndRectanglesFollowTheOriginalAsItIsNow) {
  GameObject* canvas = h.engine().CreateObject("canvas");
  canvas->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {400, 300});
  GameObject* card = h.engine().CreateObject("card", canvas);
  card->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {10, 20}, {40, 30});
  // Moves the card away from the {10, 20} it was placed at, so a copy showing {70, 80} proves that
  // the current values are read, not the ones given to Place.
  card->GetComponent<RectTransform>()->SetAnchoredPosition({70, 80});
  GameObject* holder = h.engine().CreateObject("holder", canvas);
  holder->SetLocalPosition({100, 0, 0});

  GameObject* local = Instantiate(*card, holder);
  EXPECT_EQ(local->GetComponent<RectTransform>()->AnchoredPosition(), (Vec2{70, 80}));
  EXPECT_EQ(local->GetComponent<RectTransform>()->Size(), (Vec2{40, 30}));
  // The holder sits 100 units off the canvas's origin, so keeping the world position calls for a
  // different local one than the card's.
  GameObject* world = Instantiate(*card, holder, Placement::KeepWorld);
  EXPECT_EQ(world->Position(), card->Position());
  GameObject* reset = Instantiate(*card, holder, Placement::Reset);
  EXPECT_EQ(reset->LocalPosition(), (Vec3{0, 0, 0}));
}

TEST_F(ObjectCopyTest, ACopiedButtonKeepsItsSceneBoundListenersOnly) {
  GameObject* original = h.engine().CreateObject("button");
  auto* button = original->AddComponent<Button>();
  int scene_bound = 0, by_code = 0;
  button->on_click.AddPersistentListener("scene", [&] { ++scene_bound; });
  button->on_click.AddListener([&] { ++by_code; });
  GameObject* copy = Instantiate(*original, nullptr);
  copy->GetComponent<Button>()->Press();
  // The copied listener still refers to this test's counter, so pressing the copy raises it; the
  // original is not pressed.
  EXPECT_EQ(scene_bound, 1);
  EXPECT_EQ(by_code, 0);
}

}  // namespace
}  // namespace platform::testing
