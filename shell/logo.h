#pragma once
// The start-up scene's component: the logo for the length of its sound, then a loading view (a bar that shows the
// mean of the essential bundles' download fractions, a random story picture, tips changing every 2 s, dots every
// 0.5 s) while the essential bundles download, the backend is asked for a new-version notice and the stored
// credential logs in again. Once the logo time is over and every essential bundle is on the device, the notice (if
// one came) shows for the length of its voice and the selection scene loads.
//
// A failed essential download says so in a short line and offers a retry button that takes the remote's focus;
// confirming it downloads the failed bundles again (the others are kept).
//
// Main thread only. Download progress arrives on worker threads and only writes numbers into the progress array;
// every answer is handed to the main thread before it touches the scene, and nothing outlives the component.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "navigation/row_major_navi.h"
#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

class Logo : public platform::Component {
 public:
  static constexpr double kTipSeconds = 2.0;
  static constexpr double kDotSeconds = 0.5;
  static constexpr const char* kDownloadFailedText = "下载失败了，请检查网络后点“重试”";

  platform::Handle<platform::GameObject> anim;  // destroyed when the logo time is up
  platform::Handle<platform::AudioSource> au;   // its clip's length is the logo time; later the notice voice
  platform::Handle<platform::Image> _slider;    // the bar's fill; its parent is the bar
  platform::Handle<platform::GameObject> dangbei_Img;
  std::vector<std::string> text_loading;  // tips: the rotation shows entries 1 to 4
  platform::Handle<platform::Text> jiazai_text;
  bool is_time = false;
  float _time = 2;
  int _index = 0;
  std::vector<std::string> text_loading1;  // the three frames of the dots
  platform::Handle<platform::Text> jiazai_text1;
  bool is_time1 = false;
  float _time1 = 0.5f;
  int _index1 = 0;
  platform::Handle<platform::GameObject> bg_blue;
  platform::Handle<platform::GameObject> loading_gushi;  // three story pictures
  platform::Handle<platform::GameObject> gengxin_panel;
  platform::Handle<platform::Text> genxin_tishi_text;
  std::shared_ptr<const platform::AudioClip> _clip_gengxin;
  bool is_gengxin = false;
  // What a failed essential download shows: a short line and the retry button (with its grid navigator).
  platform::Handle<platform::Text> _failure_line;
  platform::Handle<platform::Button> _retry_button;

  template <typename V>
  void Describe(V& v) {
    v.Field("anim", anim);
    v.Field("au", au);
    v.Field("_slider", _slider);
    v.Field("dangbei_Img", dangbei_Img);
    v.Field("text_loading", text_loading);
    v.Field("jiazai_text", jiazai_text);
    v.Field("text_loading1", text_loading1);
    v.Field("jiazai_text1", jiazai_text1);
    v.Field("bg_blue", bg_blue);
    v.Field("loading_gushi", loading_gushi);
    v.Field("gengxin_panel", gengxin_panel);
    v.Field("genxin_tishi_text", genxin_tishi_text);
    v.Field("_clip_gengxin", _clip_gengxin);
    v.Field("_failure_line", _failure_line);
    v.Field("_retry_button", _retry_button);
  }
  std::string TypeName() const override { return "Logo"; }

  // The bar's value: the mean of the fractions (0 for none).
  static float MeanProgress(const std::vector<std::atomic<float>>& progress);
  // loaded / total as a fraction in [0, 1]; 0 when the total is unknown (0 or less).
  static float Fraction(int64_t loaded, int64_t total);
  // Downloads the essential bundles that failed, again.
  void Retry();

 protected:
  void OnEnable() override;
  void Start() override;
  void Update() override;

 private:
  enum class Download { Running, Done, Failed };
  void ShowLoadingView();
  void StartDownload(size_t index);
  void OnDownloadEnded(size_t index, bool ok);
  void MaybeLeave();
  void ShowRetry(bool shown);
  void ReLogin();
  static platform::Routine ExitRoutine(platform::Handle<Logo> self);

  bool asked_for_notice_ = false;
  bool logo_time_over_ = false;
  bool leaving_ = false;
  bool tips_usable_ = true;
  bool dots_usable_ = true;
  std::shared_ptr<std::vector<std::atomic<float>>> progress_;
  std::vector<Download> downloads_;
};
