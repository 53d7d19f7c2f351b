/*
 * Lays out text and renders it into one RGBA surface. Render decodes the UTF-8, picks a font for
 * each character, wraps greedily into lines and groups neighbours with the same font into runs; it
 * then draws the runs on a common baseline, line by line. Fonts opens the font pair for a pixel
 * size on first use and keeps it until the destructor, so runs merely borrow their fonts.
 */
#include "platform/render/sdl_text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/text.h"

namespace platform {

namespace {

// Decides both the preferred font and where a line may break. U+4E2D counts as East Asian; U+01CE
// (ǎ) does not and goes to the Latin font.
bool IsEastAsian(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000;
}

struct Run {
  TTF_Font* font;
  std::u32string text;
};

struct Line {
  std::vector<Run> runs;
  int width = 0;
};

}  // namespace

TextRasterizer::TextRasterizer(std::filesystem::path cjk_font, std::filesystem::path latin_font)
    : cjk_path_(std::move(cjk_font)), latin_path_(std::move(latin_font)) {}

TextRasterizer::~TextRasterizer() {
  for (auto& [size, pair] : fonts_) {
    // When the CJK font stands in for the Latin one, both pointers are the same and must be closed
    // once.
    if (pair.latin && pair.latin != pair.cjk) TTF_CloseFont(pair.latin);
    if (pair.cjk) TTF_CloseFont(pair.cjk);
  }
}

TextRasterizer::Pair TextRasterizer::Fonts(int size) {
  auto it = fonts_.find(size);
  if (it != fonts_.end()) return it->second;
  Pair pair;
  pair.cjk = TTF_OpenFont(cjk_path_.c_str(), size);
  if (!pair.cjk) Log::Error("render: cannot open the font " + cjk_path_.string() + ": " + TTF_GetError());
  pair.latin = latin_path_.empty() ? nullptr : TTF_OpenFont(latin_path_.c_str(), size);
  if (!pair.latin) pair.latin = pair.cjk;
  // A failed open is stored too, so the error is logged once per size and not on each call.
  fonts_[size] = pair;
  return pair;
}

bool TextRasterizer::Check(std::string& error) {
  if (!std::filesystem::exists(cjk_path_)) {
    error = "the font " + cjk_path_.string() + " is missing (install fonts-wqy-microhei)";
    return false;
  }
  if (!latin_path_.empty() && !std::filesystem::exists(latin_path_))
    Log::Warning("render: the font " + latin_path_.string() +
                 " is missing (install fonts-dejavu-core); some tone marks may not show");
  if (!Fonts(24).cjk) {
    error = "cannot open the font " + cjk_path_.string();
    return false;
  }
  return true;
}

SDL_Surface* TextRasterizer::Render(const std::string& utf8, int pixel_size, uint32_t rgba, int wrap_width,
                                    float align_x) {
  const Pair fonts = Fonts(pixel_size);
  if (!fonts.cjk || utf8.empty()) return nullptr;
  auto font_of = [&](char32_t c) {
    TTF_Font* wanted = IsEastAsian(c) ? fonts.cjk : fonts.latin;
    TTF_Font* other = wanted == fonts.cjk ? fonts.latin : fonts.cjk;
    // The other font is used when it alone has the glyph; if neither has it, the preferred font
    // stays.
    return TTF_GlyphIsProvided32(wanted, c) || !TTF_GlyphIsProvided32(other, c) ? wanted : other;
  };
  auto advance = [](TTF_Font* font, char32_t c) {
    int minx, maxx, miny, maxy, adv = 0;
    TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &adv);
    return adv;
  };

  // Lines of (font, code points) with greedy wrapping: after the last space, or before any CJK character.
  std::vector<Line> lines(1);
  // Characters not yet placed on a line. flush moves the first count of them to the last line and
  // leaves the rest pending.
  std::vector<std::pair<TTF_Font*, char32_t>> current;
  auto flush = [&](size_t count) {
    Line& line = lines.back();
    for (size_t i = 0; i < count; ++i) {
      auto [font, c] = current[i];
      if (line.runs.empty() || line.runs.back().font != font) line.runs.push_back({font, {}});
      line.runs.back().text.push_back(c);
      line.width += advance(font, c);
    }
    current.erase(current.begin(), current.begin() + static_cast<ptrdiff_t>(count));
  };
  int current_width = 0;
  for (char32_t c : text::DecodeUtf8Lenient(utf8)) {
    if (c == U'\n') {
      flush(current.size());
      current_width = 0;
      lines.emplace_back();
      continue;
    }
    TTF_Font* font = font_of(c);
    const int w = advance(font, c);
    // With 10-pixel characters and a wrap width of 80, the r of "hello world" would reach 90: the
    // cut falls after the space, "hello " is flushed and "wo" starts the next line. A single
    // character wider than the limit still gets placed, since an empty line does not break.
    if (wrap_width > 0 && current_width + w > wrap_width && !current.empty()) {
      // Also the result when no break point is found, so an overlong word is split where it stops
      // fitting.
      size_t cut = current.size();  // break before c by default
      if (!IsEastAsian(c) && c != U' ') {
        for (size_t i = current.size(); i-- > 0;)
          if (current[i].second == U' ' || IsEastAsian(current[i].second)) {
            cut = i + 1;
            break;
          }
      }
      flush(cut);
      while (!current.empty() && current.front().second == U' ') current.erase(current.begin());
      lines.emplace_back();
      current_width = 0;
      // The characters carried over already take up room on the new line.
      for (auto [f, ch] : current) current_width += advance(f, ch);
      if (c == U' ') continue;  // a space at a break disappears
    }
    current.push_back({font, c});
    current_width += w;
  }
  flush(current.size());

  // The larger ascent and line skip of the two fonts apply to each line, so mixed lines share a
  // baseline and keep even spacing.
  const int ascent = std::max(TTF_FontAscent(fonts.cjk), TTF_FontAscent(fonts.latin));
  const int line_height = std::max(TTF_FontLineSkip(fonts.cjk), TTF_FontLineSkip(fonts.latin));
  // At least 1, so that a text of line breaks alone still gets a surface.
  int width = 1;
  for (const Line& l : lines) width = std::max(width, l.width);
  const int height = line_height * static_cast<int>(lines.size());
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) return nullptr;
  // Fills with the text's own colour at alpha 0, so that smooth scaling does not blend a foreign
  // colour into the glyph edges.
  SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, (rgba >> 24) & 0xFF, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF, 0));
  const SDL_Color color{static_cast<Uint8>(rgba >> 24), static_cast<Uint8>(rgba >> 16), static_cast<Uint8>(rgba >> 8),
                        static_cast<Uint8>(rgba)};
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    // For a line of 120 in a width of 200, align_x 0.5 starts at 40.
    int x = static_cast<int>((width - line.width) * align_x);
    for (const Run& run : line.runs) {
      const std::string piece = text::EncodeUtf8(run.text);
      SDL_Surface* glyphs = TTF_RenderUTF8_Blended(run.font, piece.c_str(), color);
      if (!glyphs) continue;
      // Copies the glyph pixels with their alpha as they are instead of blending them onto the
      // transparent fill.
      SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_NONE);
      SDL_Rect dst{x, static_cast<int>(li) * line_height + ascent - TTF_FontAscent(run.font), glyphs->w, glyphs->h};
      SDL_BlitSurface(glyphs, nullptr, out, &dst);
      x += glyphs->w;
      SDL_FreeSurface(glyphs);
    }
  }
  return out;
}

}  // namespace platform
