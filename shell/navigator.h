#pragma once
// The navigator facade: the one static meeting point between every scene and the shell. A scene never holds the
// in-game menu or the asset provider: it asks the facade, by string key, for a menu object, a member of one, a
// component on one, or a menu action, and for the media of the current lesson part. While nothing is registered,
// do-nothing objects answer, so a scene started on its own never fails on a missing menu. The facade also keeps the
// lesson state of the run: the lesson table, the current and previous location and the unit id.
//
// Everything here is static, lives for the whole run and is touched only on the main thread. Registered menus and
// asset providers are not owned: they stay registered while they live (the menu lives for the whole run) and a
// provider that goes away first registers nullptr. Reset() puts everything back as at start (tests).

#include <any>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/core/describe.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

class Navigator {
 public:
  // One lesson part.
  struct GameParam {
    int32_t unit = 0;  // from 1
    int32_t section = 0;
    std::string ID;  // the scene that plays the part
    std::string dialog;
    std::string title;
    std::string titleAudio;   // voice file name without ".mp3"; empty: none
    std::string dialogAudio;  // voice file name without ".mp3"; empty: none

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

  // What Set hands a member: a text, or a click action. monostate: nothing.
  using Value = std::variant<std::monostate, std::string, std::function<void()>>;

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
    virtual platform::GameObject* Get(std::string_view name) = 0;       // a member, or nullptr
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
    virtual std::shared_ptr<platform::Asset> RegisterAsset(const platform::AssetKind& kind,
                                                           std::string_view name) = 0;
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
  static void SetMenu(IMenu* menu);
  static bool HasMenu() { return menu_ != nullptr; }
  // The registered asset provider, else a do-nothing one; a later registration replaces an earlier one.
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
  // Navigator actions, names compared exactly: "AttachCursorNavi" puts the focus navigator args (a pointer to
  // QEVUtils_1_0::ICursorNavi or to one of the navigator components) on top of the input hub's stack,
  // "DetachCursorNavi" takes it off. Any other name, an args that is no navigator, or no hub: nothing. Always
  // returns an empty value; cb is never called.
  static std::any Do(std::string_view name, const std::any& args, const std::function<void(std::any)>& cb);
  template <platform::AssetType T>
  static std::shared_ptr<T> RegisterAsset(std::string_view name) {
    return Asset().Register<T>(name);
  }
  static void LinkedListPushList(const std::vector<Part>& parts);

  static void Reset();

 private:
  static inline IMenu* menu_ = nullptr;
  static inline IAsset* asset_ = nullptr;
};

// Holds the start hook that creates the persistent menu canvas before the first scene loads.
class NavigatorMenu : public platform::Component {
 public:
  static constexpr const char* kMenuCanvasResource = "Menu/MenuCanvas";
  std::string TypeName() const override { return "NavigatorMenu"; }
  // Called once per process, before the first scene loads: an instance of the built-in template "Menu/MenuCanvas",
  // kept across scene loads. A missing template is skipped silently; a failed creation is logged as a warning.
  // Returns the canvas, or nullptr.
  static platform::GameObject* BeforeSceneLoad();
};
