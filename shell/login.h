#pragma once
// The login scene's controller ("Login"). Its static base address and version tag also serve the video part and
// the developer download test. Main thread only.

#include <string>

#include "platform/scene/component.h"

namespace RootScene {

class Login : public platform::Component {
 public:
  enum class UrlType { LOCAL = 0, ONLINE = 1 };

  // The version tag sent as "app_version" by the video part and the download test.
  static constexpr const char* app_version = "QEV1-1.0.0";
  // The backend's base address: "https://" + backend host + ":" + port + "/qev/v1/" (BackendSettings).
  static std::string onlineurl();
  // The development server's base address, path "/" (BackendSettings::DevServerUrl).
  static std::string localurl();

  std::string TypeName() const override { return "RootScene.Login"; }
};

}  // namespace RootScene
