#pragma once
// A command object for custom events. Its operations do nothing.

#include <string>

namespace CorvixEngine::EventSystem {

class ICommand {
 public:
  virtual ~ICommand() = default;
  virtual void Execute() = 0;
  virtual void Undo() = 0;
};

class CustomEventCommand : public ICommand {
 public:
  explicit CustomEventCommand(std::string key) : Key(std::move(key)) {}
  std::string Key;
  std::string Data;
  void Execute() override {}
  void Undo() override {}
  void SendCustomEvent() {}
};

}  // namespace CorvixEngine::EventSystem
