#pragma once
// Makes the animation layer's component types known to scene documents: "Animator" (its controller written out in
// the document), "Animation", "SpriteRenderer" (its sprite by resource path), "LineRenderer", "MeshRenderer" and
// "ParticleSystem", with their play and parameter methods for event bindings. Call once at start-up; calling
// again changes nothing. Main thread only.

namespace platform {

void RegisterAnimComponents();

}  // namespace platform
