#pragma once
// The syllable card machine's data: the unit's round set-up from the built-in table "Json/data_theme" and its
// syllable table from "Json/data_pinyin", both read from the built-in resources when the component is created,
// under the shell's unit id ("M4" without one), keys compared exactly. A unit missing from either table leaves
// the matching Has...() false; the play then ends the part. Main thread only.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json_mapper/ordered_map.h"
#include "platform/scene/component.h"

namespace QEV_ZNDMMMF_1_0 {

// The answer layout: One 0 whole syllables and four tone buttons; Two 1 initial and final with the tone wheel;
// Three 2 each question either Two's layout or initial, medial and final.
enum class AnswerType { One = 0, Two = 1, Three = 2 };

class ZMDMMMF_ReadJson : public platform::Component {
 public:
  static constexpr const char* kFallbackKey = "M4";
  static constexpr const char* kThemeTable = "Json/data_theme";
  static constexpr const char* kSyllableTable = "Json/data_pinyin";

  // The unit's round set-up. "answerType" is a JSON integer (the layout's number).
  struct JsonData {
    std::string lesson;
    std::vector<std::string> list_S, list_Y, list_M;
    int answerType = 0;
    template <typename V>
    void Describe(V& v) {
      v.Field("lesson", lesson);
      v.Field("list_S", list_S);
      v.Field("list_Y", list_Y);
      v.Field("list_M", list_M);
      v.Field("answerType", answerType);
    }
  };
  // One syllable with its tone: its picture ("" for none) and voice file names, without extension.
  struct Letter {
    std::string lesson, group, name_Pic, name_Voi;
    template <typename V>
    void Describe(V& v) {
      v.Field("lesson", lesson);
      v.Field("group", group);
      v.Field("name_Pic", name_Pic);
      v.Field("name_Voi", name_Voi);
    }
  };
  using Letters = JsonMapper_1_0::OrderedMap<std::string, Letter>;

  std::string lessonNum;
  JsonData jsonData;
  Letters dic_Letter;
  std::string TypeName() const override { return "QEV_ZNDMMMF_1_0.ZMDMMMF_ReadJson"; }

  void OnReadJson();
  void OnReadJsonAllLetter();
  bool HasJsonData() const { return has_json_data_; }
  bool HasLetters() const { return has_letters_; }

 protected:
  void Awake() override;

 private:
  bool has_json_data_ = false;
  bool has_letters_ = false;
};

}  // namespace QEV_ZNDMMMF_1_0
