/*
 * Supplies the table that pairs each KeyCode enumerator with its spelling, as a specialization of
 * the EnumNames template.
 */
#pragma once
// Key codes by name ("LeftArrow", "Return", "KeypadEnter", "A", "Alpha5", ...), for scripts and documents.

#include "platform/core/describe.h"
#include "platform/input/key_code.h"

namespace platform {

// A new enumerator needs its own row here as well as its value in the enum. Codes without an
// enumerator, such as 300, have no row. The strings are what scripts and documents spell, so
// changing one breaks the text that uses it.
template <>
struct EnumNames<KeyCode> {
  // The size must equal the number of rows. Too small a size does not compile, but too large a one
  // does: the spare elements are zero-initialized and become extra KeyCode::None entries with an
  // empty name.
  static constexpr std::array<std::pair<KeyCode, std::string_view>, 55> kValues{{
      {KeyCode::None, "None"},
      {KeyCode::Backspace, "Backspace"},
      {KeyCode::Tab, "Tab"},
      {KeyCode::Code10, "Code10"},
      {KeyCode::Return, "Return"},
      {KeyCode::Escape, "Escape"},
      {KeyCode::Space, "Space"},
      {KeyCode::Alpha0, "Alpha0"},
      {KeyCode::Alpha1, "Alpha1"},
      {KeyCode::Alpha2, "Alpha2"},
      {KeyCode::Alpha3, "Alpha3"},
      {KeyCode::Alpha4, "Alpha4"},
      {KeyCode::Alpha5, "Alpha5"},
      {KeyCode::Alpha6, "Alpha6"},
      {KeyCode::Alpha7, "Alpha7"},
      {KeyCode::Alpha8, "Alpha8"},
      {KeyCode::Alpha9, "Alpha9"},
      {KeyCode::A, "A"},
      {KeyCode::B, "B"},
      {KeyCode::C, "C"},
      {KeyCode::D, "D"},
      {KeyCode::E, "E"},
      {KeyCode::F, "F"},
      {KeyCode::G, "G"},
      {KeyCode::H, "H"},
      {KeyCode::I, "I"},
      {KeyCode::J, "J"},
      {KeyCode::K, "K"},
      {KeyCode::L, "L"},
      {KeyCode::M, "M"},
      {KeyCode::N, "N"},
      {KeyCode::O, "O"},
      {KeyCode::P, "P"},
      {KeyCode::Q, "Q"},
      {KeyCode::R, "R"},
      {KeyCode::S, "S"},
      {KeyCode::T, "T"},
      {KeyCode::U, "U"},
      {KeyCode::V, "V"},
      {KeyCode::W, "W"},
      {KeyCode::X, "X"},
      {KeyCode::Y, "Y"},
      {KeyCode::Z, "Z"},
      {KeyCode::Delete, "Delete"},
      {KeyCode::KeypadEnter, "KeypadEnter"},
      {KeyCode::UpArrow, "UpArrow"},
      {KeyCode::DownArrow, "DownArrow"},
      {KeyCode::RightArrow, "RightArrow"},
      {KeyCode::LeftArrow, "LeftArrow"},
      {KeyCode::Home, "Home"},
      {KeyCode::End, "End"},
      {KeyCode::PageUp, "PageUp"},
      {KeyCode::PageDown, "PageDown"},
      {KeyCode::Mouse0, "Mouse0"},
      {KeyCode::JoystickButton0, "JoystickButton0"},
  }};
};

}  // namespace platform
