#pragma once
// A camera recognition result: the JSON text a camera task of the native library reports, with typed records
// it can be read into by the engine's JSON utility (platform/scene/json_utility.h): every field a key of the
// same name, lists as arrays, nested records as objects. Keys a text lacks keep the record's initial values,
// keys the record lacks are ignored, a value of the wrong kind makes the whole read give nothing. The same
// records, written as JSON, are what a simulated result sends (CameraTrigger::SimuResult). Texts come from
// the library or a peer: nothing is taken from them but what these records hold. Main thread (reading logs
// its failures).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/texture.h"
#include "platform/core/log.h"
#include "platform/scene/component.h"
#include "platform/scene/json_utility.h"

namespace CorvixEngine::Camera {

class CameraResult {
 public:
  struct CardResult {
    std::string card;
    template <typename V>
    void Describe(V& v) {
      v.Field("card", card);
    }
  };

  struct CardMultiResult {
    struct CardCore {
      std::string card;
      float x = 0, y = 0;
      template <typename V>
      void Describe(V& v) {
        v.Field("card", card);
        v.Field("x", x);
        v.Field("y", y);
      }
    };
    std::vector<CardCore> cards;
    template <typename V>
    void Describe(V& v) {
      v.Field("cards", cards);
    }
  };

  struct DeskCardResult {
    struct CardCore {
      int32_t id = 0;
      int32_t inst_id = 0;
      std::string state;
      std::string card;
      float x = 0, y = 0;
      template <typename V>
      void Describe(V& v) {
        v.Field("id", id);
        v.Field("inst_id", inst_id);
        v.Field("state", state);
        v.Field("card", card);
        v.Field("x", x);
        v.Field("y", y);
      }
    };
    int32_t state = 0;
    std::vector<CardCore> cards;
    template <typename V>
    void Describe(V& v) {
      v.Field("state", state);
      v.Field("cards", cards);
    }
  };

  struct TangramResult {
    std::vector<bool> results;
    std::string bricks;
    template <typename V>
    void Describe(V& v) {
      v.Field("results", results);
      v.Field("bricks", bricks);
    }
  };

  struct DeskCountResult {
    struct Item {
      float x = 0, y = 0;
      template <typename V>
      void Describe(V& v) {
        v.Field("x", x);
        v.Field("y", y);
      }
    };
    bool state = false;
    std::vector<float> homo;
    std::vector<Item> items;
    template <typename V>
    void Describe(V& v) {
      v.Field("state", state);
      v.Field("homo", homo);
      v.Field("items", items);
    }
  };

  struct FuncZoneResult {
    int32_t main_zone_idle = 0;
    std::vector<float> covered, touching, pressed;
    template <typename V>
    void Describe(V& v) {
      v.Field("main_zone_idle", main_zone_idle);
      v.Field("covered", covered);
      v.Field("touching", touching);
      v.Field("pressed", pressed);
    }
  };

  // Declared for face results; nothing in this system makes or reads one.
  struct FaceInfo {
    std::shared_ptr<platform::Texture> sample;
    float x = 0, y = 0, scl = 0, ort = 0;
    std::vector<std::vector<float>> kpts;
  };

  explicit CameraResult(std::string json) : _cameraJson(std::move(json)) {}

  const std::string& GetRaw() const { return _cameraJson; }

  // The text read into a new T, stored in t and returned; nothing (after a log line) when the text cannot be
  // read as a T, and t is left as it was.
  template <typename T>
  std::optional<T> GetCameraResult(T& t) const {
    std::string error;
    std::optional<T> read = platform::JsonUtility::FromJson<T>(_cameraJson, error);
    if (!read) {
      platform::Log::Warning("camera result is not a " + platform::DottedTypeName<T>() + ": " + error);
      return std::nullopt;
    }
    t = *read;
    return read;
  }

  std::optional<CardResult> GetCard() const { return Fresh<CardResult>(); }
  std::optional<CardMultiResult> GetCardMulti() const { return Fresh<CardMultiResult>(); }
  std::optional<DeskCardResult> GetDeskCard() const { return Fresh<DeskCardResult>(); }
  std::optional<TangramResult> GetTangramResult() const { return Fresh<TangramResult>(); }
  std::optional<DeskCountResult> GetDeskCount() const { return Fresh<DeskCountResult>(); }
  std::optional<FuncZoneResult> GetFuncZone() const { return Fresh<FuncZoneResult>(); }

 private:
  template <typename T>
  std::optional<T> Fresh() const {
    T t;
    return GetCameraResult(t);
  }
  std::string _cameraJson;
};

class ResultTools {
 public:
  using CardCore = CameraResult::DeskCardResult::CardCore;
  // [the cards of last whose `card` text no card of storage has, the cards of storage whose text no card of
  // last has], each in its own order; a missing result (nullptr) counts as one without cards.
  static std::vector<std::vector<CardCore>> DeskCardDiff(const CameraResult::DeskCardResult* last,
                                                         const CameraResult::DeskCardResult* storage);
  // The same with cards compared by `inst_id`.
  static std::vector<std::vector<CardCore>> DeskCardIDDiff(const CameraResult::DeskCardResult* last,
                                                           const CameraResult::DeskCardResult* storage);
};

}  // namespace CorvixEngine::Camera
