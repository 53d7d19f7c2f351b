// The selection scene's tables and unit cards: the unit list and the lesson table, the cards built from the list,
// and the refresh that shows each card's progress and decides what its click does.
#include <algorithm>
#include <exception>
#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "foundation/corvix/resource_loader.h"
#include "foundation/corvix/tools.h"
#include "foundation/json_mapper/json_mapper.h"
#include "foundation/json_mapper/ordered_map.h"
#include "platform/assets/text_asset.h"
#include "platform/core/log.h"
#include "platform/rx/observable.h"
#include "platform/settings/settings.h"
#include "platform/ui/grid_layout.h"
#include "services/cache_helper.h"
#include "services/trace_helper.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"
#include "shell/root_scene.h"
#include "shell/selection_widgets.h"

namespace RootScene {

using CorvixEngine::Tools::LoadResourceByPath;
using JsonMapper_1_0::JsonMapper;
using platform::GameObject;

namespace {

constexpr const char* kReviewVoice = "common/unitAudio/PY_fuxike.mp3";
// These voices answer a click on a unit review: the first when none of its diamonds is collected,
// the second when some are, the third once, before its first opening.
constexpr const char* kUnlockVoice1 = "common/unitAudio/PY_jiesuoguanqia01.mp3";
constexpr const char* kUnlockVoice2 = "common/unitAudio/PY_jiesuoguanqia02.mp3";
constexpr const char* kUnlockVoice3 = "common/unitAudio/PY_jiesuoguanqia03.mp3";
constexpr const char* kNotYetVoice = "common/menu/PY_tongyong14.mp3";

// Reads a whole text resource into an owned string, so the result does not depend on the asset
// staying loaded. A missing resource throws, which is how PrepareData comes to fail on an
// unreadable table.
std::string ReadText(const char* path) {
  const auto text = LoadResourceByPath<platform::TextAsset>(path);
  if (!text) throw std::runtime_error(fmt::format("the table \"{}\" cannot be read", path));
  return std::string(text->Text());
}

// The descendant at a path of child positions; nullptr when one is missing.
GameObject* ChildAt(GameObject* from, std::initializer_list<size_t> path) {
  // The null check runs before each step, so a null start or a gap halfway ends in nullptr and
  // callers can chain lookups without testing each one. For example {1, 0, 0} means the second
  // child, then its first child, then that one's first child.
  for (const size_t index : path) {
    if (!from || index >= from->ChildCount()) return nullptr;
    from = from->GetChild(index);
  }
  return from;
}

GameObject* CardBody(GameObject* card) { return ChildAt(card, {0}); }

// Messages about the course data, each written once per build of the cards, however many cards it concerns.
class Complaints {
 public:
  // The set drops repeated texts, and the destructor writes what is left. The warnings therefore
  // appear when InitSelectionContent returns, after its card count, in sorted order rather than
  // card order.
  void Add(std::string message) { messages_.insert(std::move(message)); }
  ~Complaints() {
    for (const std::string& m : messages_) platform::Log::Warning(m);
  }

 private:
  std::set<std::string> messages_;
};

template <typename T>
std::optional<T> MapOrNothing(const std::string& text) {
  // Turns a parse failure into an empty optional, so stored progress that does not parse cannot
  // stop the refresh. SyncUnits then substitutes an empty collection, and the cards show no
  // progress of that kind.
  try {
    return JsonMapper::ToObject<T>(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

void RootScene::PrepareData() {
  if (unitinfos.empty()) unitinfos = JsonMapper::ToObject<std::vector<UnitInfo>>(ReadText(kUnitListResource));
  // The two tables are guarded separately. If the lesson file fails after the unit list has
  // loaded, the list stays, and a later call reads only the lesson file again.
  if (Navigator::LessonInfo) return;

  const auto file = JsonMapper::ToObject<JsonMapper_1_0::OrderedMap<std::string, std::vector<Navigator::GameParam>>>(
      ReadText(kLessonTableResource));
  const auto* first = file.Find("1");
  if (!first) throw std::runtime_error(fmt::format("the lesson table \"{}\" has no unit \"1\"", kLessonTableResource));
  // Unit "1" is kept as JSON text so that each unit the file lacks can parse its own separate copy
  // of the parts and renumber them without touching the others.
  const std::string template_text = JsonMapper::ToJson(*first);

  std::vector<std::vector<Navigator::GameParam>> table;
  // Keys in the file count from 1 while the table counts from 0, so unit n lands at index n - 1.
  // With three cards and a file holding "1" and "3", index 1 receives unit 1's parts with their
  // unit set to 2. Units in the file beyond the number of cards are left out.
  for (size_t n = 1; n <= unitinfos.size(); ++n) {
    if (const auto* found = file.Find(std::to_string(n))) {
      table.push_back(*found);
      continue;
    }
    auto copy = JsonMapper::ToObject<std::vector<Navigator::GameParam>>(template_text);
    for (auto& part : copy) part.unit = static_cast<int32_t>(n);
    table.push_back(std::move(copy));
  }
  // Assigned last, so an exception above leaves LessonInfo unset and the next call builds the
  // table anew instead of finding half of one.
  Navigator::LessonInfo = std::move(table);
}

void RootScene::InitSelectionContent() {
  GameObject* content = selectioncontent.Get();
  if (!content) return;
  // The old cards must be gone at once: the new ones are appended to the same parent, and both the
  // card count below and Redraw's lookup by child position would otherwise include them.
  CorvixEngine::Tools::RemoveAllChildrenImmediate(*content);
  // The old actions belong to the removed cards. The new cards get their click listener only in
  // Redraw, so this list stays empty until then.
  card_actions_.clear();
  Complaints complaints;
  for (size_t i = 0; i < unitinfos.size(); ++i) {
    const UnitInfo& unit = unitinfos[i];
    // A mismatch is only reported and the card is still built. Position drives the star lookup and
    // the unlock key, while the lesson number drives the card's name, its pictures, its voice and
    // the unit that opens, so the two must agree.
    if (unit.lesson != static_cast<int>(i) + 1)
      complaints.Add(
          fmt::format("unit list: the card at position {} has lesson {}; cards go by position", i, unit.lesson));
    if (unit.type == kTeachingUnit && (i >= portraits.size() || i >= numbers.size()))
      complaints.Add(fmt::format("selection: {} portraits and {} number pictures for {} cards", portraits.size(),
                                 numbers.size(), unitinfos.size()));
    if (!MakeCard(unit, static_cast<int>(i)))
      complaints.Add(fmt::format("selection: no card template for the kind \"{}\"", unit.type));
  }
  platform::Log::Info(fmt::format("selection: {} cards", content->ChildCount()));
  // The strip is as wide as its cards: the focus scroll and the parallax measure it.
  if (auto* grid = content->GetComponent<platform::GridLayoutGroup>()) {
    // The layout has to be applied before GridSize is asked, because the column count it returns
    // feeds the width below.
    grid->Apply();
    int columns = 0, rows = 0;
    grid->GridSize(columns, rows);
    if (auto* rect = content->GetComponent<platform::RectTransform>()) {
      // Width is both side paddings, all cells, and one gap fewer than there are columns. Ten
      // columns of 300 with spacing 20 and paddings of 40 give 80 + 3000 + 180 = 3260. The max
      // keeps an empty grid from subtracting a gap.
      const float width = grid->padding.left + grid->padding.right + static_cast<float>(columns) * grid->cell_size.x +
                          static_cast<float>(std::max(columns - 1, 0)) * grid->spacing.x;
      rect->SetSize({width, rect->Size().y});
    }
  }
}

GameObject* RootScene::MakeCard(const UnitInfo& unit, int position) {
  // Because the last choice is nullptr, the whole expression yields a temporary shared_ptr, whose
  // life this reference extends. It therefore co-owns the template until the function ends, and an
  // unknown kind gives an empty pointer.
  const std::shared_ptr<platform::ObjectTemplate>& card_template = unit.type == kTeachingUnit    ? _prefab_unit
                                                                   : unit.type == kUnitReview    ? _prefab_unit_review
                                                                   : unit.type == kGeneralReview ? _prefab_review
                                                                                                 : nullptr;
  if (!card_template) return nullptr;
  GameObject* card = platform::Instantiate(*card_template, selectioncontent.Get());
  if (!card) return nullptr;
  card->SetName("M" + std::to_string(unit.lesson));
  if (unit.type == kTeachingUnit) FillTeachingCard(*card, unit);
  else if (unit.type == kUnitReview) FillReviewItems(*card, unit);
  else if (GameObject* row = ChildAt(CardBody(card), {0, 1})) CorvixEngine::Tools::RemoveAllChildrenImmediate(*row);

  // Focus on a card reaches the scene through this listener. It captures a handle and copies of
  // the position and unit, so it does nothing once the scene is gone and does not depend on
  // unitinfos staying in place.
  if (auto* notice = card->GetComponent<QEVUtils_1_0::CursorEvent>()) {
    const platform::Handle<RootScene> self = HandleAs<RootScene>();
    notice->eventOnSelect.AddListener([self, position, unit] {
      if (RootScene* scene = self.Get()) scene->SelectCard(position, unit);
    });
  }
  return card;
}

void RootScene::FillTeachingCard(GameObject& card, const UnitInfo& unit) {
  GameObject* body = CardBody(&card);
  // Pictures are chosen by lesson number, so lesson 3 takes index 2. The max keeps a lesson of 0
  // or less from wrapping to a huge unsigned index, and the checks below leave the template's own
  // picture when the index is past the end of a list.
  const size_t index = static_cast<size_t>(std::max(unit.lesson - 1, 0));
  if (GameObject* portrait = ChildAt(body, {0}))
    if (auto* image = portrait->GetComponent<platform::Image>(); image && index < portraits.size())
      image->sprite = portraits[index];
  if (GameObject* number = ChildAt(body, {1, 0, 0}))
    if (auto* image = number->GetComponent<platform::Image>(); image && index < numbers.size()) {
      image->sprite = numbers[index];
      image->SetNativeSize();
    }
  if (GameObject* title = ChildAt(body, {1, 1, 0}))
    if (auto* text = title->GetComponent<platform::Text>()) text->SetText(unit.title);
}

// Gives each review item a slot with two images of the same diamond: child 0 for the missing
// state, child 1 for the collected state. Only the pictures are set here; Redraw later shows one
// of the two according to the player's diamonds.
void RootScene::FillReviewItems(GameObject& card, const UnitInfo& unit) {
  GameObject* body = CardBody(&card);
  GameObject* bg = ChildAt(body, {0});
  GameObject* row = ChildAt(bg, {1});
  if (!row || row->ChildCount() == 0) return;
  if (row->ChildCount() < unit.items.size()) {
    // More slots are made from slot 0 as the card's template designs it.
    const auto slot =
        _prefab_unit_review->Part(body->Name() + "/" + bg->Name() + "/" + row->Name() + "/" + row->GetChild(0)->Name());
    while (slot && row->ChildCount() < unit.items.size()) platform::Instantiate(*slot, row);
  }
  // Bounds the loop by both counts, since the row can still be shorter than the item list when the
  // template's slot part is not found.
  const size_t slots = std::min(row->ChildCount(), unit.items.size());
  for (size_t k = 0; k < slots; ++k) {
    const std::string path = "common/zuanshi/" + unit.items[k] + ".png";
    const auto sprite = LoadResourceByPath<platform::Sprite>(path);
    const auto texture = LoadResourceByPath<platform::Texture>(path);
    GameObject* slot = row->GetChild(k);
    // The template's material may be shared by every slot: the picture goes on this image alone.
    if (GameObject* missing = ChildAt(slot, {0}))
      if (auto* image = missing->GetComponent<platform::Image>()) {
        image->sprite = sprite;
        // The texture is set through this image's own properties as well as the sprite, because
        // the material reads its picture from the main texture. Writing it to a shared material
        // would give every slot the last diamond.
        image->Properties().SetTexture(platform::Material::kMainTexture, texture);
        image->SetNativeSize();
      }
    if (GameObject* collected = ChildAt(slot, {1}))
      if (auto* image = collected->GetComponent<platform::Image>()) {
        image->sprite = sprite;
        image->SetNativeSize();
      }
  }
}

// Runs when a card gains focus: brings it into view and speaks its name. Teaching cards have one
// voice per lesson, padded to two digits, so lesson 3 plays PY_keming03.mp3; both review kinds
// share one voice.
void RootScene::SelectCard(int position, const UnitInfo& unit) {
  if (ScrollToSelection* scroll = _items_scroll ? _items_scroll->GetComponent<ScrollToSelection>() : nullptr)
    scroll->ScrollTo(position);
  PlayVoice(unit.type == kTeachingUnit ? fmt::format("common/unitAudio/PY_keming{:02d}.mp3", unit.lesson)
                                       : kReviewVoice);
}

void RootScene::PlayVoice(const std::string& path) const {
  if (NavigatorStacker* stack = stacker.Get()) stack->PlayVoice(LoadResourceByPath<platform::AudioClip>(path));
}

void RootScene::SyncUnits() {
  using platform::Observable;
  const auto logged = [](std::exception_ptr error) { platform::Log::Exception(error); };
  // The account answer is reduced to an empty string so that it fits the Zip's element type. Its
  // content is not used below; it only makes the refresh wait until the account request has
  // answered or failed.
  auto account = CacheHelper::GetAccountInfo(1)
                     .Select([](const std::optional<CacheHelper::AccountInfo>&) { return std::string(); })
                     .Catch([logged](std::exception_ptr error) {
                       logged(error);
                       return Observable<>::Return(std::string());
                     });
  const auto value = [logged](const std::string& key) {
    // Each request catches its own error before the Zip. Without that, one failed request would
    // end the combined stream and the cards would get neither progress nor click actions.
    return CacheHelper::LoadData(key, 1).Catch([logged, key](std::exception_ptr error) {
      logged(error);
      return Observable<>::Return(CacheHelper::DeviceData(key));
    });
  };
  const platform::Handle<RootScene> self = HandleAs<RootScene>();
  Observable<>::Zip(std::vector<Observable<std::string>>{account, value("diamonds"), value("stars")})
      .Take(1)
      .ObserveOnMainThread()
      .Subscribe(
          [self](const std::vector<std::string>& answers) {
            // The answers can arrive after the scene has gone, so the handle is resolved on the
            // main thread just before use. The answers keep the order of the Zip's list: account,
            // diamonds, stars.
            RootScene* scene = self.Get();
            if (!scene) return;
            const std::string& diamonds = answers[1];
            const std::string& stars = answers[2];
            platform::Log::Info("diamonds: " + diamonds);
            platform::Log::Info("stars: " + stars);
            const auto collected =
                MapOrNothing<std::vector<std::string>>(diamonds).value_or(std::vector<std::string>{});
            scene->Redraw({collected.begin(), collected.end()}, MapOrNothing<Stars>(stars).value_or(Stars{}));
          },
          logged)
      .AddTo(*this);
}

void RootScene::Redraw(const std::set<std::string>& diamonds, const Stars& stars) {
  GameObject* content = selectioncontent.Get();
  if (!content) return;
  card_actions_.clear();
  // Starts true and falls at the first incomplete unit review. As the loop runs in card order, a
  // general review is judged by the unit reviews before it in the list.
  bool reviews_complete = true;
  const platform::Handle<RootScene> self = HandleAs<RootScene>();
  for (size_t i = 0; i < unitinfos.size() && i < content->ChildCount(); ++i) {
    const UnitInfo& unit = unitinfos[i];
    GameObject* body = CardBody(content->GetChild(i));
    auto* button = body ? body->GetComponent<platform::Button>() : nullptr;
    if (!button) continue;
    // The cards survive from one refresh to the next, so the previous listener must go first;
    // otherwise one click would run the action once for each refresh so far.
    button->on_click.RemoveAllListeners();
    CardAction action = MakeAction(unit, static_cast<int>(i));

    if (unit.type == kTeachingUnit) {
      // Stars are keyed by the zero-based unit index, not the lesson number: the first card looks
      // up "0". No entry counts as 0 stars. A best of 2 lights the stars at k = 0 and k = 1 and
      // leaves the third off.
      const int* found = stars.Find(std::to_string(i));
      const int best = found ? *found : 0;
      if (GameObject* row = body->FindChild("frame/stars"))
        for (size_t k = 0; k < 3 && k < row->ChildCount(); ++k)
          if (auto* star = row->GetChild(k)->GetComponent<platform::Button>())
            star->SetInteractable(static_cast<int>(k) < best);
    } else if (unit.type == kUnitReview) {
      GameObject* items = body->FindChild("bg/items");
      size_t have = 0;
      // Every item counts towards completion, even one the row has no slot to show; the slot
      // lookup only affects drawing.
      for (size_t k = 0; k < unit.items.size(); ++k) {
        const bool got = diamonds.count(unit.items[k]) != 0;
        have += got;
        GameObject* slot = items && k < items->ChildCount() ? items->GetChild(k) : nullptr;
        if (GameObject* missing = ChildAt(slot, {0})) missing->SetActive(!got);
        if (GameObject* shown = ChildAt(slot, {1})) shown->SetActive(got);
      }
      const bool complete = have == unit.items.size();
      if (GameObject* lock = body->FindChild("bg/lock")) lock->SetActive(!complete);
      if (!complete) reviews_complete = false;
      const int position = static_cast<int>(i);
      // Of four items, none collected plays the first voice, one to three play the second, and all
      // four lead to FirstUnlockThenOpen. The first two cases also set not_unlock, so the click is
      // reported as one that does not open the unit.
      if (have == 0) {
        action.cb_ok = [self] {
          if (RootScene* scene = self.Get()) scene->PlayVoice(kUnlockVoice1);
        };
        action.not_unlock = true;
      } else if (!complete) {
        action.cb_ok = [self] {
          if (RootScene* scene = self.Get()) scene->PlayVoice(kUnlockVoice2);
        };
        action.not_unlock = true;
      } else {
        action.cb_ok = [self, unit, position] {
          if (RootScene* scene = self.Get()) scene->FirstUnlockThenOpen(unit, position);
        };
      }
    } else if (unit.type == kGeneralReview) {
      if (GameObject* lock = body->FindChild("bg/lock")) lock->SetActive(!reviews_complete);
      // When every earlier review is complete, the action from MakeAction stays as it is and the
      // click opens the unit directly, without the first-time voice that unit reviews have.
      if (!reviews_complete) {
        action.cb_ok = [self] {
          if (RootScene* scene = self.Get())
            scene->ShowTip(kNotYetText, LoadResourceByPath<platform::AudioClip>(kNotYetVoice));
        };
        action.not_unlock = true;
      }
    }
    card_actions_.push_back(std::move(action));
    button->on_click.AddListener([self, i] {
      RootScene* scene = self.Get();
      if (scene && i < scene->card_actions_.size()) scene->card_actions_[i].cb();
    });
  }
}

RootScene::CardAction RootScene::MakeAction(const UnitInfo& unit, int position) {
  const platform::Handle<RootScene> self = HandleAs<RootScene>();
  CardAction action;
  action.unit_info = unit;
  // Opening the unit is the default, and it stands for teaching cards. Redraw replaces cb_ok for
  // reviews after this returns, which works because cb looks cb_ok up in the scene's list at click
  // time instead of capturing it here.
  action.cb_ok = [self, unit] {
    if (RootScene* scene = self.Get()) scene->OpenUnit(unit);
  };
  action.cb = [self, position] {
    RootScene* scene = self.Get();
    if (!scene || position >= static_cast<int>(scene->card_actions_.size())) return;
    const CardAction& a = scene->card_actions_[static_cast<size_t>(position)];
    TraceHelper::ClickUnit(a.unit_info.lesson, a.not_unlock ? 2 : 1);
    if (a.cb_ok) a.cb_ok();
  };
  return action;
}

bool RootScene::OpenUnit(const UnitInfo& unit) {
  // The menu's name and id are set before the jump, so they are in place when the unit starts. For
  // lesson 5 the id is "M5" and the jump goes to unit index 4, part 0. A failed jump leaves them
  // set.
  MenuManager::unitName = unit.title;
  MenuManager::unitID = "M" + std::to_string(unit.lesson);
  try {
    Navigator::JumpTo({unit.lesson - 1, 0});
    return true;
  } catch (const std::exception& e) {
    platform::Log::Error(fmt::format("unit {} does not open: {}", unit.lesson, e.what()));
    return false;
  }
}

void RootScene::FirstUnlockThenOpen(const UnitInfo& unit, int position) {
  // Directional input on the base page is switched off while the voice plays, so the focus cannot
  // move to another card before the unit opens. Only a failed opening switches it back on.
  if (QEVUtils_1_0::DynamicNavi* navi = SelectionNavi()) navi->SetEnabled(false);
  platform::Settings& store = platform::Settings::Default();
  const std::string key = kTipAudioPrefix + std::to_string(position);
  double wait = 0;
  // The key carries the card position, so each unit review has its own mark: position 4 uses
  // "tip_audio_4". On later clicks the mark is found, no voice plays and the wait stays 0.
  if (store.GetInt(key, 0) == 0) {
    store.SetInt(key, 1);
    const auto voice = LoadResourceByPath<platform::AudioClip>(kUnlockVoice3);
    if (NavigatorStacker* stack = stacker.Get()) stack->PlayVoice(voice);
    // A voice that did not load takes no time.
    if (voice) wait = voice->Length();
  }
  const platform::Handle<RootScene> self = HandleAs<RootScene>();
  // The unit is captured by value because the reference passed in belongs to the click action,
  // which a refresh during the wait may destroy.
  StartRoutine(CorvixEngine::Tools::DelayAction(
      [self, unit] {
        RootScene* scene = self.Get();
        if (!scene || scene->OpenUnit(unit)) return;
        if (QEVUtils_1_0::DynamicNavi* navi = scene->SelectionNavi()) navi->SetEnabled(true);
      },
      wait));
}

}  // namespace RootScene
