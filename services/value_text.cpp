/*
 * Turns a caught exception or a JSON scalar into text, keeping no state. ErrorText needs a
 * non-null pointer, since it learns the failure's type by rethrowing it and catching it again.
 */
#include "services/value_text.h"

#include <fmt/format.h>

std::string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

std::string ScalarText(const JsonMapper_1_0::JsonData& value) {
  using Type = JsonMapper_1_0::JsonData::Type;
  switch (value.type) {
    case Type::String: return value.StringValue;
    case Type::Integer: return std::to_string(value.IntegerValue);
    case Type::Floating: return fmt::format("{}", value.FloatingValue);
    case Type::Bool: return value.BoolValue ? "true" : "false";
    default: return "";
  }
}
