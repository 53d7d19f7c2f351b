/*
 * Turns draw lists into SDL renderer calls and SDL events into engine input. Open builds the
 * shared Impl stage by stage and hands it over once the last stage succeeds. Draw keeps a copy of
 * the frame, so that SaveScreenshot can draw it again later; both of them and RenderView go
 * through Impl::DrawFrame, which sends mesh items to DrawMesh and the others to DrawText. These
 * take their textures from two caches in Impl, pruned by DropUnused after a frame. Frame
 * coordinates run upwards and SDL's run downwards, so drawing and pointer input both flip y with
 * the stored height.
 */
#include "platform/render/sdl_window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/sdl_text.h"
#include "platform/scene/engine.h"
#include "platform/ui/camera.h"
#include "platform/ui/screen.h"

namespace platform {

namespace {

// Clamping first keeps the rounded result within 0 to 255: 1.7 becomes 255, and 0.5 gives 127.5,
// which rounds to 128.
Uint8 ToByte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
SDL_Color ToSdl(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// Holds what the rasterized pixels depend on, so equal keys can share one texture. Colour belongs
// here because text is rendered already coloured. A field added here must join operator< too, or
// different texts would share an entry.
struct TextKey {
  std::string text;
  int size;
  uint32_t rgba;
  int wrap;
  // Horizontal column only, 0 to 2. Vertical alignment just moves the finished texture, so it
  // needs no entry of its own.
  int align;
  bool operator<(const TextKey& o) const {
    return std::tie(text, size, rgba, wrap, align) < std::tie(o.text, o.size, o.rgba, o.wrap, o.align);
  }
};

struct CachedText {
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  // Set by DrawText and cleared by DropUnused, so an entry that is not drawn between two prunings
  // is removed.
  bool used = false;
};

struct CachedTexture {
  // Weak, so the cache does not keep an image alive; expiry tells DropUnused to free the upload.
  std::weak_ptr<const Texture> source;
  uint64_t revision = 0;
  SDL_Texture* texture = nullptr;
};

}  // namespace

struct SdlWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_Surface* target = nullptr;  // offscreen: the software renderer draws here
  SDL_Renderer* renderer = nullptr;
  bool video_started = false;
  std::unique_ptr<TextRasterizer> text;
  std::map<TextKey, CachedText> texts;
  std::map<const Texture*, CachedTexture> textures;
  // Copy of the latest frame given to Draw, which SaveScreenshot draws again.
  DrawList last;
  // Kept at 1 or more by Open and PumpEvents, because RenderView divides by both.
  int width = 0, height = 0;
  // Meaningful only while finger_down is true.
  SDL_FingerID finger = 0;
  bool finger_down = false;
  bool ttf_started = false;

  // Also cleans up after an Open that stopped halfway, hence the checks and flags. The order
  // matters: textures go before the renderer that owns them, the renderer before the window or
  // surface it draws to, and the rasterizer before TTF_Quit.
  ~Impl() {
    for (auto& [k, t] : texts) SDL_DestroyTexture(t.texture);
    for (auto& [k, t] : textures) SDL_DestroyTexture(t.texture);
    text.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (target) SDL_FreeSurface(target);
    if (ttf_started) TTF_Quit();
    if (video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // the last user frees SDL's own state too
  }

  // Returns the upload of an image, making or renewing it when needed. The result belongs to the
  // cache, so callers must not destroy it. Null means no usable image, and SDL_RenderGeometry then
  // fills with the vertex colours alone.
  SDL_Texture* TextureFor(const std::shared_ptr<const Texture>& t) {
    // SDL_UpdateTexture reads width * height * 4 bytes, so a shorter buffer is refused: a 2 by 3
    // image needs 24.
    if (!t || t->Width() <= 0 || t->Height() <= 0 ||
        t->Rgba().size() < static_cast<size_t>(t->Width()) * t->Height() * 4)
      return nullptr;
    CachedTexture& c = textures[t.get()];
    // The map key is a bare address, which a new image can reuse after an old one died. Comparing
    // the locked source catches that, and the revision catches changed pixels in the same image.
    if (c.texture && c.revision == t->Revision() && c.source.lock() == t) return c.texture;
    if (c.texture) SDL_DestroyTexture(c.texture);
    c.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, t->Width(), t->Height());
    if (!c.texture) return nullptr;
    SDL_UpdateTexture(c.texture, nullptr, t->Rgba().data(), t->Width() * 4);  // both keep the top row first
    SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
    c.source = t;
    c.revision = t->Revision();
    return c.texture;
  }

  // The caches follow different rules: a text goes when it was not drawn since the last call, an
  // image only when its Texture object is gone. Call it after drawing, since it clears the marks
  // that DrawText sets.
  void DropUnused() {
    for (auto it = texts.begin(); it != texts.end();) {
      if (!it->second.used) {
        SDL_DestroyTexture(it->second.texture);
        it = texts.erase(it);
      } else {
        it->second.used = false;
        ++it;
      }
    }
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.source.expired()) {
        SDL_DestroyTexture(it->second.texture);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Converts the clip's lower edge into SDL's upper edge: at height 720, a clip with y 100 and
  // height 50 starts at 720 - 100 - 50 = 570. Without a clip, clipping is switched off, so the
  // previous item's clip does not linger.
  void SetClip(const std::optional<Rect>& clip) {
    if (!clip) {
      SDL_RenderSetClipRect(renderer, nullptr);
      return;
    }
    const SDL_Rect r{static_cast<int>(std::floor(clip->x)),
                     static_cast<int>(std::floor(height - clip->y - clip->height)),
                     static_cast<int>(std::ceil(clip->width)), static_cast<int>(std::ceil(clip->height))};
    SDL_RenderSetClipRect(renderer, &r);
  }

  // Flips positions against the height and v against 1, because uploads keep the top row first. At
  // height 720 a vertex with y 0 lands at 720, the bottom edge.
  void DrawMesh(const Mesh& mesh) {
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(mesh.vertices.size());
    for (const MeshVertex& v : mesh.vertices)
      vertices.push_back(
          {{v.position.x, static_cast<float>(height) - v.position.y}, ToSdl(v.color), {v.uv.x, 1.0f - v.uv.y}});
    // SDL_RenderGeometry is given int indices here, so the mesh's own are copied into that type.
    std::vector<int> indices(mesh.indices.begin(), mesh.indices.end());
    SDL_RenderGeometry(renderer, TextureFor(mesh.texture), vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
  }

  // Draws from the text cache, rasterizing only on a miss, then places the texture within the
  // rectangle by the alignment's two fractions.
  void DrawText(const TextDraw& t) {
    const int size = std::max(1, static_cast<int>(std::lround(t.pixel_size)));
    const SDL_Color color = ToSdl(t.color);
    const uint32_t rgba = (uint32_t{color.r} << 24) | (uint32_t{color.g} << 16) | (uint32_t{color.b} << 8) | color.a;
    // Zero stands for no wrapping, so a wrapped text gets at least 1. Cutting to whole pixels lets
    // widths of 200.2 and 200.7 share one entry.
    const int wrap = t.wrap ? std::max(1, static_cast<int>(t.rect.width)) : 0;
    // The alignment counts row by row, three columns each: 5 gives column 2 and row 1, so right
    // and middle.
    const int a = static_cast<int>(t.alignment);
    const float ax = static_cast<float>(a % 3) / 2.0f;  // 0 left, 0.5 centre, 1 right
    const float ay = static_cast<float>(a / 3) / 2.0f;  // 0 upper, 0.5 middle, 1 lower
    // Inserts an empty entry on a miss. If rendering then fails, the entry stays without a texture
    // and unmarked: the next draw tries again, or DropUnused removes it.
    CachedText& cached = texts[{t.text, size, rgba, wrap, a % 3}];
    if (!cached.texture) {
      SDL_Surface* surface = text->Render(t.text, size, rgba, wrap, ax);
      if (!surface) return;
      cached.texture = SDL_CreateTextureFromSurface(renderer, surface);
      cached.width = surface->w;
      cached.height = surface->h;
      SDL_FreeSurface(surface);
      if (!cached.texture) return;
    }
    cached.used = true;
    const float top = static_cast<float>(height) - (t.rect.y + t.rect.height);
    // The fractions share out the spare room: a 100 wide text centred in a 300 wide rectangle
    // starts 100 in. For a text larger than its rectangle the room is negative, and a centred one
    // sticks out equally on both sides.
    const SDL_FRect dst{t.rect.x + (t.rect.width - cached.width) * ax, top + (t.rect.height - cached.height) * ay,
                        static_cast<float>(cached.width), static_cast<float>(cached.height)};
    SDL_RenderCopyF(renderer, cached.texture, nullptr, &dst);
  }

  // Draws items in list order, so later ones cover earlier ones. It does not present: Draw does
  // that, while the captures read the pixels back.
  void DrawFrame(const DrawList& frame) {
    const SDL_Color clear = ToSdl(frame.clear_color);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(renderer);
    for (const DrawItem& item : frame.items) {
      SetClip(item.clip);
      if (item.kind == DrawItem::Kind::Mesh) DrawMesh(item.mesh);
      else DrawText(item.text);
    }
    SDL_RenderSetClipRect(renderer, nullptr);
  }
};

SdlWindow::SdlWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlWindow::~SdlWindow() = default;

// Each early return destroys the partly built Impl, whose destructor undoes just the stages that
// were reached. The flags must therefore be set straight after their start calls succeed.
std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options, std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->text = std::make_unique<TextRasterizer>(options.font, options.latin_font);
  impl->width = std::max(options.width, 1);
  impl->height = std::max(options.height, 1);
  if (options.offscreen) {
    // SDL's software renderer on a surface of our own: no display, no video driver and no GPU stack involved.
    impl->target = SDL_CreateRGBSurfaceWithFormat(0, impl->width, impl->height, 32, SDL_PIXELFORMAT_RGBA32);
    impl->renderer = impl->target ? SDL_CreateSoftwareRenderer(impl->target) : nullptr;
    if (!impl->renderer) {
      error = std::string("cannot create an offscreen renderer: ") + SDL_GetError();
      return nullptr;
    }
  } else {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("cannot start SDL video (is there a display?): ") + SDL_GetError();
      return nullptr;
    }
    impl->video_started = true;
    // Without a display SDL falls back to drivers that show nothing; a window nobody sees is an error, unless the
    // user chose such a driver on purpose.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    // With SDL_VIDEODRIVER unset, ending up on "dummy" is an error; with it set to "dummy", the
    // same driver is accepted.
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(chosen && driver == chosen)) {
      error =
          "no display found (SDL could only start its \"" + driver + "\" video driver); set DISPLAY or WAYLAND_DISPLAY";
      return nullptr;
    }
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, impl->width,
                                    impl->height, SDL_WINDOW_RESIZABLE);
    if (!impl->window) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return nullptr;
    }
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Falls back to software drawing when no accelerated renderer with vsync can be made.
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
      error = std::string("cannot create a renderer: ") + SDL_GetError();
      return nullptr;
    }
  }
  // Applies to meshes without a texture; textured ones blend by their texture's own mode.
  SDL_SetRenderDrawBlendMode(impl->renderer, SDL_BLENDMODE_BLEND);
  if (TTF_Init() != 0) {
    error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
    return nullptr;
  }
  impl->ttf_started = true;
  // Runs after TTF_Init, although the rasterizer itself was constructed before it.
  if (!impl->text->Check(error)) return nullptr;
  // Left until nothing can fail any more, so an unsuccessful Open does not change the screen size.
  Screen::SetSize(impl->width, impl->height);
  // The constructor is private, which std::make_unique cannot reach.
  return std::unique_ptr<SdlWindow>(new SdlWindow(std::move(impl)));
}

void SdlWindow::Draw(const DrawList& frame) {
  impl_->last = frame;
  if (!impl_->window) return;  // offscreen: nothing shows; a screenshot draws the frame
  impl_->DrawFrame(frame);
  SDL_RenderPresent(impl_->renderer);
  impl_->DropUnused();
}

bool SdlWindow::SaveScreenshot(const std::filesystem::path& path, std::string& error) {
  // Read back a fresh drawing of the last frame: what a presented buffer holds afterwards is not defined.
  impl_->DrawFrame(impl_->last);
  // Offscreen, Draw returns before pruning, so the caches shrink here instead.
  impl_->DropUnused();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, impl_->width, impl_->height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    error = std::string("cannot make a surface: ") + SDL_GetError();
    return false;
  }
  bool ok =
      SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch) == 0;
  if (!ok) error = std::string("cannot read the frame's pixels: ") + SDL_GetError();
  if (ok && IMG_SavePNG(surface, path.c_str()) != 0) {
    error = "cannot write " + path.string() + ": " + IMG_GetError();
    ok = false;
  }
  SDL_FreeSurface(surface);
  return ok;
}

// Draws the view into a temporary target texture and reads it back. If the target cannot be set up
// or read, the caller gets BackgroundPicture's result and a warning is logged; the camera serves
// only to name itself there.
PixelImage SdlWindow::RenderView(const Camera& camera, const DrawList& view, int width, int height) {
  SDL_Renderer* renderer = impl_->renderer;
  SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
  SDL_Texture* before = SDL_GetRenderTarget(renderer);
  if (!target || SDL_SetRenderTarget(renderer, target) != 0) {
    Log::Warning(std::string("capture of camera \"") + camera.gameObject().Name() + "\" not drawn: " + SDL_GetError());
    if (target) SDL_DestroyTexture(target);
    return BackgroundPicture(view, width, height);
  }
  // The view is in screen pixels: scaled onto the target.
  SDL_RenderSetScale(renderer, static_cast<float>(width) / static_cast<float>(impl_->width),
                     static_cast<float>(height) / static_cast<float>(impl_->height));
  // DrawFrame still works in window coordinates and flips by the window's height; the scale set
  // above does the fitting. A 320 by 180 capture of a 1280 by 720 window uses 0.25 both ways.
  impl_->DrawFrame(view);
  SDL_RenderSetScale(renderer, 1, 1);
  SDL_RenderSetViewport(renderer, nullptr);
  PixelImage picture;
  picture.width = width;
  picture.height = height;
  picture.rgba.resize(static_cast<size_t>(width) * height * 4);
  const bool read =
      SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, picture.rgba.data(), width * 4) == 0;
  if (!read)
    Log::Warning(std::string("capture of camera \"") + camera.gameObject().Name() + "\" not read: " + SDL_GetError());
  // The earlier target comes back before the temporary texture is destroyed, so the renderer is
  // not left pointing at it.
  SDL_SetRenderTarget(renderer, before);
  SDL_DestroyTexture(target);
  return read ? picture : BackgroundPicture(view, width, height);
}

void SdlWindow::PumpEvents(Engine& engine) {
  Input& input = engine.GetInput();
  const float h = static_cast<float>(impl_->height);
  auto pointer = [&](PointerEvent::Kind kind, float x, float y, int button) {
    input.QueuePointer({kind, {x, h - y}, button});
  };
  // Left is 0, right is 1, and the middle and extra buttons all become 2.
  auto mouse_button = [](Uint8 b) { return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : 2; };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: engine.Quit(); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Auto-repeat is dropped, so a held key queues one press and one release.
        if (e.key.repeat) break;
        if (const KeyCode code = KeyCodeFromSdlKey(e.key.keysym.sym); code != KeyCode::None)
          input.QueueKey(code, e.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEMOTION:
        pointer(PointerEvent::Kind::Move, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), 0);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        pointer(e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::ButtonDown : PointerEvent::Kind::ButtonUp,
                static_cast<float>(e.button.x), static_cast<float>(e.button.y), mouse_button(e.button.button));
        break;
      case SDL_FINGERDOWN:
        if (impl_->finger_down) break;  // the first finger is the pointer
        impl_->finger_down = true;
        impl_->finger = e.tfinger.fingerId;
        // SDL gives touch positions as fractions of the window: x 0.5 at width 1280 becomes 640.
        // The touch is queued as button 0, like a left click.
        pointer(PointerEvent::Kind::ButtonDown, e.tfinger.x * impl_->width, e.tfinger.y * h, 0);
        break;
      case SDL_FINGERMOTION:
        if (impl_->finger_down && e.tfinger.fingerId == impl_->finger)
          pointer(PointerEvent::Kind::Move, e.tfinger.x * impl_->width, e.tfinger.y * h, 0);
        break;
      case SDL_FINGERUP:
        // Only the tracked finger's lift ends the press. Another finger still resting on the
        // screen does not take over; a new touch is needed.
        if (impl_->finger_down && e.tfinger.fingerId == impl_->finger) {
          impl_->finger_down = false;
          pointer(PointerEvent::Kind::ButtonUp, e.tfinger.x * impl_->width, e.tfinger.y * h, 0);
        }
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_ENTER) input.QueuePointer({PointerEvent::Kind::Enter, {}, 0});
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) input.QueuePointer({PointerEvent::Kind::Leave, {}, 0});
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          impl_->width = std::max(e.window.data1, 1);
          impl_->height = std::max(e.window.data2, 1);
          Screen::SetSize(impl_->width, impl_->height);
        }
        break;
      default: break;
    }
  }
}

// Letters and digits are cast directly, the other supported keys go through the table. None makes
// PumpEvents skip the key.
KeyCode KeyCodeFromSdlKey(int32_t sdl_key) {
  if ((sdl_key >= SDLK_a && sdl_key <= SDLK_z) || (sdl_key >= SDLK_0 && sdl_key <= SDLK_9))
    return static_cast<KeyCode>(sdl_key);  // the same numbers in both
  switch (sdl_key) {
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_DELETE: return KeyCode::Delete;
    // Kept apart from Return, so the engine can tell the two Enter keys from each other.
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    default: return KeyCode::None;
  }
}

}  // namespace platform
