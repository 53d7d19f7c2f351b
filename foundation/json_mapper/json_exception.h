#pragma once
// The one failure type of the JSON reader, writer and mapper; what() is the message.

#include <stdexcept>

namespace JsonMapper_1_0 {

class JsonException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace JsonMapper_1_0
