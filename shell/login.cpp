#include "shell/login.h"

#include "services/backend_settings.h"
#include "services/cache_helper.h"

namespace RootScene {

std::string Login::onlineurl() { return CacheHelper::c_url_base(); }

std::string Login::localurl() { return BackendSettings::DevServerUrl(); }

}  // namespace RootScene
