#pragma once
// The card-matching game's round layout (on the root of each layout template; child 0 holds the cards) and its
// cards. Panel deals the round whenever its object is enabled: it draws 2, 3, 4 or 6 of the unit's first 15 words
// for 4, 6, 8 or 12 cards and shows each word once as a word card and once as a picture card, on cards shuffled at
// random, telling each card the word and kind it shows. ButtonController turns its card when it is pressed; the
// card's face (child 0) shows only while the card is turned past its edge.
//
// Main thread only. Both reach the scene's Fanfankan_1_0::GameController through its _instance.

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/ui/graphic.h"

namespace Fanfankan_1_0 {

class ButtonController : public platform::Component {
 public:
  enum class Kind { Word, Picture };
  std::string TypeName() const override { return "Fanfankan_1_0.ButtonController"; }

  // What the deal put on the card; a card never dealt shows no word (-1).
  void Deal(int word, Kind kind) {
    word_ = word;
    kind_ = kind;
  }
  int Word() const { return word_; }
  Kind CardKind() const { return kind_; }
  // The image that shows the card's picture (child 0, child 0), or nullptr.
  platform::Image* Face() const;

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  int word_ = -1;
  Kind kind_ = Kind::Word;
};

class Panel : public platform::Component {
 public:
  // The card counts a layout may hold.
  static constexpr int kCardCounts[] = {4, 6, 8, 12};

  std::vector<int> index_arr, indexRan_Arr, temp_Lis;
  std::vector<platform::Handle<platform::Image>> temp_Img, tempRan_Img;

  std::string TypeName() const override { return "Fanfankan_1_0.Panel"; }
  // Whether the last deal worked (a layout of a supported count, a unit with enough words).
  bool Dealt() const { return dealt_; }

 protected:
  void OnEnable() override;

 private:
  bool dealt_ = false;
};

}  // namespace Fanfankan_1_0
