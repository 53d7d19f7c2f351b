#pragma once
// The flip-two-cards memory game, one lesson part of four rounds. Each round lays out a grid of face-down cards from
// its layout template (4, 6, 8 or 12 cards): half show a word and half the matching picture (Panel deals them).
// The child turns two cards with the remote (ButtonController); a word card and its own picture card stay face up
// and the word is spoken, any other pair turns back. When every pair is found the mascot Pibbon walks out through
// the opening door and the next round begins; after the fourth the part ends with Navigator::Next.
//
// A card knows the word and the kind (word or picture) it was dealt, and a pair is judged by them, never by picture
// names (two pictures that failed to load have one name, nothing). A new round, also the intro dialog's re-deal,
// forgets the attempt under way and cancels its pending waits. A unit whose table entry has fewer than 15 words, or
// a layout of another card count, ends the part.
//
// Main thread only. Units: seconds of scaled engine time; positions in world units.

#include <memory>
#include <string>
#include <vector>

#include "navigation/row_major_navi.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/texture.h"
#include "platform/audio/audio_source.h"
#include "platform/core/math.h"
#include "platform/routine/routine.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/scene/component.h"
#include "platform/scene/document.h"
#include "platform/scene/handle.h"

namespace Fanfankan_1_0 {

class ButtonController;

class GameController : public platform::Component {
 public:
  static constexpr const char* kTable = "Json/data_fanfankan";
  static constexpr const char* kGame = "card-matching game";
  static constexpr const char* kDataFallback = "M1";
  static constexpr const char* kVoiceFolderFallback = "12";
  static constexpr int kWordsDrawnFrom = 15;
  static constexpr int kRounds = 4;

  // The scene's controller while it lives.
  static inline platform::Handle<GameController> _instance;

  // ---- editor-set
  platform::Handle<platform::GameObject> guanka_ParentTran;
  std::vector<std::shared_ptr<platform::ObjectTemplate>> guanka_Obj;  // element r-1: the layout of round r
  platform::Handle<platform::GameObject> maskpanel;
  platform::Handle<platform::GameObject> door, doorOri_Pos, doorTar_Pos;
  platform::Handle<platform::GameObject> pibbon_Trans, pibbon_Trans2;
  platform::Handle<platform::GameObject> pibbon_OriTrans, pibbon_TarTrans, pibbon_TarTrans2;
  std::shared_ptr<platform::AudioClip> sound_da, bad_clip, good_clip, kaimen_clip, walk_clip;
  platform::Handle<platform::GameObject> yanhua_ParticleObj;
  platform::Handle<QEVUtils_1_0::RowMajorNavi> rowMajorNavi;

  // ---- the unit
  std::vector<std::shared_ptr<platform::Sprite>> cicard_Spr, tucard_Spr;
  std::vector<std::shared_ptr<platform::AudioClip>> audio_lis;
  std::vector<std::string> cicard_Name, tucard_Name;
  std::vector<std::string> zika_Str, tuka_Str, clipka_Str;
  std::string m_AuPath, xuhao_str, param;

  // ---- state
  std::vector<platform::Handle<platform::GameObject>> current_AllTrans;  // cards turned in this attempt
  int singleOrDouble = 0;
  int huihe = 1;
  int fanpai_Count = 0;
  int audio_index = 0;
  platform::Handle<platform::AudioSource> audioSource;

  template <typename V>
  void Describe(V& v) {
    v.Field("guanka_ParentTran", guanka_ParentTran);
    v.Field("guanka_Obj", guanka_Obj);
    v.Field("maskpanel", maskpanel);
    v.Field("door", door);
    v.Field("doorOri_Pos", doorOri_Pos);
    v.Field("doorTar_Pos", doorTar_Pos);
    v.Field("pibbon_Trans", pibbon_Trans);
    v.Field("pibbon_Trans2", pibbon_Trans2);
    v.Field("pibbon_OriTrans", pibbon_OriTrans);
    v.Field("pibbon_TarTrans", pibbon_TarTrans);
    v.Field("pibbon_TarTrans2", pibbon_TarTrans2);
    v.Field("sound_da", sound_da);
    v.Field("bad_clip", bad_clip);
    v.Field("good_clip", good_clip);
    v.Field("kaimen_clip", kaimen_clip);
    v.Field("walk_clip", walk_clip);
    v.Field("yanhua_ParticleObj", yanhua_ParticleObj);
    v.Field("rowMajorNavi", rowMajorNavi);
  }
  std::string TypeName() const override { return "Fanfankan_1_0.GameController"; }

  void Register();
  // Starts (or restarts) round huihe.
  void InitData();
  // Loads the unit's lists and media; false (logged) when the unit's entry breaks the table's rules.
  bool ReadData();
  // The word index of a card name (its place among the word cards, else among the picture cards, else 0).
  int CurrentIndex(const std::string& cur_name) const;
  void CiCardIsSure();
  void BackCard();
  void DelayTime(float timer, std::function<void()> func);
  void PlaySound(std::shared_ptr<platform::AudioClip> clip);
  void TweenRotation(platform::GameObject& trans, platform::Vec3 euler, float duration);
  void TweenPosition(platform::GameObject& trans, platform::Vec3 target, float duration);
  void TweenScale(platform::GameObject& trans, platform::Vec3 scale, float duration);

  // A card was clicked (ButtonController).
  void TurnCard(ButtonController& card);
  // The round's layout, or nullptr.
  platform::GameObject* Layout() const;
  // The cards of the round's layout, in layout order.
  std::vector<platform::GameObject*> Cards() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  platform::Routine WonRound();
  void RightPair();
  void WrongPair();
  void ForgetAttempt();
  bool data_ok_ = false;
  std::vector<platform::RoutineHandle> attempt_work_;
};

}  // namespace Fanfankan_1_0
