#pragma once
// Internal to the SDL backend: lays out and renders UTF-8 text with two fonts, the CJK font for Chinese (and other
// East Asian) characters and a Latin font for everything else, because the CJK font draws blank glyphs for some
// tone-marked vowels (ǎ ǐ ǒ ǔ ǚ). Lines break at '\n' and, given a width, between words or between CJK characters;
// each line is aligned on its own.

#include <filesystem>
#include <map>
#include <string>

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace platform {

class TextRasterizer {
 public:
  TextRasterizer(std::filesystem::path cjk_font, std::filesystem::path latin_font);
  ~TextRasterizer();
  TextRasterizer(const TextRasterizer&) = delete;
  TextRasterizer& operator=(const TextRasterizer&) = delete;

  // False with `error` when the CJK font does not open (the Latin one is optional: the CJK font stands in).
  bool Check(std::string& error);
  // A new RGBA surface of the text (the caller frees it), or nullptr for an empty text or a font failure.
  // align_x: 0 left, 0.5 centre, 1 right, per line. wrap_width 0: no wrapping.
  SDL_Surface* Render(const std::string& text, int pixel_size, uint32_t rgba, int wrap_width, float align_x);

 private:
  struct Pair {
    TTF_Font* cjk = nullptr;
    TTF_Font* latin = nullptr;
  };
  Pair Fonts(int size);
  std::filesystem::path cjk_path_, latin_path_;
  std::map<int, Pair> fonts_;
};

}  // namespace platform
