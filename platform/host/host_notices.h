#pragma once
// Notices from the host activity to the application, addressed by object name and method name (the end of a
// lesson video reaches "VideoComplete" of the video part's object). They may arrive on any thread and are
// delivered on the main loop, at its next drain of the main-thread dispatcher, to every receiver registered
// for that pair at that moment. A notice nobody receives is logged as a warning.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/dispatcher.h"
#include "platform/core/signal.h"

namespace platform::host {

class HostNotices {
 public:
  using Receiver = std::function<void(const std::string& message)>;

  // The dispatcher must outlive the notices in flight.
  explicit HostNotices(MainThreadDispatcher& main);
  ~HostNotices();
  HostNotices(const HostNotices&) = delete;
  HostNotices& operator=(const HostNotices&) = delete;

  // Main thread. The receiver is called until the connection is disconnected.
  Connection Register(const std::string& object, const std::string& method, Receiver receiver);
  // Any thread.
  void Deliver(std::string object, std::string method, std::string message = {});

 private:
  struct Entry {
    detail::SlotState state;
    Receiver receiver;
  };
  using Table = std::map<std::pair<std::string, std::string>, std::vector<std::shared_ptr<Entry>>>;
  void Dispatch(const std::string& object, const std::string& method, const std::string& message);

  MainThreadDispatcher& main_;
  std::shared_ptr<Table> table_;  // touched on the main thread only; jobs in flight keep it alive
};

}  // namespace platform::host
