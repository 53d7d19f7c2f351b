#pragma once
// The seven letter games: makes their components nameable in scene documents and templates. Call once at start-up,
// on the main thread, after the platform's, the framework's and the navigation layer's components.

namespace games::letters {

void RegisterLetterGameComponents();

}  // namespace games::letters
