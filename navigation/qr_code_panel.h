#pragma once
// The two panels that show the phone-link server's address as a QR code and keep reminding by voice for as long as
// they are shown: QRCodePanel (two-player mode: code, address text, a button switching to the device's next
// address) and ParentPanel (a letter game's parent mode). The chosen address survives restarts in the stored
// setting "IP_Index"; any stored value, even a negative or too large one, is reduced into the address list.
// Main thread only.

#include <memory>
#include <string>

#include "navigation/embedded_web_server.h"
#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace QEVUtils_1_0 {

inline constexpr const char* kIpIndexSetting = "IP_Index";
inline constexpr const char* kNoNetworkText = "未检测到网络";
inline constexpr float kReminderSeconds = 10.0f;

// value mod count into 0 .. count-1 (count > 0), also for negative values.
int WrapIndex(int value, int count);

// The reminder both panels share: while is_jishi is set, jishi_time runs down with the frame time; below 0 the
// reminder prompt plays (in the next frame), and is_jishi is set again when it has ended.
class VoicePromptPanel : public platform::Component {
 public:
  platform::Handle<EmbeddedWebServer> _ews;
  platform::Handle<platform::RawImage> _imageQRCode;
  platform::Handle<platform::AudioSource> _audio;
  float jishi_time = kReminderSeconds;
  bool is_jishi = false;
  int play_index = 0;

  template <typename V>
  void Describe(V& v) {
    v.Field("_ews", _ews);
    v.Field("_imageQRCode", _imageQRCode);
    v.Field("_audio", _audio);
  }

 protected:
  virtual std::shared_ptr<const platform::AudioClip> ReminderClip() const = 0;
  void Update() override;
  void OnDisable() override;
};

class QRCodePanel : public VoicePromptPanel {
 public:
  platform::Handle<platform::Text> _textIP;
  platform::Handle<platform::Button> _buttonSwitchIP;
  platform::Handle<platform::GameObject> _cursorPosition;  // the panel's focus target
  std::shared_ptr<platform::AudioClip> _clip_yiqiwan;      // play together
  std::shared_ptr<platform::AudioClip> _clip_saoma;        // scan the code

  template <typename V>
  void Describe(V& v) {
    VoicePromptPanel::Describe(v);
    v.Field("_textIP", _textIP);
    v.Field("_buttonSwitchIP", _buttonSwitchIP);
    v.Field("_cursorPosition", _cursorPosition);
    v.Field("_clip_yiqiwan", _clip_yiqiwan);
    v.Field("_clip_saoma", _clip_saoma);
  }

  // The shown address, shared by every QRCodePanel for the whole run; -1 until first loaded.
  static inline int _cur_ip = -1;

  std::string TypeName() const override { return "QEVUtils_1_0.QRCodePanel"; }
  // The switch button's step: the next address, stored and shown.
  void SwitchIP();

 protected:
  std::shared_ptr<const platform::AudioClip> ReminderClip() const override { return _clip_saoma; }
  void Start() override;
  void OnEnable() override;
};

class ParentPanel : public VoicePromptPanel {
 public:
  int _ip_index = 0;
  std::shared_ptr<platform::AudioClip> _clip_jiazhangchuti;  // the parent sets the question

  template <typename V>
  void Describe(V& v) {
    VoicePromptPanel::Describe(v);
    v.Field("_clip_jiazhangchuti", _clip_jiazhangchuti);
  }

  std::string TypeName() const override { return "QEVUtils_1_0.ParentPanel"; }

 protected:
  std::shared_ptr<const platform::AudioClip> ReminderClip() const override { return _clip_jiazhangchuti; }
  void OnEnable() override;
};

}  // namespace QEVUtils_1_0
