/*
 * Holds the start screen until two things are done: the logo sound has run its length and every
 * essential bundle is downloaded. Start sets off the timer, the downloads and a re-login; timer
 * and downloads report to MaybeLeave, which starts ExitRoutine once both conditions hold, while
 * the login holds nothing up. A failed download brings up the retry button, and Retry restarts
 * just the failed ones. Meanwhile Update turns the tips and dots and draws the mean progress, and
 * a version notice fetched in OnEnable can add a spoken panel before the scene changes.
 */
#include "shell/logo.h"

#include <exception>
#include <numeric>

#include <fmt/format.h>

#include "foundation/config/app_config.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/rx/observable.h"
#include "platform/scene/engine.h"
#include "services/cache_helper.h"
#include "services/trace_helper.h"
#include "services/value_text.h"
#include "shell/navigator.h"

using platform::GameObject;
using platform::Handle;
using platform::Observable;

namespace {

// The tips the rotation reads (entries 1 to 4) and the frames of the dots.
constexpr size_t kTipsRead = 5;
// Update steps through entries 0 to 2, so a shorter list would be read past its end.
constexpr size_t kDotFrames = 3;

void SetActive(const Handle<GameObject>& object, bool active) {
  if (GameObject* o = object.Get()) o->SetActive(active);
}

}  // namespace

// Yields 0 while the total is unknown or zero, which also avoids the division. 3 of 4 gives 0.75,
// and a count beyond the total is held at 1.
float Logo::Fraction(int64_t loaded, int64_t total) {
  if (total <= 0) return 0;
  return std::clamp(static_cast<float>(static_cast<double>(loaded) / static_cast<double>(total)), 0.0f, 1.0f);
}

// Bundles weigh the same whatever their size: 1, 0.5 and 0 give 0.5. Relaxed loads are enough
// because no other data depends on these values.
float Logo::MeanProgress(const std::vector<std::atomic<float>>& progress) {
  if (progress.empty()) return 0;
  float sum = 0;
  for (const auto& p : progress) sum += p.load(std::memory_order_relaxed);
  return sum / static_cast<float>(progress.size());
}

// Asks once per component; enabling it again does not repeat the request.
void Logo::OnEnable() {
  if (asked_for_notice_) return;
  asked_for_notice_ = true;
  const Handle<Logo> self = HandleAs<Logo>();
  CacheHelper::CheckNewVersion()
      .ObserveOnMainThread()
      .Subscribe(
          [self](const std::optional<std::string>& notice) {
            Logo* logo = self.Get();
            if (!logo) return;
            // An empty notice is none.
            logo->is_gengxin = notice && notice->find_first_not_of(" \t\r\n") != std::string::npos;
            if (logo->is_gengxin)
              if (platform::Text* text = logo->genxin_tishi_text.Get()) text->SetText(*notice);
          },
          [self](std::exception_ptr) {
            platform::Log::Warning("网络不好，登录失败，稍后再试");
            if (Logo* logo = self.Get()) logo->is_gengxin = false;
          })
      .AddTo(*this);
}

void Logo::Start() {
  SetActive(dangbei_Img, AppConfig::targetPlatform == TargetPlatform::DangBei);
  if (text_loading.size() < kTipsRead) {
    platform::Log::Warning(
        fmt::format("Logo: {} tips; the rotation needs {}, so the tips stay", text_loading.size(), kTipsRead));
    tips_usable_ = false;
  }
  if (text_loading1.size() < kDotFrames) {
    platform::Log::Warning(
        fmt::format("Logo: {} dot frames; the dots need {}, so they stay", text_loading1.size(), kDotFrames));
    dots_usable_ = false;
  }
  ShowRetry(false);

  const Handle<Logo> self = HandleAs<Logo>();
  platform::AudioSource* sound = au.Get();
  // Without a sound or clip the timer runs for zero seconds, but it still has to fire:
  // ShowLoadingView is what opens the way out.
  const double logo_seconds = sound && sound->Clip() ? sound->Clip()->Length() : 0.0;
  Observable<>::Timer(logo_seconds)
      .Subscribe([self](int64_t) {
        if (Logo* logo = self.Get()) logo->ShowLoadingView();
      })
      .AddTo(*this);

  // Both lists get their full size before the first download starts, so MaybeLeave cannot take a
  // partly filled list for a finished one. With no bundles its loop finds nothing pending and the
  // logo time alone decides.
  const size_t count = AppConfig::EssentialBundles.size();
  progress_ = std::make_shared<std::vector<std::atomic<float>>>(count);
  downloads_.assign(count, Download::Running);
  for (size_t i = 0; i < count; ++i) StartDownload(i);

  if (platform::Button* retry = _retry_button.Get())
    retry->on_click.AddListener([self] {
      if (Logo* logo = self.Get()) logo->Retry();
    });
  ReLogin();
  TraceHelper::Trace("click_activate");
}

void Logo::ShowLoadingView() {
  SetActive(bg_blue, true);
  if (GameObject* stories = loading_gushi.Get(); stories && stories->ChildCount() > 0) {
    // At most the first three children take part: five children give last = 2, a single one gives
    // 0.
    const int last = static_cast<int>(std::min<size_t>(stories->ChildCount(), 3)) - 1;
    stories->GetChild(static_cast<size_t>(platform::Random::Global().UniformInt(0, last)))->SetActive(true);
  }
  if (platform::Image* fill = _slider.Get())
    if (GameObject* bar = fill->gameObject().Parent()) bar->SetActive(true);
  if (platform::Text* tip = jiazai_text.Get()) tip->gameObject().SetActive(true);
  if (platform::Text* dots = jiazai_text1.Get()) dots->gameObject().SetActive(true);
  // Switched on only if Start found the lists long enough, which keeps Update's indexing in range.
  is_time = tips_usable_;
  is_time1 = dots_usable_;
  if (GameObject* logo = anim.Get()) engine().DestroyImmediate(logo);
  // Must come before MaybeLeave, which returns while it is false. Downloads that ended during the
  // logo were turned away there, so this call has to ask again.
  logo_time_over_ = true;
  MaybeLeave();
}

// Serves both the first attempt and a retry, so state and progress go back to the beginning and
// the bar may drop.
void Logo::StartDownload(size_t index) {
  downloads_[index] = Download::Running;
  (*progress_)[index].store(0, std::memory_order_relaxed);
  const Handle<Logo> self = HandleAs<Logo>();
  // The progress callback shares ownership of the list and does not touch the component, so it can
  // still write after the scene is gone.
  const auto progress = progress_;
  CacheHelper::DownloadAsset(AppConfig::EssentialBundles[index],
                             [progress, index](int64_t loaded, int64_t total) {
                               (*progress)[index].store(Fraction(loaded, total), std::memory_order_relaxed);
                             })
      .ObserveOnMainThread()
      .Subscribe(
          [self, index](const std::string&) {
            if (Logo* logo = self.Get()) logo->OnDownloadEnded(index, true);
          },
          [self, index](std::exception_ptr error) {
            platform::Log::Error(fmt::format("essential bundle \"{}\" failed: {}", AppConfig::EssentialBundles[index],
                                             ErrorText(error)));
            if (Logo* logo = self.Get()) logo->OnDownloadEnded(index, false);
          })
      .AddTo(*this);
}

// A failed entry is not Done, so the screen cannot be left until a retry of it succeeds.
void Logo::OnDownloadEnded(size_t index, bool ok) {
  downloads_[index] = ok ? Download::Done : Download::Failed;
  if (!ok) ShowRetry(true);
  MaybeLeave();
}

void Logo::MaybeLeave() {
  if (leaving_ || !logo_time_over_) return;
  for (const Download d : downloads_)
    if (d != Download::Done) return;
  // Lets ExitRoutine start once and stops Update from drawing over the full bar set next.
  leaving_ = true;
  if (platform::Image* fill = _slider.Get()) fill->SetFillAmount(1);
  StartRoutine(ExitRoutine(HandleAs<Logo>()));
}

void Logo::ShowRetry(bool shown) {
  if (platform::Text* line = _failure_line.Get()) {
    line->SetText(kDownloadFailedText);
    line->gameObject().SetActive(shown);
  }
  platform::Button* retry = _retry_button.Get();
  if (!retry) return;
  // Read before the change, so the navigator is attached or detached only when visibility really
  // flips: a second failure with the button already showing attaches nothing twice.
  const bool was_shown = retry->gameObject().ActiveSelf();
  retry->gameObject().SetActive(shown);
  if (shown == was_shown) return;
  if (auto* navi = retry->GetComponent<QEVUtils_1_0::RowMajorNavi>()) {
    if (shown) {
      navi->_targets = {retry->gameObject().SelfHandle()};
      navi->Reload();
      Navigator::Do("AttachCursorNavi", navi, {});
      navi->SetPos(0, 0);
    } else {
      Navigator::Do("DetachCursorNavi", navi, {});
    }
  }
}

void Logo::Retry() {
  // Hidden before the restarts, so a download that fails at once can show the button again.
  ShowRetry(false);
  for (size_t i = 0; i < downloads_.size(); ++i)
    if (downloads_[i] == Download::Failed) StartDownload(i);
}

// After a successful login the account details are fetched; a failure of either step is logged and
// nothing more.
void Logo::ReLogin() {
  // Not bound to the scene: a login still retrying when the selection scene loads goes on, and the child is logged
  // in when it succeeds.
  CacheHelper::ReLogin().Subscribe(
      [](int) {
        TraceHelper::Login();
        CacheHelper::GetAccountInfo(0).Subscribe({}, [](std::exception_ptr error) { platform::Log::Exception(error); });
      },
      // Without a stored credential (or with a refused one) the child goes on logged out.
      [](std::exception_ptr error) { platform::Log::Warning("re-login: " + ErrorText(error)); });
}

platform::Routine Logo::ExitRoutine(Handle<Logo> self) {
  Logo* logo = self.Get();
  if (logo && logo->is_gengxin) {
    SetActive(logo->gengxin_panel, true);
    // Stays 0 without an audio source or clip, and the panel is then taken down after a
    // zero-second wait.
    double seconds = 0;
    if (platform::AudioSource* voice = logo->au.Get()) {
      voice->Stop();
      voice->SetClip(logo->_clip_gengxin);
      voice->Play();
      seconds = logo->_clip_gengxin ? logo->_clip_gengxin->Length() : 0;
    }
    co_await platform::WaitSeconds{seconds};
    // The pointer from before the wait may be stale, so it is fetched anew.
    if ((logo = self.Get())) SetActive(logo->gengxin_panel, false);
  } else {
    co_await platform::NextFrame{};
  }
  Navigator::JumpToScene("RootScene", false);
}

void Logo::Update() {
  const float dt = static_cast<float>(engine().Time().delta);
  if (is_time) {
    _time -= dt;
    if (_time < 0) {
      platform::Log::Info("换---------------");
      // Raised before it is used: after a reset to 0 the tips shown are entries 1, 2, 3 and 4, and
      // entry 0 is passed over.
      ++_index;
      if (platform::Text* tip = jiazai_text.Get()) tip->SetText(text_loading[static_cast<size_t>(_index)]);
      if (_index == 4) _index = 0;
      _time = static_cast<float>(kTipSeconds);
    }
  }
  if (is_time1) {
    _time1 -= dt;
    if (_time1 < 0) {
      if (platform::Text* dots = jiazai_text1.Get()) dots->SetText(text_loading1[static_cast<size_t>(_index1)]);
      _time1 = static_cast<float>(kDotSeconds);
      // Advanced after use, unlike the tips, so the frames run 0, 1, 2 and back to 0.
      _index1 = _index1 >= 2 ? 0 : _index1 + 1;
    }
  }
  // Draws nothing until Start has made the list, nor after leaving has begun.
  if (!leaving_ && progress_)
    if (platform::Image* fill = _slider.Get()) fill->SetFillAmount(MeanProgress(*progress_));
}
