/*
 * Builds small object trees in a headless engine and checks child lookup, activation, reparenting
 * and component queries on them. Each test makes its own engine, so objects never carry over from
 * one test to the next. Empty component types serve as tags to search for, and the tests compare
 * the returned pointers with those kept from creation. A second family of types further down puts
 * the same queries through inheritance that plain pointer casts cannot handle.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/testing/headless_engine.h"
#include "tests/platform/scene/recorder.h"

namespace platform::testing {
namespace {

// The absolute tolerance of 1e-4 absorbs the float rounding left by rotating and scaling. A
// failure is reported at these lines rather than at the caller's.
void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

// Two unrelated types, so that a query for one has to pass over the other.
struct Marker : Component {};
struct Other : Component {};

TEST(Hierarchy, ChildrenByIndexAndNameIncludeHiddenOnes) {
  HeadlessEngine h;
  GameObject* root = h.engine().CreateObject("root");
  GameObject* a = h.engine().CreateObject("a", root);
  GameObject* b = h.engine().CreateObject("b", root);
  GameObject* deep = h.engine().CreateObject("deep", b);
  // Switched off before the lookups, so they must find b and what is below it regardless of
  // activity.
  b->SetActive(false);
  EXPECT_EQ(root->ChildCount(), 2u);
  EXPECT_EQ(root->GetChild(1), b);
  // An index past the end gives null rather than an error.
  EXPECT_EQ(root->GetChild(5), nullptr);
  EXPECT_EQ(root->FindChild("b"), b);
  // A slash steps down one level, and the path starts below root, so root's own name is not part
  // of it.
  EXPECT_EQ(root->FindChild("b/deep"), deep);
  EXPECT_EQ(root->FindChild("missing"), nullptr);
  // The object's own flag and the effective state differ here: deep was never switched off, but
  // its parent b was.
  EXPECT_FALSE(deep->ActiveInHierarchy());
  EXPECT_TRUE(deep->ActiveSelf());
  // Moving b to the front pushes a from index 0 to 1.
  b->SetSiblingIndex(0);
  EXPECT_EQ(root->GetChild(0), b);
  EXPECT_EQ(a->SiblingIndex(), 1);
  EXPECT_EQ(h.engine().Find("deep"), nullptr);  // inactive
  EXPECT_EQ(h.engine().Find("root/a"), a);
}

// Notes, when enabled or disabled, which markers below its object are active.
struct ChildWatcher : Component {
  // One entry per hook call, so comparing the whole vector also proves that the hook ran exactly
  // once.
  std::vector<size_t> seen_on_enable, seen_on_disable;
  void OnEnable() override { seen_on_enable.push_back(gameObject().GetComponentsInChildren<Marker>().size()); }
  void OnDisable() override { seen_on_disable.push_back(gameObject().GetComponentsInChildren<Marker>().size()); }
};

TEST(Hierarchy, AnActivationChangesTheWholeSubtreeBeforeAnyHookRuns) {
  HeadlessEngine h;
  GameObject* page = h.engine().CreateObject("page");
  // Off before the watcher is added. On an active object AddComponent would run OnEnable at once
  // and record an extra 0 before any child exists.
  page->SetActive(false);
  auto* watcher = page->AddComponent<ChildWatcher>();
  GameObject* row = h.engine().CreateObject("row", page);
  row->AddComponent<Marker>();
  h.engine().CreateObject("cell", row)->AddComponent<Marker>();
  GameObject* hidden = h.engine().CreateObject("hidden", page);
  hidden->AddComponent<Marker>();
  // Off by its own flag, so activating page does not bring it back. That leaves the markers of row
  // and cell, hence the expected 2.
  hidden->SetActive(false);
  page->SetActive(true);
  EXPECT_EQ(watcher->seen_on_enable, std::vector<size_t>{2}) << "the children are active when the parent enables";
  // The count of 0 shows that the children were already inactive when the parent's OnDisable ran.
  // A hook called before the change would have seen 2.
  page->SetActive(false);
  EXPECT_EQ(watcher->seen_on_disable, std::vector<size_t>{0});
}

TEST(Hierarchy, ReparentingKeepsWorldPlacementOrLocalValues) {
  HeadlessEngine h;
  GameObject* p = h.engine().CreateObject("p");
  // With these values the local point (1,0,0) is scaled to (2,0,0), turned by 90 degrees to
  // (0,2,0) and moved to (10,2,0). Both halves of the test use this one pair of points.
  p->SetLocalPosition({10, 0, 0});
  p->SetLocalEulerAngles({0, 0, 90});
  p->SetLocalScale({2, 2, 1});
  GameObject* c = h.engine().CreateObject("c");
  c->SetLocalPosition({10, 2, 0});
  // With true the world placement stays and the local values are recomputed. The world scale of 1
  // under a parent scaled by 2 needs a local scale of 0.5 in x and y.
  c->SetParent(p, true);
  ExpectNear(c->Position(), {10, 2, 0});
  ExpectNear(c->LocalPosition(), {1, 0, 0});
  ExpectNear(c->LossyScale(), {1, 1, 1});
  ExpectNear(c->EulerAngles(), {0, 0, 0});

  GameObject* d = h.engine().CreateObject("d");
  d->SetLocalPosition({1, 0, 0});
  // With false the local values stay, so the same numbers run the other way: d jumps from (1,0,0)
  // to (10,2,0) in the world.
  d->SetParent(p, false);
  ExpectNear(d->LocalPosition(), {1, 0, 0});
  ExpectNear(d->Position(), {10, 2, 0});

  // A parent cannot move below its own child.
  p->SetParent(c);
  // The refused call leaves p a root object. Accepting it would close a loop between p and c.
  EXPECT_EQ(p->Parent(), nullptr);
  EXPECT_TRUE(h.log().Contains("SetParent refused"));
}

TEST(Hierarchy, GetComponentByTypeInterfaceChildrenAndParents) {
  HeadlessEngine h;
  GameObject* root = h.engine().CreateObject("root");
  GameObject* kid = h.engine().CreateObject("kid", root);
  GameObject* hidden = h.engine().CreateObject("hidden", root);
  auto* m1 = kid->AddComponent<Marker>();
  auto* m2 = hidden->AddComponent<Marker>();
  hidden->SetActive(false);
  root->AddComponent<Other>();
  EXPECT_EQ(root->GetComponent<Marker>(), nullptr);
  // The root carries only an Other, so the search has to go down to kid.
  EXPECT_EQ(root->GetComponentInChildren<Marker>(), m1);
  EXPECT_EQ(root->GetComponentsInChildren<Marker>(), std::vector<Marker*>{m1});
  // Passing true adds components on inactive objects, and the results follow the order of the
  // children.
  EXPECT_EQ(root->GetComponentsInChildren<Marker>(true), (std::vector<Marker*>{m1, m2}));
  EXPECT_NE(kid->GetComponentInParent<Other>(), nullptr);
  EXPECT_EQ(kid->GetComponent<Component>(), m1);  // by base type
  EXPECT_EQ(h.engine().FindObjectsOfType<Marker>(), std::vector<Marker*>{m1});
  EXPECT_EQ(h.engine().FindObjectsOfType<Marker>(true).size(), 2u);
}

// A family of component types: a base, a derived one and its derived one, a type with an interface beside
// Component (so a pointer to the interface is not a pointer to the component), and one of a virtual base.
struct Shape : Component {};
struct Circle : Shape {};
struct Ring : Circle {};
// The virtual destructor makes this type polymorphic, which AsComponents needs: dynamic_cast can
// cross from Labelled to the Component beside it only if the source type is polymorphic.
struct Labelled {
  virtual ~Labelled() = default;
  std::string label = "label";
};
struct Sign : Component, Labelled {};
// C++ does not allow a static_cast from a virtual base down to a derived class, so Base and Tile
// can be reached from a Component pointer only by a cast at run time.
struct Base : virtual Component {};
struct Tile : Base {};

// Brings results of different types to one pointer type so that they fit a single table. For an
// interface the cast also moves the address back to the component part.
template <typename T>
std::vector<Component*> AsComponents(const std::vector<T*>& found) {
  std::vector<Component*> out;
  for (T* t : found) out.push_back(dynamic_cast<Component*>(t));
  return out;
}

TEST(Hierarchy, LookupsByBaseClassInterfaceAndVirtualBaseFindEveryKindAgainAndAgain) {
  HeadlessEngine h;
  GameObject* o = h.engine().CreateObject("o");
  // The order of these additions matters, because the expected lists below give the matches in the
  // order they were added.
  Component* shape = o->AddComponent<Shape>();
  Component* ring = o->AddComponent<Ring>();
  auto* sign = o->AddComponent<Sign>();
  Component* tile = o->AddComponent<Tile>();
  Component* circle = o->AddComponent<Circle>();
  // Its ring must stay out of the queries on o and appear only in the engine-wide one.
  GameObject* other = h.engine().CreateObject("other");
  Component* other_ring = other->AddComponent<Ring>();
  struct Row {
    const char* query;
    // Holds the query rather than its result, so that each round runs it again.
    std::function<std::vector<Component*>()> all;
    std::vector<Component*> expected;
  };
  const Row rows[] = {
      {"base", [&] { return AsComponents(o->GetComponents<Shape>()); }, {shape, ring, circle}},
      {"middle", [&] { return AsComponents(o->GetComponents<Circle>()); }, {ring, circle}},
      {"leaf", [&] { return AsComponents(o->GetComponents<Ring>()); }, {ring}},
      {"Component", [&] { return o->GetComponents<Component>(); }, {shape, ring, sign, tile, circle}},
      {"interface", [&] { return AsComponents(o->GetComponents<Labelled>()); }, {sign}},
      {"virtual base", [&] { return AsComponents(o->GetComponents<Base>()); }, {tile}},
      {"derived of a virtual base", [&] { return AsComponents(o->GetComponents<Tile>()); }, {tile}},
      {"in the engine",
       [&] { return AsComponents(h.engine().FindObjectsOfType<Circle>()); },
       {ring, circle, other_ring}},
  };
  for (int round = 0; round < 2; ++round)  // the second round answers from what the first learnt
    for (const auto& row : rows) EXPECT_EQ(row.all(), row.expected) << row.query << ", round " << round;

  Labelled* label = o->GetComponent<Labelled>();
  // The pointer must be adjusted to the Labelled part of sign, and reading the label through it
  // shows that it is usable.
  EXPECT_EQ(label, static_cast<Labelled*>(sign));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->label, "label");
  // Several components match, and the first one added wins.
  EXPECT_EQ(o->GetComponent<Shape>(), shape);
  EXPECT_EQ(other->GetComponent<Shape>(), other_ring);
  EXPECT_EQ(other->GetComponent<Labelled>(), nullptr);

  // A destroyed component is skipped; a type first met now is asked afresh.
  h.engine().DestroyImmediate(shape);
  // With shape gone, ring is the earliest Shape left, ahead of circle.
  EXPECT_EQ(o->GetComponent<Shape>(), ring);
  // Local to this test and first used here, so no query above can have met the type.
  struct Square : Shape {};
  Component* square = other->AddComponent<Square>();
  EXPECT_EQ(AsComponents(other->GetComponents<Shape>()), (std::vector<Component*>{other_ring, square}));
  // Square is a Shape but not a Circle, so the ring remains the only match.
  EXPECT_EQ(other->GetComponent<Circle>(), other_ring);
}

TEST(Hierarchy, TypeNameJoinsNamespacesWithDots) {
  HeadlessEngine h;
  auto* m = h.engine().CreateObject("a")->AddComponent<Marker>();
  // Each "::" becomes a dot, while the unnamed namespace keeps its brackets and its space.
  EXPECT_EQ(m->TypeName(), "platform.testing.(anonymous namespace).Marker");
  EXPECT_EQ(DottedTypeName<Marker>(), m->TypeName());  // also without an instance
}

}  // namespace
}  // namespace platform::testing
