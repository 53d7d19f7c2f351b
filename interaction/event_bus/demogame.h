#pragma once
// An empty demo component: the scene sets its fields and nothing reads them.

#include <string>

#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/ui/selectable.h"

class demogame : public platform::Component {
 public:
  platform::Handle<platform::Button> err;
  platform::Handle<platform::Button> ans;
  platform::Handle<platform::AudioSource> au;

  template <typename V>
  void Describe(V& v) {
    v.Field("err", err);
    v.Field("ans", ans);
    v.Field("au", au);
  }
  std::string TypeName() const override { return "demogame"; }
};
