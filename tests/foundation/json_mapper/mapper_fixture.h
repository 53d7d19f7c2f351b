#pragma once
// Gives each test a fresh process-wide mapper and captures the log, so registrations and warnings of one test never
// reach another.

#include <gtest/gtest.h>

#include <memory>

#include "foundation/json_mapper/json_mapper.h"
#include "platform/core/log.h"

namespace JsonMapper_1_0::testing {

class MapperTest : public ::testing::Test {
 protected:
  MapperTest() { JsonMapper::SetInstance(std::make_shared<JsonMapper>()); }
  ~MapperTest() override { JsonMapper::SetInstance(nullptr); }

  // The failure text of mapping `json` as T.
  template <typename T>
  static std::string ReadFailure(std::string_view json) {
    try {
      JsonMapper::ToObject<T>(json);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no failure)";
  }

  template <typename T>
  static std::string RoundTrip(std::string_view json) {
    return JsonMapper::ToJson(JsonMapper::ToObject<T>(json));
  }

  std::shared_ptr<platform::CapturingLogSink> log_ = std::make_shared<platform::CapturingLogSink>();
  platform::ScopedLogSink scoped_log_{log_};
};

}  // namespace JsonMapper_1_0::testing
