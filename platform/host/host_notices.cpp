/*
 * Queues a notice on the engine's main queue and, when its turn comes, calls the named method on
 * the components of the named object.
 */
#include "platform/host/host_notices.h"

#include "platform/core/log.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/engine.h"

namespace platform::host {

void HostNotices::Deliver(std::string object, std::string method, std::string message, CancellationToken cancel) {
  // The task captures the engine instead of this, so it can outlive the HostNotices object but not
  // the engine.
  Engine* engine = &engine_;
  engine->MainQueue().Post([engine, object = std::move(object), method = std::move(method),
                            message = std::move(message), cancel = std::move(cancel)] {
    // Tested when the task runs, so cancelling after the post still drops the notice.
    if (!cancel.IsCancellationRequested()) DeliverNow(*engine, object, method, message);
  });
}

int HostNotices::DeliverNow(Engine& engine, const std::string& object, const std::string& method,
                            const std::string& message) {
  GameObject* target = engine.Find(object);
  // A missing object and an object without the method both count as zero calls and share one
  // warning.
  const int called = target ? CallComponentMethods(*target, method, message) : 0;
  if (called == 0) Log::Warning("host notice without receiver: " + object + "." + method);
  return called;
}

}  // namespace platform::host
