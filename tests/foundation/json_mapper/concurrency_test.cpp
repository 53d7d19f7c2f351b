#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/json_mapper/json_data.h"
#include "tests/foundation/json_mapper/mapper_fixture.h"

namespace JsonMapper_1_0::testing {
namespace {

struct Reply {
  std::string url;
  std::vector<std::int32_t> parts;
  OrderedMap<std::string, JsonData> extra;
  template <typename V>
  void Describe(V& v) {
    v.Field("url", url);
    v.Field("parts", parts);
    v.Field("extra", extra);
  }
};

using MapperConcurrency = MapperTest;

// Worker threads map replies while another thread registers and removes entries and replaces the instance, the
// way backend replies are mapped off the main thread. Run under the thread sanitizer to check the locking.
TEST_F(MapperConcurrency, MappingWhileTheRegistryAndTheInstanceChange) {
  JsonMapper::SetInstance(nullptr);  // the first use below creates it, racing between the workers
  const std::string text = "{\"url\":\"http://127.0.0.1/\",\"parts\":[1,2,3],\"extra\":{\"a\":[true,null]}}";
  std::atomic<bool> stop{false};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        const auto reply = JsonMapper::ToObject<Reply>(text);
        if (JsonMapper::ToJson(reply) != text) ++mismatches;
      }
    });
  }
  std::thread churn([&] {
    for (int i = 0; i < 50 && !stop; ++i) {
      // An entry for a type the workers never map: the registry changes, their results must not.
      const auto id = JsonMapper::RegisterCustomMapper(
          [](const TypeInfo& t) { return &t == &TypeOf<std::uint64_t>(); }, 5,
          [](JsonWriter& jw, const void*, const TypeInfo&, JsonMapper::ToJsonContinuation) { jw.WriteNull(); },
          nullptr);
      JsonMapper::UnregisterCustomMapper(id);
      if (i % 10 == 0) JsonMapper::SetInstance(std::make_shared<JsonMapper>());
    }
  });
  for (auto& t : workers) t.join();
  stop = true;
  churn.join();
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace JsonMapper_1_0::testing
