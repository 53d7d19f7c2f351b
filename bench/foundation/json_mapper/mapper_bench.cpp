// The mapper against nlohmann-json doing the same work: a record of 20 fields, and a list of 1,000 of them, to text
// and back. Compare the pairs as ratios; absolute times depend on the machine.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "foundation/json_mapper/json_mapper.h"

namespace {

using JsonMapper_1_0::JsonMapper;

// One type serves both libraries, so each pair of benchmarks works on the same data. A new field
// has to go into Describe and into the macro below, under the same key, or the two sides would no
// longer do equal work.
struct Record {
  std::int32_t id = 0;
  std::int32_t unit = 0;
  std::int32_t part = 0;
  std::int32_t stars = 0;
  std::int64_t account_id = 0;
  std::int64_t time_stamp = 0;
  std::int32_t diamonds = 0;
  std::int32_t tries = 0;
  double score = 0;
  double duration = 0;
  double progress = 0;
  double ratio = 0;
  std::string title;
  std::string scene;
  std::string audio;
  std::string channel;
  std::string token;
  bool finished = false;
  bool online = false;
  std::vector<std::int32_t> answers;

  template <typename V>
  void Describe(V& v) {
    v.Field("id", id);
    v.Field("unit", unit);
    v.Field("part", part);
    v.Field("stars", stars);
    v.Field("account_id", account_id);
    v.Field("time_stamp", time_stamp);
    v.Field("diamonds", diamonds);
    v.Field("tries", tries);
    v.Field("score", score);
    v.Field("duration", duration);
    v.Field("progress", progress);
    v.Field("ratio", ratio);
    v.Field("title", title);
    v.Field("scene", scene);
    v.Field("audio", audio);
    v.Field("channel", channel);
    v.Field("token", token);
    v.Field("finished", finished);
    v.Field("online", online);
    v.Field("answers", answers);
  }
  // Generates to_json and from_json with the member names as keys. Its from_json throws when a key
  // is absent, so the names given to Describe have to match: nlohmann reads text that the mapper
  // wrote.
  NLOHMANN_DEFINE_TYPE_INTRUSIVE(Record, id, unit, part, stars, account_id, time_stamp, diamonds, tries, score,
                                 duration, progress, ratio, title, scene, audio, channel, token, finished, online,
                                 answers)
};

// Depends on i alone, so every run measures the same data. For i = 7: unit 8, part 2, stars 3,
// score 1.75, ratio 0.125, title "Unit 8 review", finished false, answers 1, 2, 3, 7.
Record MakeRecord(int i) {
  Record r;
  r.id = i;
  r.unit = i % 21 + 1;
  r.part = i % 5;
  r.stars = i % 4;
  r.account_id = 1000000000LL + i;
  // Too large for 32 bits, hence the LL constants; i = 7 gives 1767000007000.
  r.time_stamp = 1767000000000LL + i * 1000LL;
  r.diamonds = i * 3;
  r.tries = i % 7;
  r.score = i * 0.25;
  r.duration = 12.5 + i;
  r.progress = 0.75;
  // The + 1 keeps record 0 from dividing by zero.
  r.ratio = 1.0 / (i + 1);
  r.title = "Unit " + std::to_string(i % 21 + 1) + " review";
  r.scene = "PY_Scene_" + std::to_string(i % 5);
  r.audio = "common/audio/intro_" + std::to_string(i) + ".mp3";
  r.channel = "ShaFa";
  r.token = "b6f0c9a1d2e34f5a8b7c6d5e4f3a2b1c";
  r.finished = i % 2 == 0;
  r.online = true;
  r.answers = {1, 2, 3, i % 10};
  return r;
}

std::vector<Record> MakeList() {
  std::vector<Record> list;
  for (int i = 0; i < 1000; ++i) list.push_back(MakeRecord(i));
  return list;
}

// DoNotOptimize keeps the compiler from dropping a result that nothing reads; the other three
// templates use it the same way.
template <typename T>
void MapperToJson(benchmark::State& state, const T& value) {
  for (auto _ : state) benchmark::DoNotOptimize(JsonMapper::ToJson(value));
}

// Times both steps nlohmann needs, building the json tree from the value and then printing it.
template <typename Json, typename T>
void NlohmannToJson(benchmark::State& state, const T& value) {
  for (auto _ : state) benchmark::DoNotOptimize(Json(value).dump());
}

template <typename T>
void MapperToObject(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(JsonMapper::ToObject<T>(text));
}

template <typename Json, typename T>
void NlohmannToObject(benchmark::State& state, const std::string& text) {
  // Parses into a full tree first and then fills a T from it. The `template` keyword is required
  // because Json is itself a template parameter.
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text).template get<T>());
}

// These four are built once, before any benchmark runs, so their cost stays out of the timings.
// Their order matters: the texts are made from the values above them.
const Record kRecord = MakeRecord(7);
const std::vector<Record> kList = MakeList();
// Both libraries parse this same mapper output, so neither gets a shorter or differently ordered
// input.
const std::string kRecordText = JsonMapper::ToJson(kRecord);
const std::string kListText = JsonMapper::ToJson(kList);

void BM_Record_ToJson_Mapper(benchmark::State& s) { MapperToJson(s, kRecord); }
void BM_Record_ToJson_Nlohmann(benchmark::State& s) { NlohmannToJson<nlohmann::json>(s, kRecord); }
void BM_Record_ToObject_Mapper(benchmark::State& s) { MapperToObject<Record>(s, kRecordText); }
void BM_Record_ToObject_Nlohmann(benchmark::State& s) { NlohmannToObject<nlohmann::json, Record>(s, kRecordText); }
void BM_List1000_ToJson_Mapper(benchmark::State& s) { MapperToJson(s, kList); }
void BM_List1000_ToJson_Nlohmann(benchmark::State& s) { NlohmannToJson<nlohmann::json>(s, kList); }
void BM_List1000_ToObject_Mapper(benchmark::State& s) { MapperToObject<std::vector<Record>>(s, kListText); }
void BM_List1000_ToObject_Nlohmann(benchmark::State& s) {
  NlohmannToObject<nlohmann::json, std::vector<Record>>(s, kListText);
}

// Registered in pairs, mapper first, so the two times to compare stand next to each other in the
// report.
BENCHMARK(BM_Record_ToJson_Mapper);
BENCHMARK(BM_Record_ToJson_Nlohmann);
BENCHMARK(BM_Record_ToObject_Mapper);
BENCHMARK(BM_Record_ToObject_Nlohmann);
BENCHMARK(BM_List1000_ToJson_Mapper);
BENCHMARK(BM_List1000_ToJson_Nlohmann);
BENCHMARK(BM_List1000_ToObject_Mapper);
BENCHMARK(BM_List1000_ToObject_Nlohmann);

}  // namespace
