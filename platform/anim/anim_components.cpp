/*
 * Publishes the animation components to the rest of the engine. The Methods functions build the
 * tables through which a method can be called by its name, and RegisterAnimComponents ties each
 * component type to the name that scene documents use for it.
 */
#include "platform/anim/anim_components.h"

#include "platform/anim/animator.h"
#include "platform/anim/renderers.h"
#include "platform/scene/component_registry.h"

namespace platform {

MethodTable<Animator> Animator::Methods() {
  // Play needs a lambda because Animator::Play has a second parameter, and a member pointer would
  // not carry its default. A call through the table therefore starts the state at normalized time
  // 0.
  return {MakeMethod<Animator>("SetTrigger", &Animator::SetTrigger),
          MakeMethod<Animator>("ResetTrigger", &Animator::ResetTrigger),
          {"Play", ArgumentKind::String, [](Animator& a, const EventArgument& state) { a.Play(state.AsString()); }}};
}

MethodTable<Animation> Animation::Methods() {
  return {MakeMethod<Animation>("Play", &Animation::Play), MakeMethod<Animation>("Stop", &Animation::Stop)};
}

MethodTable<ParticleSystem> ParticleSystem::Methods() {
  return {MakeMethod<ParticleSystem>("Play", &ParticleSystem::Play),
          MakeMethod<ParticleSystem>("Stop", &ParticleSystem::Stop),
          MakeMethod<ParticleSystem>("Pause", &ParticleSystem::Pause)};
}

void RegisterAnimComponents() {
  ComponentRegistry& registry = ComponentRegistry::Shared();
  registry.Register<Animator>("Animator");
  registry.Register<Animation>("Animation");
  registry.Register<SpriteRenderer>("SpriteRenderer");
  registry.Register<LineRenderer>("LineRenderer");
  registry.Register<MeshRenderer>("MeshRenderer");
  registry.Register<ParticleSystem>("ParticleSystem");
}

}  // namespace platform
