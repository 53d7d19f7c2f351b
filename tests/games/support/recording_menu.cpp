/*
 * Writes calls made on the menu, and on the objects it registers, as texts into one ordered list.
 * Navigator::Next is seen through its log line, so CatchUpWithTheLog turns new log lines into
 * "Next" events before an event is added, read or cleared, which keeps both sources in one order.
 * Lookups by name answer from the provided objects and leave no event. Start actions are held
 * apart from the events until PressOk runs them or a scene change drops them.
 */
#include "tests/games/support/recording_menu.h"

#include <algorithm>

#include "platform/core/text.h"

namespace games_test {

namespace {
// Compared with the whole text of a log entry, so if the navigator words its line differently no
// "Next" event appears and nothing else fails.
constexpr std::string_view kNextLine = "Next tttttttttttttt";
}

// A menu object that records the calls made on it and chains.
class RecordingMenu::Object final : public Navigator::IMObject {
 public:
  Object(RecordingMenu& menu, std::string name) : menu_(menu), name_(std::move(name)) {}
  // Goes through Set, so an Inject shows up in the events as "<name>.Set <key>".
  Navigator::IMObject& Inject(std::string_view key, Navigator::Value value) override {
    Set(key, std::move(value));
    return *this;
  }
  // Members are looked up in the menu under a joined name: on the object "intro", Get("Btn") finds
  // what was given to Provide as "intro_btn".
  platform::GameObject* Get(std::string_view member) override { return menu_.Get(name_ + "_" + std::string(member)); }
  void Set(std::string_view key, Navigator::Value) override { menu_.Add(name_ + ".Set " + std::string(key)); }
  Navigator::IMObject& Do(std::string_view operation, std::vector<std::any>) override {
    menu_.Add(name_ + ".Do " + std::string(operation));
    return *this;
  }

 private:
  RecordingMenu& menu_;
  std::string name_;
};

RecordingMenu::RecordingMenu(const platform::CapturingLogSink& log, platform::GameObject* hub) : log_(log) {
  // Lines logged before the menu existed count as read, so an earlier Next gives no event.
  log_read_ = log_.Entries().size();
  if (hub) Provide("MultiInputHelper", hub);
}

int RecordingMenu::PressOk() {
  std::vector<std::function<void()>> actions;
  // The actions run from a local list: one that registers another action or starts a scene change
  // alters dialog_ok_ without disturbing the loop, and a newly registered one waits for the next
  // OK.
  actions.swap(dialog_ok_);
  Add("OK");
  for (const auto& action : actions) action();
  return static_cast<int>(actions.size());
}

void RecordingMenu::Provide(std::string_view name, platform::GameObject* object) {
  objects_[platform::text::ToLowerAscii(name)] = object;
}

std::vector<std::string> RecordingMenu::Events() const {
  CatchUpWithTheLog();
  return events_;
}

int RecordingMenu::Count(std::string_view text) const {
  const std::vector<std::string> events = Events();
  return static_cast<int>(std::count(events.begin(), events.end(), text));
}

void RecordingMenu::ClearEvents() {
  CatchUpWithTheLog();
  events_.clear();
}

std::shared_ptr<Navigator::IMObject> RecordingMenu::Register(std::string_view name) {
  const std::string key = platform::text::ToLowerAscii(name);
  Add("Register " + key);
  // A name registered again, in upper or lower case, gives the same object, though each call adds
  // its own event.
  auto& object = registered_[key];
  if (!object) object = std::make_shared<Object>(*this, key);
  return object;
}

platform::GameObject* RecordingMenu::Get(std::string_view name) {
  const auto it = objects_.find(platform::text::ToLowerAscii(name));
  return it == objects_.end() ? nullptr : it->second;
}

void RecordingMenu::Set(std::string_view key, Navigator::Value value) {
  if (key != "dialog_ok") {
    Add("Set " + std::string(key));
    return;
  }
  Add("dialog_ok");
  // A value without an action still leaves its "dialog_ok" event but adds nothing for PressOk to
  // run.
  if (const auto* action = value.Action()) dialog_ok_.push_back(*action);
}

void RecordingMenu::Do(std::string_view name, std::function<void()>) { Add("Do " + std::string(name)); }

void RecordingMenu::OnSceneChangeBegan(bool showloading) {
  dialog_ok_.clear();  // the scene that registered them is leaving
  const std::string scene = Navigator::scenename.value_or("");
  if (!Navigator::Location.empty()) Add("JumpTo " + scene);
  else Add("JumpToScene " + scene + (showloading ? " with loading" : ""));
}

void RecordingMenu::Add(std::string event) const {
  CatchUpWithTheLog();
  events_.push_back(std::move(event));
}

void RecordingMenu::CatchUpWithTheLog() const {
  const std::vector<platform::LogEntry> entries = log_.Entries();
  if (entries.size() < log_read_) log_read_ = 0;  // the log was cleared
  for (size_t i = log_read_; i < entries.size(); ++i)
    if (entries[i].level == platform::LogLevel::Warning && entries[i].text == kNextLine) events_.push_back("Next");
  // Entries that matched nothing count as read too, so no line is looked at twice.
  log_read_ = entries.size();
}

}  // namespace games_test
