/*
 * Converts pinyin syllables between tone digits ("hao3") and tone marks ("hǎo"). Parsing first
 * reduces the input to plain letters with the digit at the end, then splits it into initial,
 * optional medial, final and tone, checking the parts against the class's tables. PinyinToUnicode
 * rebuilds the marked text from that split and stores each success in a table shared by all calls,
 * which it consults before parsing.
 */
#include "foundation/pinyin/pinyin_db.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/text.h"

namespace PinyinDB_1_0 {
namespace {

// Plain vowel and tone digit to the precomposed marked vowel; the 25th entry is ü itself.
constexpr std::array<std::pair<std::string_view, std::string_view>, 25> kToneTable{{
    {"a1", "ā"}, {"a2", "á"}, {"a3", "ǎ"}, {"a4", "à"},  //
    {"o1", "ō"}, {"o2", "ó"}, {"o3", "ǒ"}, {"o4", "ò"},  //
    {"e1", "ē"}, {"e2", "é"}, {"e3", "ě"}, {"e4", "è"},  //
    {"i1", "ī"}, {"i2", "í"}, {"i3", "ǐ"}, {"i4", "ì"},  //
    {"u1", "ū"}, {"u2", "ú"}, {"u3", "ǔ"}, {"u4", "ù"},  //
    {"v1", "ǖ"}, {"v2", "ǘ"}, {"v3", "ǚ"}, {"v4", "ǜ"},  //
    {"v", "ü"},
}};

constexpr std::string_view kVowels = "aoeiuv";

// Whole-string, case-sensitive match.
template <size_t N>
bool Contains(const std::array<std::string_view, N>& table, std::string_view s) {
  return std::find(table.begin(), table.end(), s) != table.end();
}

std::optional<std::string_view> Lookup(const PinyinDB::Replacements& table, std::string_view key) {
  for (const auto& [from, to] : table)
    if (from == key) return to;
  return std::nullopt;
}

std::optional<std::string_view> ToneMarked(std::string_view plain) {
  for (const auto& [key, marked] : kToneTable)
    if (key == plain) return marked;
  return std::nullopt;
}

// Every input converted so far, starting with the tone table.
std::unordered_map<std::string, std::string>& s_PinyinToUnicode() {
  static std::unordered_map<std::string, std::string> table = [] {
    std::unordered_map<std::string, std::string> t;
    for (const auto& [key, marked] : kToneTable) t.emplace(key, marked);
    return t;
  }();
  return table;
}

// Marked vowel to its plain letter and tone digit ("ǎ" → "a3", "ü" → "v"): the tone table reversed. Remembered
// conversions never enter it.
const std::unordered_map<char32_t, std::string>& s_PinyinFromUnicode() {
  static const std::unordered_map<char32_t, std::string> table = [] {
    std::unordered_map<char32_t, std::string> t;
    for (const auto& [key, marked] : kToneTable) {
      const auto code_points = platform::text::DecodeUtf8Lenient(marked);
      // The reverse table is keyed by single code points, so a marked vowel made of a letter and a
      // combining mark would not fit.
      if (code_points.size() == 1) t.emplace(code_points[0], std::string(key));
    }
    return t;
  }();
  return table;
}

bool IsSpecialInitial(std::string_view initial) { return Contains(PinyinDB::c_special_initials, initial); }

}  // namespace

// Moves the tone from the vowel to the end of the text: "hǎo" becomes "hao3" and "lǜ" becomes
// "lv4". Text that is already plain comes out unchanged. One tone is held at a time, so the last
// vowel found in the table decides it.
std::string PinyinDB::UnicodeToPlain(std::string_view pinyin) {
  const auto& from_unicode = s_PinyinFromUnicode();
  std::string out;
  std::string pending_tone;
  for (char32_t cp : platform::text::DecodeUtf8Lenient(pinyin)) {
    auto found = from_unicode.find(cp);
    if (found == from_unicode.end()) {
      platform::text::AppendUtf8(out, cp);
    } else {
      out += found->second[0];
      pending_tone = found->second.substr(1);
    }
  }
  return out + pending_tone;
}

std::optional<Pinyin> PinyinDB::ParsePinyin(std::string_view pinyin) {
  const std::string s = UnicodeToPlain(pinyin);
  const size_t first_vowel = s.find_first_of(kVowels);
  if (first_vowel == std::string::npos) return std::nullopt;
  Pinyin p;
  p.initial = s.substr(0, first_vowel);
  if (!p.initial.empty() && !IsInitial(p.initial)) return std::nullopt;
  // The rest starts with the vowel just found, so it is not empty and back() below is valid.
  std::string rest = s.substr(first_vowel);
  if (std::find(c_tones.begin(), c_tones.end(), rest.back()) != c_tones.end()) {
    p.tone = rest.substr(rest.size() - 1);
    rest.pop_back();
  }
  const bool special = IsSpecialInitial(p.initial);
  // The whole rest is tried as a final before any split, so a final that begins with a medial
  // letter is not cut in two.
  if (IsFinal(rest)) {
    p.final = rest == "ue" ? "ve" : rest;
    p.final_show = p.final;
    if (special) {
      // For special initials, final and final_show may differ: one is the form used for the parts,
      // the other the spelling shown. The second lookup reads the final as the first left it, so
      // their order matters.
      if (auto v = Lookup(c_u2v, p.final)) p.final = *v;
      if (auto u = Lookup(c_v2u, p.final)) p.final_show = *u;
    }
    return p;
  }
  // Reached when the rest is no final by itself: "uang" splits into medial "u" and final "ang". A
  // one-letter rest leaves an empty final, which passes only if c_finals holds it.
  p.medial = rest.substr(0, 1);
  p.medial_show = p.medial;
  p.final = rest.substr(1);
  if (p.final == "ue") p.final = "ve";
  p.final_show = p.final;
  if (!IsMedial(p.medial) || !IsFinal(p.final)) return std::nullopt;
  if (special) {
    if (auto v = Lookup(c_u2v, p.medial)) p.medial = *v;
    if (auto u = Lookup(c_v2u, p.medial)) p.medial_show = *u;
  }
  return p;
}

std::optional<std::string> PinyinDB::PinyinToUnicode(std::optional<std::string_view> pinyin) {
  if (!pinyin) return std::nullopt;
  auto& remembered = s_PinyinToUnicode();
  std::string key(*pinyin);
  // Keys are the exact input, so "hao3" and "hǎo" get separate entries. Bare vowels such as "a3"
  // are answered here from the tone table, without parsing.
  if (auto found = remembered.find(key); found != remembered.end()) return found->second;
  const auto p = ParsePinyin(key);
  if (!p) return std::nullopt;
  const std::string& shown = p->final_show;
  // The mark goes on a, else o, else e; without them on the last vowel.
  size_t mark = std::string::npos;
  for (char vowel : {'a', 'o', 'e'})
    if ((mark = shown.find(vowel)) != std::string::npos) break;
  // With none of a, o or e, "iu" takes the mark on u and "ui" on i.
  if (mark == std::string::npos) mark = shown.find_last_of(kVowels);
  if (mark == std::string::npos) return std::nullopt;
  std::string result = p->initial + p->medial_show + shown.substr(0, mark);
  const std::string vowel_and_tone = shown[mark] + p->tone;
  // A vowel without a tone, such as "a", has no table entry and stays as it is; "v" alone has one
  // and becomes "ü".
  result += ToneMarked(vowel_and_tone).value_or(vowel_and_tone);
  result += shown.substr(mark + 1);
  // Replaces any v the mark did not cover: "lve4" is "lvè" at this point and becomes "lüè". Bytes
  // of the marked vowels are all above ASCII, so none can be taken for a v.
  std::string with_umlaut;
  for (char c : result) {
    if (c == 'v') {
      with_umlaut += "ü";
    } else {
      with_umlaut += c;
    }
  }
  // Only successes are stored; rejected input is parsed again each time.
  remembered.emplace(std::move(key), with_umlaut);
  return with_umlaut;
}

bool PinyinDB::IsInitial(std::string_view s) { return Contains(c_initals, s); }
bool PinyinDB::IsMedial(std::string_view s) { return Contains(c_medials, s); }
bool PinyinDB::IsFinal(std::string_view s) { return Contains(c_finals, s); }

bool PinyinDB::IsSingleFinal(std::string_view s) {
  // The size test comes first, so an empty string answers false before s[0] is read.
  return s.size() == 1 && std::find(c_single_finals.begin(), c_single_finals.end(), s[0]) != c_single_finals.end();
}

std::vector<std::string> PinyinDB::GetPinyinBasicData() {
  // A literal list, not derived from the c_ tables: a change to those does not reach it.
  return {"a",  "o",  "e",  "i",  "u",  "v",  "b",  "p",  "m",  "f",  "d",  "t",   "n",   "l",   "g",  "k",
          "h",  "j",  "q",  "x",  "z",  "c",  "s",  "zh", "ch", "sh", "r",  "y",   "w",   "ai",  "ei", "ui",
          "ao", "ou", "iu", "ie", "ve", "er", "an", "en", "in", "un", "vn", "ang", "eng", "ing", "ong"};
}

}  // namespace PinyinDB_1_0
