// Tone marks for every syllable that the tables can form, plain and with each tone digit: the remembered answer
// (what a label shown again costs) and the parse (what its first conversion costs).

#include <benchmark/benchmark.h>

#include "foundation/pinyin/pinyin_db.h"

namespace {

using PinyinDB_1_0::PinyinDB;

std::vector<std::string> EverySyllable() {
  std::vector<std::string> initials{""};
  for (auto i : PinyinDB::c_initals) initials.emplace_back(i);
  std::vector<std::string> rests;
  for (auto f : PinyinDB::c_finals) {
    rests.emplace_back(f);
    for (auto m : PinyinDB::c_medials) rests.push_back(std::string(m) + std::string(f));
  }
  std::vector<std::string> out;
  for (const auto& i : initials)
    for (const auto& r : rests)
      for (const char* tone : {"", "1", "2", "3", "4"}) {
        std::string s = i + r + tone;
        if (PinyinDB::ParsePinyin(s)) out.push_back(std::move(s));
      }
  return out;
}

const std::vector<std::string> kSyllables = EverySyllable();

void BM_PinyinToUnicode_Remembered(benchmark::State& state) {
  for (const auto& s : kSyllables) PinyinDB::PinyinToUnicode(s);
  for (auto _ : state)
    for (const auto& s : kSyllables) benchmark::DoNotOptimize(PinyinDB::PinyinToUnicode(s));
  state.SetItemsProcessed(state.iterations() * kSyllables.size());
  state.counters["syllables"] = kSyllables.size();
}

void BM_ParsePinyin(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& s : kSyllables) benchmark::DoNotOptimize(PinyinDB::ParsePinyin(s));
  state.SetItemsProcessed(state.iterations() * kSyllables.size());
}

BENCHMARK(BM_PinyinToUnicode_Remembered);
BENCHMARK(BM_ParsePinyin);

}  // namespace
