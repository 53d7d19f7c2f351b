#pragma once
// The navigator facade: the one static meeting point between every scene and the shell. A scene never holds
// the in-game menu or the asset provider: it asks the facade, by string key, for a menu object, a member of
// one, a component on one, or a menu action, and for the media of the current lesson part. While nothing is
// registered, do-nothing objects answer, so a scene started on its own never fails on a missing menu. The
// facade also keeps the lesson state of the run (the lesson table, the current and previous location, the
// unit id) and makes every change of scene (the jumps below).
//
// Everything here is static, lives for the whole run and is touched only on the main thread. Registered menus
// and asset providers are not owned. One that is a component is held through its handle: once destroyed it
// reads as unregistered, so a menu destroyed without unregistering never leaves the facade pointing at freed
// memory. Any other registered object must outlive its registration (or register nullptr first). Reset() puts
// everything back as at start (tests).
//
// Jumps. JumpTo enters the lesson part at a location [unit index, part index]: the unit's bundle is
// downloaded on its first part, the part's scene is loaded while the menu shows the mean progress of the
// downloads and the load, class timing opens, and the furthest part reached is stored under "progress_{unit
// index}". Next ends the running part and enters the next one of its unit, or returns to "RootScene" after
// the last. JumpToScene loads a scene outside the lesson table. One jump loads at a time: a jump asked for
// while one loads is refused with a log line (a double confirm would fetch the same bundle twice). A failed
// download or scene load is logged with its step and the bundle or scene, stops the progress report and
// returns the shell to "RootScene" without the loading panel; a failing return is logged and not retried.
// Download progress arrives on worker threads and is handed over through atomics; the jump itself resumes on
// the main thread.

#include <any>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "navigation/cursor_navi.h"
#include "platform/assets/asset.h"
#include "platform/core/describe.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/handle.h"
#include "platform/task/task.h"

namespace navigator_detail {
// A registration with the facade: the object and, when it is a component, its handle.
template <typename I>
struct Registration {
  I* object = nullptr;
  std::optional<platform::Handle<platform::Component>> component;
  I* Get() const { return component && !component->Get() ? nullptr : object; }
};
}  // namespace navigator_detail

class Navigator {
 public:
  // One lesson part.
  struct GameParam {
    int32_t unit = 0;  // from 1
    int32_t section = 0;
    std::string ID{};  // the scene that plays the part
    std::string dialog{};
    std::string title{};
    std::string titleAudio{};   // voice file name without ".mp3"; empty: none
    std::string dialogAudio{};  // voice file name without ".mp3"; empty: none

    template <typename V>
    void Describe(V& v) {
      v.Field("unit", unit);
      v.Field("section", section);
      v.Field("ID", ID);
      v.Field("dialog", dialog);
      v.Field("title", title);
      v.Field("titleAudio", titleAudio);
      v.Field("dialogAudio", dialogAudio);
    }
  };

  struct Part {
    Part(std::string scenename, std::string param) : scenename(std::move(scenename)), param(std::move(param)) {}
    std::string scenename;
    std::string param;
  };
  // A list node that may hold no part (the login scene empties it).
  struct LinkedNode {
    std::optional<Part> part;
  };

  // What Set hands a member: a text, a click action (a no-argument callable), nothing, or a value of another
  // kind (which members ignore).
  class Value {
   public:
    Value() = default;
    Value(std::string text) : value_(std::move(text)) {}                // NOLINT: implicit by design
    Value(const char* text) : value_(std::string(text)) {}              // NOLINT
    Value(std::function<void()> action) : value_(std::move(action)) {}  // NOLINT
    template <typename T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, Value> && !std::is_convertible_v<T, std::string> &&
             !std::is_convertible_v<T, std::function<void()>>) Value(T&& other)
        : value_(std::any(std::forward<T>(other))) {}  // NOLINT
    // The text, or nullptr.
    const std::string* Text() const { return std::get_if<std::string>(&value_); }
    // The action (never an empty one), or nullptr.
    const std::function<void()>* Action() const {
      const auto* action = std::get_if<std::function<void()>>(&value_);
      return action && *action ? action : nullptr;
    }
    bool IsNone() const { return std::holds_alternative<std::monostate>(value_); }

   private:
    std::variant<std::monostate, std::string, std::function<void()>, std::any> value_;
  };

  // The error of operations a do-nothing object cannot perform.
  class NotImplemented : public std::logic_error {
   public:
    explicit NotImplemented(const std::string& what) : std::logic_error(what + ": not implemented") {}
  };

  // One menu object. Its members are addressed as "<object>_<member>", lower-cased.
  class IMObject {
   public:
    virtual ~IMObject() = default;
    virtual IMObject& Inject(std::string_view key, Value param) = 0;  // as Set; returns itself
    virtual platform::GameObject* Get(std::string_view name) = 0;     // a member, or nullptr
    virtual void Set(std::string_view key, Value value) = 0;
    // Calls the named operation of the menu part the object carries; returns itself.
    virtual IMObject& Do(std::string_view name, std::vector<std::any> args) = 0;
  };

  // The in-game menu.
  class IMenu {
   public:
    virtual ~IMenu() = default;
    // Shows the named menu object and returns it; nullptr for a name that is not registered.
    virtual std::shared_ptr<IMObject> Register(std::string_view name) = 0;
    virtual platform::GameObject* Get(std::string_view name) = 0;
    template <typename T>
    T* Get(std::string_view name) {
      platform::GameObject* object = Get(name);
      return object ? object->GetComponent<T>() : nullptr;
    }
    virtual void Set(std::string_view key, Value value) = 0;
    virtual void Do(std::string_view name, std::function<void()> cb) = 0;
    virtual void OnSceneChangeBegan(bool showloading) = 0;
    virtual void OnLoadLevelProgress(float progress) = 0;  // 0 .. 1
    virtual void OnSceneChangeEnded() = 0;
    virtual void BackSelection() = 0;
  };

  // The asset provider of the current lesson part.
  class IAsset {
   public:
    virtual ~IAsset() = default;
    template <platform::AssetType T>
    std::shared_ptr<T> Register(std::string_view name) {
      std::shared_ptr<platform::Asset> asset = RegisterAsset(T::Kind(), name);
      return std::dynamic_pointer_cast<T>(asset);
    }

   protected:
    // The asset of that kind the name stands for in the current part, or nullptr.
    virtual std::shared_ptr<platform::Asset> RegisterAsset(const platform::AssetKind& kind, std::string_view name) = 0;
  };

  // Do-nothing objects, answering while nothing is registered.
  // They hold no state: one shared instance of each serves every caller and lives for the whole run, so a
  // reference taken from a chain stays valid.
  class EMObject final : public IMObject {
   public:
    static const std::shared_ptr<EMObject>& Shared() {
      static const auto instance = std::make_shared<EMObject>();
      return instance;
    }
    IMObject& Inject(std::string_view, Value) override { return *this; }
    platform::GameObject* Get(std::string_view) override { return nullptr; }
    void Set(std::string_view, Value) override {}
    IMObject& Do(std::string_view, std::vector<std::any>) override { return *this; }
  };
  class EMenu final : public IMenu {
   public:
    std::shared_ptr<IMObject> Register(std::string_view) override { return EMObject::Shared(); }
    platform::GameObject* Get(std::string_view) override { return nullptr; }
    void Set(std::string_view, Value) override {}
    void Do(std::string_view, std::function<void()>) override {}
    void OnSceneChangeBegan(bool) override { throw NotImplemented("OnSceneChangeBegan"); }
    void OnLoadLevelProgress(float) override { throw NotImplemented("OnLoadLevelProgress"); }
    void OnSceneChangeEnded() override { throw NotImplemented("OnSceneChangeEnded"); }
    void BackSelection() override {}
  };
  class MAsset final : public IAsset {
   protected:
    std::shared_ptr<platform::Asset> RegisterAsset(const platform::AssetKind&, std::string_view) override {
      return nullptr;
    }
  };

  Navigator() = delete;

  // The registered menu, else a do-nothing one.
  static IMenu& Menu();
  // Registers the menu (nullptr: none). A menu that is a component reads as unregistered once destroyed.
  static void SetMenu(IMenu* menu);
  static bool HasMenu();
  // The registered asset provider, else a do-nothing one; a later registration replaces an earlier one. A
  // provider that is a component reads as unregistered once destroyed.
  static IAsset& Asset();
  static void SetAsset(IAsset* asset);

  // Lesson state (Location and PrevLocation: empty, or [unit index, part index] from 0).
  static inline std::optional<std::vector<std::vector<GameParam>>> LessonInfo;  // per unit index, parts in order
  static inline std::vector<int> Location;
  static inline std::vector<int> PrevLocation;
  static inline std::optional<std::string> Param;  // "M" + unit of the part being played
  static inline std::optional<std::string> scenename;
  static inline std::list<Part> linkedList;
  static inline LinkedNode indexLinkedNode;

  // Menu.Register(name), or a do-nothing object: never nullptr, so calls chain.
  static std::shared_ptr<IMObject> Register(std::string_view name);
  static platform::GameObject* Get(std::string_view name) { return Menu().Get(name); }
  template <typename T>
  static T* Get(std::string_view name) {
    return Menu().Get<T>(name);
  }
  static void Set(std::string_view key, Value value) { Menu().Set(key, std::move(value)); }
  static void Do(std::string_view name, std::function<void()> cb) { Menu().Do(name, std::move(cb)); }
  // Navigator actions, names compared exactly: "AttachCursorNavi" puts the focus navigator args on top of the
  // input hub's stack, "DetachCursorNavi" takes it off. args is a pointer to any focus navigator (any class
  // that implements QEVUtils_1_0::ICursorNavi, a game's own navigator included), or a std::any holding an
  // ICursorNavi* or a platform::Component* that is one. Any other name, an args that is no navigator, or no
  // hub: nothing. Always returns an empty value; cb is never called.
  template <typename A>
  static std::any Do(std::string_view name, A&& args, const std::function<void(std::any)>& cb) {
    using Arg = std::remove_cvref_t<A>;
    if constexpr (std::is_pointer_v<Arg> && std::is_base_of_v<QEVUtils_1_0::ICursorNavi, std::remove_pointer_t<Arg>>)
      return DoAction(name, std::any(static_cast<QEVUtils_1_0::ICursorNavi*>(args)), cb);
    else if constexpr (std::is_pointer_v<Arg> && std::is_base_of_v<platform::Component, std::remove_pointer_t<Arg>>)
      return DoAction(name, std::any(static_cast<platform::Component*>(args)), cb);
    else if constexpr (std::is_same_v<Arg, std::any>) return DoAction(name, args, cb);
    else return DoAction(name, std::any(std::forward<A>(args)), cb);
  }
  static std::any DoAction(std::string_view name, const std::any& args, const std::function<void(std::any)>& cb);
  template <platform::AssetType T>
  static std::shared_ptr<T> RegisterAsset(std::string_view name) {
    return Asset().Register<T>(name);
  }
  static void LinkedListPushList(const std::vector<Part>& parts);

  // ---- jumps (main thread, with a running engine)
  static constexpr const char* kRootScene = "RootScene";
  // The unit bundle of a unit index (from 0): "QEV2/v1.0.3/py03.ab" for 2.
  static std::string UnitBundlePath(int unit_index);
  // The stored setting of the furthest part reached in a unit (index from 0): "progress_2" for 2.
  static std::string ProgressKey(int unit_index);
  // The part that a location names; std::out_of_range (or std::logic_error without a lesson table) otherwise.
  static const GameParam& PartAt(const std::vector<int>& loc);

  // Ends the running part (class timing closes when a part runs) and enters the next one of its unit; after
  // its last part, without a location or without a lesson table, JumpToScene("RootScene", true).
  static void Next();
  // Enters the part at loc ([unit index, part index]). A location that names no part throws before anything
  // changes; while another jump loads, the call is refused with a log line. Returns once the jump has run to
  // its first wait; the rest runs on by itself.
  static void JumpTo(const std::vector<int>& loc);
  // The body of a lesson-part jump (JumpTo's, which does not wait for it): downloads, opens the downloaded
  // bundles, loads the scene and tells the menu. Eager: it runs to its first wait before returning. Completes
  // when the scene is active; fails after the failure has been logged and the return to "RootScene" begun.
  static platform::Task<void> JumpToAsync(std::string scenename, std::string unitID,
                                          std::optional<std::vector<std::string>> downloads);
  // Loads a scene outside the lesson table; the location is emptied. Returns at the first wait; a failure is
  // logged.
  static void JumpToScene(const std::string& scenename, bool show_loading);
  // Whether a jump is loading (from its start until its scene is active or it failed).
  static bool IsJumping() { return jumping_; }

  static void Reset();

 private:
  friend class JumpSlot;
  static inline navigator_detail::Registration<IMenu> menu_;
  static inline navigator_detail::Registration<IAsset> asset_;
  static inline bool jumping_ = false;
};

// Holds the start hook that creates the persistent menu canvas before the first scene loads.
class NavigatorMenu : public platform::Component {
 public:
  static constexpr const char* kMenuCanvasResource = "Menu/MenuCanvas";
  std::string TypeName() const override { return "NavigatorMenu"; }
  // Called once per process, before the first scene loads: an instance of the built-in template
  // "Menu/MenuCanvas", kept across scene loads. A missing template is skipped silently; a failed creation is
  // logged as a warning. Returns the canvas, or nullptr.
  static platform::GameObject* BeforeSceneLoad();
};
