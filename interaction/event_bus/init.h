#pragma once
// The event-network setup screen's component: shows the device's own address, lets the user choose the role
// (0 makes this device the host), the host's address and the port, and on confirm registers the choice as the
// bus's parameters, stores it in "init.json" in the cache folder and loads the scene at build index 1. It has
// to run before anything creates the bus, which reads the parameters once. Main thread only.
//
// "init.json" is one compact JSON object {"role", "host_ip", "host_port"}. A file that is missing, larger
// than kMaxFileBytes, not such an object, or holding a role off the role list or a port outside 1 to 65535
// gives the defaults {0, own address, 6745}. Confirm does nothing (the scene stays, nothing is registered or
// written) while the port is not a decimal number from 1 to 65535 or the role is off the list. When the file
// cannot be written the parameters are registered already and the scene stays.

#include <filesystem>
#include <optional>
#include <string>

#include "interaction/event_bus/init_params.h"
#include "platform/net/local_addresses.h"
#include "platform/scene/component.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_components.h"

namespace CorvixEngine {

class INIT : public platform::Component {
 public:
  static constexpr int32_t kDefaultPort = 6745;
  static constexpr size_t kMaxFileBytes = 64 << 10;

  platform::Handle<platform::Dropdown> _role;      // the selected index is the role number
  platform::Handle<platform::Text> _selfIP;        // its parent is the own-address row
  platform::Handle<platform::InputField> _hostIP;  // its parent is the host-address row
  platform::Handle<platform::InputField> _hostPort;
  platform::Handle<platform::Button> _btnOK;
  // Where the own address comes from; the system's interfaces when unset (tests set a fake).
  const platform::net::AddressSource* _address_source = nullptr;

  template <typename V>
  void Describe(V& v) {
    v.Field("_role", _role);
    v.Field("_selfIP", _selfIP);
    v.Field("_hostIP", _hostIP);
    v.Field("_hostPort", _hostPort);
    v.Field("_btnOK", _btnOK);
  }
  std::string TypeName() const override { return "CorvixEngine.INIT"; }

  // <cache folder>/init.json
  static std::filesystem::path FilePath();
  // What the file holds, when it holds valid parameters; nullopt (with a warning when it exists) otherwise.
  static std::optional<InitParams> ReadFile();
  // Whether the parameters are ones the network can use: a role of the list and a port from 1 to 65535.
  static bool IsUsable(const InitParams& params);

  // The confirm button's handler.
  void Confirm();

 protected:
  void Start() override;

 private:
  void ShowRows(int index);
};

}  // namespace CorvixEngine
