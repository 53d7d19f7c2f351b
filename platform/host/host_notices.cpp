#include "platform/host/host_notices.h"

#include <algorithm>

#include "platform/core/log.h"

namespace platform::host {

HostNotices::HostNotices(MainThreadDispatcher& main) : main_(main), table_(std::make_shared<Table>()) {}

HostNotices::~HostNotices() {
  for (auto& [key, entries] : *table_)
    for (auto& entry : entries) entry->state.connected = false;
}

Connection HostNotices::Register(const std::string& object, const std::string& method, Receiver receiver) {
  auto entry = std::make_shared<Entry>();
  entry->receiver = std::move(receiver);
  (*table_)[{object, method}].push_back(entry);
  return Connection(std::shared_ptr<detail::SlotState>(entry, &entry->state));
}

void HostNotices::Deliver(std::string object, std::string method, std::string message) {
  std::weak_ptr<Table> table = table_;
  main_.Post([table, object = std::move(object), method = std::move(method), message = std::move(message)] {
    auto live = table.lock();
    if (!live) return;
    auto it = live->find({object, method});
    std::vector<std::shared_ptr<Entry>> receivers;
    if (it != live->end()) {
      std::erase_if(it->second, [](const auto& e) { return !e->state.connected; });
      receivers = it->second;  // receivers may register or disconnect while called
    }
    if (receivers.empty()) {
      Log::Warning("host notice without receiver: " + object + "." + method);
      return;
    }
    for (const auto& entry : receivers)
      if (entry->state.connected) entry->receiver(message);
  });
}

}  // namespace platform::host
