#pragma once
// The numeric key codes the system's code compares against. Values are part of the contract (tables of codes
// are written as numbers in the system), so never renumber.

namespace platform {

enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Code10 = 10,  // a confirm code without a key name of its own
  Return = 13,
  Escape = 27,
  Space = 32,
  Alpha0 = 48,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  A = 97,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Delete = 127,
  KeypadEnter = 271,
  UpArrow = 273,
  DownArrow = 274,
  RightArrow = 275,
  LeftArrow = 276,
  Home = 278,
  End = 279,
  PageUp = 280,
  PageDown = 281,
  Mouse0 = 323,
  JoystickButton0 = 330,
};

inline constexpr int kMaxKeyCode = 512;

}  // namespace platform
