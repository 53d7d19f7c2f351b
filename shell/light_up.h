#pragma once
// The light-up page of the login scene ("点亮W"): each press of a remote key (the previous, next or confirm groups;
// back does not count) and each click lights the next of four pieces of a picture with its sound, and the focus
// frame follows along the first row of the page's grid, cell 0 before the first press to cell 4 at the last. The
// fourth press leaves for the lesson-selection scene "RootScene" without the loading panel; later presses do
// nothing. Every enabling starts again with no piece lit.
//
// Pieces: the images under `content_f` are the unlit ones, those under `content_b` the lit ones (a base first,
// then the pieces): with i pieces lit, unlit child j shows when j >= i and lit child j when j <= i. `dianliangs`
// holds the sound of each state (entry 0 only for Add(0)); a state without its sound is shown silent, and the
// first such state is logged.
//
// Main thread only. The grid navigator is the one on this object; it is put on the menu's input hub when the page
// is enabled and is switched active only while it places the focus, so nothing but the presses moves it.

#include <functional>
#include <string>
#include <vector>

#include "navigation/multi_input_helper.h"
#include "navigation/row_major_navi.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/handle.h"
#include "platform/task/task.h"

namespace RootScene {

class W : public platform::Component {
 public:
  static constexpr int kPieces = 4;
  static constexpr double kEndDelay = 0.5;  // seconds from the last piece to cb, in Add

  platform::Handle<platform::GameObject> content_f;
  platform::Handle<platform::GameObject> content_b;
  std::vector<platform::Handle<platform::AudioSource>> dianliangs;
  platform::Handle<platform::AudioSource> _audio;
  std::function<void()> cb;  // called by Add(4); may be empty
  platform::Handle<QEVUtils_1_0::MultiInputHelper> mih;
  platform::Handle<QEVUtils_1_0::RowMajorNavi> rmn;
  int shou_index = 0;  // pieces lit, 0 to 4

  template <typename V>
  void Describe(V& v) {
    v.Field("content_f", content_f);
    v.Field("content_b", content_b);
    v.Field("dianliangs", dianliangs);
    v.Field("_audio", _audio);
  }
  std::string TypeName() const override { return "RootScene.W"; }
  // What the scene's bindings may call: "AddW", "Clear", "ShowW" (int), "Add" (int).
  static platform::MethodTable<W> Methods();

  // Shows every unlit piece and hides every lit one.
  void Clear();
  // One press.
  void AddW();
  // The state of `index` pieces lit, with its sound.
  void ShowW(int index);
  // Like ShowW over the images below the two parents; for 4 with cb set, the grid navigator is switched off and
  // cb runs 0.5 s later.
  platform::Task<void> Add(int index);

 protected:
  void Start() override;
  void OnEnable() override;
  void Update() override;

 private:
  void PlaceFocus(int row, int col);
  void FollowFocus();
  void PlaySound(int index);
  bool silent_logged_ = false;
};

}  // namespace RootScene
