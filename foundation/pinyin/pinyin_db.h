#pragma once
// Pinyin writing: the tables of initials, finals, medials, tone digits and tone-marked vowels, and three conversions
// on them. The plain form is lower-case ASCII with ü written as v and the tone as a digit 1 to 4 after the syllable
// ("lv3"); the marked form puts the tone mark on the vowel ("lǚ"). Texts are UTF-8.
//
// Main thread only: the tables are class-wide, made on first use, and PinyinToUnicode remembers every conversion
// (unguarded).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace PinyinDB_1_0 {

// One parsed syllable; absent parts are "".
struct Pinyin {
  std::string initial;
  std::string medial;       // i, u or v
  std::string final;        // plain form: ü as v, also after j, q, x and y
  std::string medial_show;  // as written in the syllable: after j, q, x and y a ü shows as u
  std::string final_show;
  std::string tone;  // "1" to "4", or "" for none

  template <typename V>
  void Describe(V& v) {
    v.Field("initial", initial);
    v.Field("medial", medial);
    v.Field("final", final);
    v.Field("medial_show", medial_show);
    v.Field("final_show", final_show);
    v.Field("tone", tone);
  }
  bool operator==(const Pinyin&) const = default;
};

class PinyinDB {
 public:
  using Replacements = std::array<std::pair<std::string_view, std::string_view>, 3>;

  static constexpr std::array<std::string_view, 23> c_initals{"b",  "p", "m", "f", "d", "t", "n",  "l",
                                                              "g",  "k", "h", "j", "q", "x", "zh", "ch",
                                                              "sh", "r", "z", "c", "s", "y", "w"};
  static constexpr std::array<std::string_view, 25> c_finals{"a",  "o",  "e",   "i",   "u",   "v",   "ai", "ei", "ui",
                                                             "ao", "ou", "iu",  "ie",  "ve",  "er",  "an", "en", "in",
                                                             "un", "vn", "ang", "eng", "ing", "ong", "ue"};
  static constexpr std::array<std::string_view, 3> c_medials{"i", "u", "v"};
  static constexpr std::array<char, 4> c_tones{'1', '2', '3', '4'};
  static constexpr std::array<char, 6> c_single_finals{'a', 'o', 'e', 'i', 'u', 'v'};
  static constexpr std::array<std::string_view, 4> c_special_initials{"j", "q", "x", "y"};
  static constexpr Replacements c_u2v{{{"u", "v"}, {"ue", "ve"}, {"un", "vn"}}};
  static constexpr Replacements c_v2u{{{"v", "u"}, {"ve", "ue"}, {"vn", "un"}}};

  // A plain syllable with or without a tone digit (or a marked one) to its marked form ("zhuang4" → "zhuàng");
  // nullopt when the text is no syllable or there is no text. Each result is remembered under its input.
  static std::optional<std::string> PinyinToUnicode(std::optional<std::string_view> pinyin);
  // Splits a plain or marked syllable; nullopt when it is none. Letters match exactly: upper case never does.
  static std::optional<Pinyin> ParsePinyin(std::string_view pinyin);
  // Marked text to plain letters, with the tone digit of the last marked vowel at the end ("hǎo" → "hao3").
  static std::string UnicodeToPlain(std::string_view pinyin);

  static bool IsInitial(std::string_view s);
  static bool IsMedial(std::string_view s);
  static bool IsFinal(std::string_view s);
  static bool IsSingleFinal(std::string_view s);  // one of the letters a, o, e, i, u, v
  // The 47 letters and letter groups in teaching order.
  static std::vector<std::string> GetPinyinBasicData();
};

}  // namespace PinyinDB_1_0
