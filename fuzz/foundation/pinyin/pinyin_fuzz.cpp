// The pinyin conversions, fed the syllables that game tables, phone messages and composed answers bring. For every
// input text:
//   - UnicodeToPlain and ParsePinyin never fail, and a parse holds only table letters (a known initial, medial and
//     final, a tone of one digit 1 to 4 or none);
//   - PinyinToUnicode answers a repeat of its input with the same text (the second answer is the remembered one);
//   - the marked form is UTF-8 without digits, and parses again to the spelling and tone of its input (what the games
//     compare: initial, shown medial and shown final; the split between medial and final may differ for letter groups
//     that are no real syllable, "yvi4" marking as "yuì").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/pinyin/pinyin_db.h"
#include "fuzz/fuzz_support.h"
#include "platform/core/text.h"

namespace {

using PinyinDB_1_0::Pinyin;
using PinyinDB_1_0::PinyinDB;
using qev_fuzz::Check;

std::string Shown(const Pinyin& p) { return p.initial + p.medial_show + p.final_show; }

void CheckParse(const Pinyin& p, std::string_view input) {
  const std::string in(input);
  Check(p.initial.empty() || PinyinDB::IsInitial(p.initial), "initial outside the table: " + in);
  Check(p.medial.empty() || PinyinDB::IsMedial(p.medial), "medial outside the table: " + in);
  Check(PinyinDB::IsFinal(p.final), "final outside the table: " + in);
  Check(p.tone.empty() || (p.tone.size() == 1 && p.tone[0] >= '1' && p.tone[0] <= '4'), "tone not 1 to 4: " + in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qev_fuzz::QuietLog();
  const std::string_view input = qev_fuzz::AsText(data, size);

  (void)PinyinDB::UnicodeToPlain(input);
  const std::optional<Pinyin> parsed = PinyinDB::ParsePinyin(input);
  if (parsed) CheckParse(*parsed, input);

  const std::optional<std::string> marked = PinyinDB::PinyinToUnicode(input);
  Check(PinyinDB::PinyinToUnicode(input) == marked, "a repeat answers differently: " + std::string(input));
  if (!marked) return 0;
  Check(platform::text::IsValidUtf8(*marked), "marked form is not UTF-8: " + std::string(input));
  Check(marked->find_first_of("0123456789") == std::string::npos, "marked form keeps a digit: " + *marked);
  // The tone table answers its own keys before any parse ("a1", "v"); everything else was parsed.
  if (!parsed) return 0;
  const std::optional<Pinyin> reparsed = PinyinDB::ParsePinyin(*marked);
  Check(reparsed.has_value(), "marked form does not parse: " + std::string(input) + " -> " + *marked);
  Check(Shown(*reparsed) == Shown(*parsed) && reparsed->tone == parsed->tone,
        "marked form parses to another syllable: " + std::string(input) + " -> " + *marked);
  return 0;
}
