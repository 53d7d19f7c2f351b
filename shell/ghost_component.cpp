/*
 * Finds a component kind by name in one process-wide table and forwards a named call to it.
 * RegisterKind fills the table; Do goes from ComponentType to the kind, then to the component on
 * its own object, then to the operation.
 */
#include "shell/ghost_component.h"

#include <memory>

#include <fmt/format.h>

namespace {

std::vector<GhostComponent::Kind>& Kinds() {
  static std::vector<GhostComponent::Kind> kinds;
  return kinds;
}

}  // namespace

void GhostComponent::RegisterKind(Kind kind) {
  for (Kind& known : Kinds())
    if (known.name == kind.name) {
      known = std::move(kind);
      return;
    }
  Kinds().push_back(std::move(kind));
}

// Use the pointer before any further RegisterKind or ResetKinds: it leads into the vector, whose
// elements may move or go.
const GhostComponent::Kind* GhostComponent::FindKind(std::string_view name) {
  for (const Kind& known : Kinds())
    if (known.name == name) return &known;
  return nullptr;
}

void GhostComponent::ResetKinds() { Kinds().clear(); }

void GhostComponent::Do(std::string_view m, const std::vector<std::any>& param) {
  const Kind* kind = FindKind(ComponentType);
  if (!kind) {
    platform::Log::Warning("unkonw type:" + ComponentType);
    return;
  }
  platform::Component* component = kind->find(gameObject());
  if (!component) return;
  for (const Operation& operation : kind->operations) {
    // The first entry with this name decides; when the arguments do not fit it, a later entry of
    // the same name is not tried.
    if (operation.name != m) continue;
    if (!operation.call(*component, param))
      platform::Log::Warning(
          fmt::format("GhostComponent: {}.{} does not take these {} argument(s)", ComponentType, m, param.size()));
    return;
  }
  platform::Log::Warning(fmt::format("GhostComponent: {} has no operation \"{}\"", ComponentType, m));
}
