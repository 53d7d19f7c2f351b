/*
 * Runs a claw game in which each round asks for one label and the swinging claw must hook the
 * nugget that carries it. Awake reads the record, Start checks it and registers the "dialog_ok"
 * callback, and that callback builds the lists with SetTarget before ShowTarget deals a round.
 * Update then picks swing, descent or return from IsZhua and IsGoBack. A contact during the
 * descent sets IsGoBack and stores the verdict in isTrue, which DoGoBack reads once the claw is
 * home: a right catch leads through RoundAdvance to the next round, otherwise the same question
 * stays open.
 */
#include "games/letters/gold_mine/wjk_game_logic.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundation/corvix/resource_loader.h"
#include "foundation/corvix/tools.h"
#include "foundation/json_mapper/json_mapper.h"
#include "foundation/json_mapper/ordered_map.h"
#include "games/common/unit_folder.h"
#include "platform/assets/text_asset.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/engine.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"

namespace QEVpinyin_Wajinkuang_1_0 {

using platform::GameObject;
using platform::Vec3;

namespace {

constexpr const char* kGame = "gold mine";
constexpr const char* kNpcIdle = "QEV_IP_pibbon_bance_idle";
constexpr const char* kNpcHappy = "QEV_IP_pibbon_bance_dui";
constexpr const char* kNpcSad = "QEV_IP_pibbon_bance_cuo2";
constexpr const char* kClawOpen = "QEV_kuangchejiazi_kai";
constexpr const char* kClawClosed = "QEV_kuangchejiazi_jia";
constexpr const char* kClawIdle = "QEV_kuangchejiazi_idle";

// Split at every comma, no trimming ("" gives one empty entry).
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    // At the last entry comma is npos, so the count is huge and substr clamps it to the end of the
    // text; "b,,p" gives "b", "" and "p".
    parts.push_back(text.substr(from, comma - from));
    if (comma == std::string::npos) return parts;
    from = comma + 1;
  }
}

void FillUp(std::vector<std::string>& pool, const std::vector<std::string>& built_in) {
  // Five entries are enough to label the nuggets, so a larger pool stays as it is. A smaller one
  // keeps its answers in front and gains the built-in entries it lacks: {"b", "p"} with m_AddSMKu
  // becomes b, p, m, f, d, t, n, l.
  if (pool.size() > 4) return;
  for (const std::string& entry : built_in)
    if (std::find(pool.begin(), pool.end(), entry) == pool.end()) pool.push_back(entry);
}

}  // namespace

// ---- MJK_Gold

void MJK_Gold::Awake() {
  m_StarTrans = gameObject().Parent() ? gameObject().Parent()->SelfHandle() : platform::Handle<GameObject>();
  if (auto* collider = GetComponent<platform::Collider2D>()) m_Collider = collider->HandleAs<platform::Collider2D>();
}

void MJK_Gold::SetIDName(const std::string& _name) {
  m_IDName = _name;
  if (m_ShowText) m_ShowText->SetText(_name);
  GameObject* looks = gameObject().GetChild(0);
  if (!looks || looks->ChildCount() == 0) return;
  // Only child 0 is switched off, so this relies on the other looks being inactive beforehand. The
  // draw below may pick child 0 again.
  looks->GetChild(0)->SetActive(false);
  // The draw includes both ends and is limited to the first five looks: 3 children give 0 to 2, 8
  // children give 0 to 4.
  const int k =
      platform::Random::Global().UniformInt(0, static_cast<int>(std::min<size_t>(5, looks->ChildCount())) - 1);
  looks->GetChild(k)->SetActive(true);
}

void MJK_Gold::DoSway() {
  // The moves are measured from this one position, not from the previous step: x = 2 goes to 1.9,
  // 2.1, 1.9 and back to 2, in 0.4 s.
  const Vec3 p = gameObject().Position();
  platform::Sequence s = platform::Tweens::Sequence(gameObject());
  // The last move comes back to p: each wrong hook leaves the nugget where it hung.
  for (const float dx : {-0.1f, 0.1f, -0.1f, 0.0f}) s.Append(platform::DOMove(gameObject(), p + Vec3{dx, 0, 0}, 0.1));
}

void MJK_Gold::DoGoBasket() {
  // Taking the nugget off the claw stops later claw movement from carrying it, and frees child 0
  // of the claw for the next catch.
  gameObject().SetParent(m_StarTrans.Get(), true);
  platform::Sequence s = platform::Tweens::Sequence(gameObject());
  s.AppendInterval(0.1);
  s.Append(platform::DOMove(gameObject(), kBasket, 1));
  // Join runs the shrinking alongside the flight, so the nugget is destroyed 1.1 s after the call,
  // well before RoundAdvance deals new nuggets at 3 s.
  s.Join(platform::DOScale(gameObject(), 0.4f, 1));
  s.AppendCallback([this] { engine().Destroy(&gameObject()); });
}

// ---- MJK_Zhuagou

void MJK_Zhuagou::Awake() {
  if (auto* controller = engine().FindObjectOfType<WJK_GameLogic>(true))
    m_Controller = controller->HandleAs<WJK_GameLogic>();
}

void MJK_Zhuagou::OnTriggerEnter2D(platform::Collider2D& other) {
  WJK_GameLogic* controller = m_Controller.Get();
  // Contacts count only during the descent. While the claw swings or returns they are ignored, so
  // one shot gets at most one verdict.
  if (!controller || !controller->IsZhua || controller->IsGoBack) return;
  // The object's name decides what counts as a nugget; the claw passes through anything without
  // "Gold" in its name.
  if (other.gameObject().Name().find("Gold") == std::string::npos) return;
  controller->IsGoBack = true;  // the claw turns back at the first nugget it touches
  auto* gold = other.GetComponent<MJK_Gold>();
  // Labels are compared, not objects, so any nugget showing the needed text is right. A "Gold"
  // object without MJK_Gold counts as wrong.
  if (gold && gold->m_IDName == m_NeedStr) {
    controller->DoTrue();
    // The caught nugget stops colliding and becomes a child of the claw, which carries it up to
    // where DoGoBackTrue looks for it.
    other.SetEnabled(false);
    other.gameObject().SetParent(&gameObject(), true);
    return;
  }
  controller->DoFalse();
  if (gold) gold->DoSway();
}

// ---- WJK_GameLogic

platform::MethodTable<WJK_GameLogic> WJK_GameLogic::Methods() {
  return {platform::MakeMethod<WJK_GameLogic>("DoShot", &WJK_GameLogic::DoShot),
          platform::MakeMethod<WJK_GameLogic>("replay", &WJK_GameLogic::replay),
          platform::MakeMethod<WJK_GameLogic>("DoRePlayAudio", &WJK_GameLogic::DoRePlayAudio)};
}

void WJK_GameLogic::Awake() {
  if (!m_Audio)
    if (auto* own = GetComponent<platform::AudioSource>()) m_Audio = own->HandleAs<platform::AudioSource>();
  DoGetJson();
}

void WJK_GameLogic::DoGetJson() {
  data_ok_ = false;
  // A non-empty Navigator::Param wins over the scene's m_JsonName.
  const std::string key = Navigator::Param && !Navigator::Param->empty() ? *Navigator::Param : m_JsonName;
  auto text = CorvixEngine::Tools::LoadResourceByPath<platform::TextAsset>(kTable);
  // A missing table or an unknown key leaves data_ok_ false, and Start then ends the part through
  // DataProblem.
  if (!text) return;
  try {
    auto table = JsonMapper_1_0::JsonMapper::ToObject<JsonMapper_1_0::OrderedMap<std::string, Data_WJK>>(text->Text());
    if (const Data_WJK* record = table.Find(key)) {
      data_ = *record;
      data_ok_ = true;
    }
  } catch (const std::exception& e) {
    platform::Log::Error(fmt::format("{}: {} cannot be read: {}", kGame, kTable, e.what()));
  }
  // A single space becomes an empty string, which DataProblem exempts from the length check and
  // SetTarget turns into absent questions.
  m_TargetAstring = data_.QuaArray == " " ? "" : data_.QuaArray;
  m_TargetBstring = data_.AnsArray;
  m_TargetAustring = data_.AudioArray;
  m_TargetPYstring = data_.NameArray;
}

// Returns the first broken rule, or an empty string when the game can be played. ShowTarget
// indexes the lists and layouts without checking them again, so a new requirement there belongs
// here too.
std::string WJK_GameLogic::DataProblem() const {
  if (!data_ok_) return "no question set for this part's unit";
  const size_t questions = Split(m_TargetBstring).size();
  // Split gives one entry even for an empty string, hence the separate test. At least one question
  // is required whatever m_TarCount says; "b,p,m" with 6 rounds reports 3 questions, fewer than 6
  // rounds.
  if (m_TargetBstring.empty() || questions < static_cast<size_t>(std::max(m_TarCount, 1)))
    return fmt::format("{} questions, fewer than {} rounds", m_TargetBstring.empty() ? 0 : questions, m_TarCount);
  if (Split(m_TargetAustring).size() != questions ||
      (!m_TargetAstring.empty() && Split(m_TargetAstring).size() != questions))
    return "question, answer and voice lists of unequal length";
  if (!m_GoldObj) return "no nugget template";
  if (m_ZSTips.size() < static_cast<size_t>(m_TarCount)) return "fewer progress marks than rounds";
  if (GoldPoss.empty()) return "no nugget layout";
  for (const auto& layout : GoldPoss)
    if (!layout || layout->ChildCount() < static_cast<size_t>(kNuggets))
      return "a nugget layout of fewer than five markers";
  return "";
}

void WJK_GameLogic::Start() {
  param = RootScene::MenuManager::unitID;
  // The folder is taken from the unit ID before the next line may reduce param to a plain number.
  // A folder of "03" gives the voice path "PY03/Audios/WJK_Audio/".
  xuhao_str = games::UnitFolder(param, games::kDefaultUnitFolder);
  if (const std::optional<int> unit = games::UnitNumber(param)) param = std::to_string(*unit);
  m_AuPath = "PY" + xuhao_str + "/Audios/WJK_Audio/";
  // Shots are refused until ShowTarget opens the first round.
  IsCanTouch = false;
  if (m_ZhuagouTar)
    if (auto* hook = m_ZhuagouTar->GetComponent<MJK_Zhuagou>()) m_Zhuagou = hook->HandleAs<MJK_Zhuagou>();
  if (const std::string problem = DataProblem(); !problem.empty()) {
    ended_ = true;
    games::letters::EndPartForBadData(kGame, problem);
    return;
  }
  Navigator::Do("AttachCursorNavi", m_RowMajorNavi.Get(), {});
  // The callback is stored in Navigator and may outlive this component, so it holds a handle and
  // tests it instead of capturing this.
  auto self = HandleAs<WJK_GameLogic>();
  Navigator::Set("dialog_ok", std::function<void()>([self] {
                   if (!self || self->ended_) return;
                   self->SetTarget();
                   self->ShowTarget();
                   if (auto* navi = self->m_RowMajorNavi.Get(); navi && !navi->_targets.empty())
                     navi->SetPos(navi->_targets.front().Get());
                 }));
  if (m_RowMajorNavi) m_RowMajorNavi->HideCursor(0.4f);
}

void WJK_GameLogic::SetTarget() {
  m_TargetBs = Split(m_TargetBstring);
  m_TargetAs.clear();
  // One absent entry per answer keeps question indexes valid in m_TargetAs.
  if (m_TargetAstring.empty()) m_TargetAs.assign(m_TargetBs.size(), std::nullopt);
  else
    for (std::string& q : Split(m_TargetAstring)) m_TargetAs.emplace_back(std::move(q));
  m_TargetPYs = Split(m_TargetPYstring);
  m_TargetAudioClips.clear();
  // One slot is added per name, even when the load yields no clip, so clip i still belongs to
  // question i.
  for (const std::string& name : Split(m_TargetAustring))
    m_TargetAudioClips.push_back(
        CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>(m_AuPath + name + ".mp3"));
  m_TarKU_SM.clear();
  m_TarKu_YM.clear();
  // Answers are sorted by kind, so "b,ā,p" puts b and p in m_TarKU_SM and ā in m_TarKu_YM before
  // both are topped up.
  for (const std::string& answer : m_TargetBs) (EstIsShengmu(answer) ? m_TarKU_SM : m_TarKu_YM).push_back(answer);
  FillUp(m_TarKU_SM, m_AddSMKu);
  FillUp(m_TarKu_YM, m_AddYMKu);
  m_TarIndexs.resize(m_TargetAs.size());
  for (size_t i = 0; i < m_TarIndexs.size(); ++i) m_TarIndexs[i] = static_cast<int>(i);
  // Swapping keeps every index exactly once, so no question entry comes up twice in a play; with 8
  // questions and 6 rounds, two are left out.
  for (size_t k = 0; k < m_TarIndexs.size(); ++k)
    std::swap(m_TarIndexs[k],
              m_TarIndexs[platform::Random::Global().UniformInt(0, static_cast<int>(m_TarIndexs.size()) - 1)]);
}

bool WJK_GameLogic::EstIsShengmu(const std::optional<std::string>& _Zimu) {
  static const std::vector<std::string> kInitials{"b", "p", "m",  "f",  "d",  "t", "n", "l", "g", "k", "h", "j",
                                                  "q", "x", "zh", "ch", "sh", "r", "z", "c", "s", "y", "w"};
  // A missing or blank question counts as an initial, which makes ShowTarget draw its labels from
  // m_TarKu_YM.
  if (!_Zimu || _Zimu->empty() || *_Zimu == " ") return true;
  return std::find(kInitials.begin(), kInitials.end(), *_Zimu) != kInitials.end();
}

// Turns the round number into a shuffled question index. It throws when NowNum is out of range, so
// DoRePlayAudio checks the range first.
int WJK_GameLogic::GetNowNum() const { return m_TarIndexs.at(NowNum); }

void WJK_GameLogic::DoRePlayAudio() {
  if (!m_Audio || m_TarIndexs.empty() || NowNum >= static_cast<int>(m_TarIndexs.size())) return;
  m_Audio->Stop();
  const int question = GetNowNum();
  if (question < static_cast<int>(m_TargetAudioClips.size()) && m_TargetAudioClips[question])
    m_Audio->PlayOneShot(m_TargetAudioClips[question]);
}

void WJK_GameLogic::ShowTarget() {
  // A miss does not write isTrue, so without this reset a miss after a right catch would be taken
  // for another catch.
  isTrue = false;
  IsCanTouch = true;
  m_CanPlayAudio = true;
  m_rePlayTimer = 0;
  DoRePlayAudio();
  m_Golds.clear();
  if (m_AnimaNPC) m_AnimaNPC->Play(kNpcIdle);
  // The previous round's nuggets must go before new ones are made in the same container.
  if (m_GoldPar) CorvixEngine::Tools::RemoveAllChildrenImmediate(*m_GoldPar);
  GameObject* layout = GoldPoss[platform::Random::Global().UniformInt(0, static_cast<int>(GoldPoss.size()) - 1)].Get();
  for (int k = 0; k < kNuggets; ++k) {
    GameObject* marker = layout->GetChild(k);
    GameObject* nugget = platform::Instantiate(*m_GoldObj, marker->Position(), marker->Rotation(), m_GoldPar.Get());
    if (!nugget) continue;
    if (auto* gold = nugget->GetComponent<MJK_Gold>()) {
      gold->m_StarTrans = m_GoldPar;
      m_Golds.push_back(gold->HandleAs<MJK_Gold>());
    }
    nugget->SetLocalScale(Vec3::One() * 0.1f);
    platform::DOScale(*nugget, 1.0f, 0.5).SetEase(platform::Ease::OutBack);
  }
  const int question = GetNowNum();
  const std::optional<std::string>& asked = m_TargetAs[question];
  const std::string& answer = m_TargetBs[question];
  // The labels are of the opposite kind to the question: asked "b", the nuggets carry finals;
  // asked "ā", they carry initials.
  const std::vector<std::string>& pool = EstIsShengmu(asked) ? m_TarKu_YM : m_TarKU_SM;
  std::vector<std::string> labels(pool.begin(), pool.begin() + std::min<size_t>(kNuggets, pool.size()));
  // The answer may lie beyond the first five or in the other pool. With labels ā, á, ǎ, ō, ó,
  // answer ò and a draw of 2, the nuggets read ā, á, ò, ō, ó.
  if (std::find(labels.begin(), labels.end(), answer) == labels.end() && !labels.empty())
    labels[platform::Random::Global().UniformInt(0, static_cast<int>(labels.size()) - 1)] = answer;
  for (size_t k = 0; k < m_Golds.size() && k < labels.size(); ++k)
    if (MJK_Gold* gold = m_Golds[k].Get()) gold->SetIDName(labels[k]);
  if (m_TarText) m_TarText->SetText(asked.value_or(""));
  if (m_Zhuagou) m_Zhuagou->m_NeedStr = answer;
}

void WJK_GameLogic::Update() {
  const double dt = engine().Time().delta;
  if (m_CanPlayAudio) {
    m_rePlayTimer += static_cast<float>(dt);
    if (m_rePlayTimer >= 8) {
      m_rePlayTimer = 0;
      DoRePlayAudio();
    }
  }
  // After a right catch the claw swings on while the next round is prepared, but IsCanTouch stays
  // false, so it cannot be shot.
  if (!IsZhua) DoZhuagouRot(dt);
  else if (!IsGoBack) DoZhua(dt);
  else DoGoBack(dt);
}

float WJK_GameLogic::PivotAngle() const { return m_RotPos ? m_RotPos->LocalRotation().ToEuler().z : 0; }

void WJK_GameLogic::DoZhuagouRot(double dt) {
  if (!m_RotPos) return;
  const float z = PivotAngle();
  const float a = Rot_R ? z - m_RotSP * static_cast<float>(dt) : z + m_RotSP * static_cast<float>(dt);
  // Angles wrap at 360, so the swing runs from 290 through 0 to 70. Falling from 290.5 by 1 gives
  // 289.5 and turns it upward; rising from 69.5 by 1 gives 70.5 and turns it back.
  if (a > 180 && a < 290) Rot_R = false;
  if (a > 70 && a < 180) Rot_R = true;
  m_RotPos->SetLocalEulerAngles({0, 0, a});
}

void WJK_GameLogic::SetRope(bool out) {
  if (!m_LineRen) return;
  // Zero points hide the rope. The two points are plain positions, so the rope must be set again
  // on every frame the claw moves.
  m_LineRen->SetPositionCount(out ? 2 : 0);
  if (out && m_RotPos && m_ZhuagouTar) {
    m_LineRen->SetPosition(0, m_RotPos->Position());
    m_LineRen->SetPosition(1, m_ZhuagouTar->Position());
  }
}

void WJK_GameLogic::DoShot() {
  if (!IsCanTouch || IsZhua) return;
  IsCanTouch = false;
  SetRope(true);
  IsZhua = true;
  // The 8 s voice repeat pauses during the shot; DoGoBackFalse or ShowTarget starts it again.
  m_CanPlayAudio = false;
  if (m_AnimaZhua) m_AnimaZhua->Play(kClawOpen);
}

void WJK_GameLogic::DoZhua(double dt) {
  if (!m_ZhuagouTar) return;
  SetRope(true);
  m_ZhuagouTar->SetLocalPosition(m_ZhuagouTar->LocalPosition() - Vec3{0, m_MoveSP * static_cast<float>(dt), 0});
  // Depth is local to the claw's parent. At m_MoveSP 5 a miss is called after about 2 s; a nugget
  // touched earlier has already set IsGoBack, so this step no longer runs.
  if (m_ZhuagouTar->LocalPosition().y < kMissDepth) {
    DoNPCShangxin();
    IsGoBack = true;
    if (m_AnimaZhua) m_AnimaZhua->Play(kClawClosed);
  }
}

void WJK_GameLogic::DoGoBack(double dt) {
  if (!m_ZhuagouTar) return;
  m_ZhuagouTar->SetLocalPosition(m_ZhuagouTar->LocalPosition() + Vec3{0, m_MoveSP * static_cast<float>(dt), 0});
  SetRope(true);
  if (m_ZhuagouTar->LocalPosition().y < 0) return;
  IsZhua = false;
  IsGoBack = false;
  // Removes the overshoot of the last step, such as 0.05 above home, so that every shot starts
  // from the same point.
  m_ZhuagouTar->SetLocalPosition({});
  SetRope(false);
  if (isTrue) DoGoBackTrue();
  else DoGoBackFalse();
}

void WJK_GameLogic::PlayReaction(bool right) {
  GameObject* effect = right ? m_ZhuaGouLiziKaca.Get() : m_ZhuaGouLizi.Get();
  // The effect is placed where the claw touched the nugget, then shown for half a second.
  if (effect && m_ZhuagouTar) effect->SetPosition(m_ZhuagouTar->Position());
  if (right) DoNPCKaixin();
  else DoNPCShangxin();
  platform::Sequence s = platform::Tweens::Sequence(*this);
  s.AppendCallback([this, effect] {
    games::letters::SetActive(effect, true);
    if (m_AnimaZhua) m_AnimaZhua->Play(kClawIdle);
  });
  s.AppendInterval(0.5);
  s.AppendCallback([effect] { games::letters::SetActive(effect, false); });
}

void WJK_GameLogic::DoTrue() {
  isTrue = true;
  PlayReaction(true);
}

void WJK_GameLogic::DoFalse() {
  isTrue = false;
  PlayReaction(false);
}

void WJK_GameLogic::DoGoBackTrue() {
  DoRePlayAudio();
  // The caught nugget must be the claw's first child, so the claw may have no other child ahead of
  // it.
  if (m_ZhuagouTar && m_ZhuagouTar->ChildCount() > 0)
    if (auto* gold = m_ZhuagouTar->GetChild(0)->GetComponent<MJK_Gold>()) gold->DoGoBasket();
  RoundAdvance();
}

// NowNum and the nuggets stay as they are, so the child tries the same question again, with a full
// 8 s before the next repeat.
void WJK_GameLogic::DoGoBackFalse() {
  IsCanTouch = true;
  if (m_RowMajorNavi) m_RowMajorNavi->SetEnabled(true);
  DoRePlayAudio();
  m_CanPlayAudio = true;
  m_rePlayTimer = 0;
}

void WJK_GameLogic::RoundAdvance() {
  platform::Sequence s = platform::Tweens::Sequence(*this);
  s.AppendInterval(1);
  s.AppendCallback([this] {
    // NowNum still names the finished round here, so round 0 lights mark 0. Returning skips only
    // the mark; the sequence still goes on to the next round.
    if (NowNum >= static_cast<int>(m_ZSTips.size()) || !m_ZSTips[NowNum]) return;
    GameObject& mark = *m_ZSTips[NowNum];
    mark.SetActive(true);
    platform::Sequence pop = platform::Tweens::Sequence(mark);
    pop.Append(platform::DOScale(mark, 1.2f, 0.2)).Append(platform::DOScale(mark, 1.0f, 0.2));
  });
  s.AppendInterval(2);
  s.AppendCallback([this] {
    // This runs 3 s after the claw came home. With 6 rounds, NowNum going from 5 to 6 ends the
    // play, and the part moves on a second later.
    NowNum += 1;
    if (NowNum < m_TarCount) {
      ShowTarget();
      return;
    }
    platform::Log::Info("胜利");
    StartRoutine(CorvixEngine::Tools::DelayAction([] { Navigator::Next(); }, 1));
  });
}

void WJK_GameLogic::DoNPCIdle() {
  if (m_AnimaNPC) m_AnimaNPC->Play(kNpcIdle);
}

void WJK_GameLogic::DoNPCKaixin() {
  if (m_AnimaNPC) m_AnimaNPC->Play(kNpcHappy);
  if (m_NPCAudio && m_Au_GoodNPC) m_NPCAudio->PlayOneShot(m_Au_GoodNPC);
  platform::Sequence s = platform::Tweens::Sequence(*this);
  // The happy pose lasts 1.5 s from the contact, so it is over before the next round is dealt.
  s.AppendInterval(1.5).AppendCallback([this] { DoNPCIdle(); });
}

void WJK_GameLogic::DoNPCShangxin() {
  if (m_AnimaNPC) m_AnimaNPC->Play(kNpcSad);
  if (m_NPCAudio && m_Au_BadNPC) m_NPCAudio->PlayOneShot(m_Au_BadNPC);
  platform::Sequence s = platform::Tweens::Sequence(*this);
  s.AppendInterval(2).AppendCallback([this] { DoNPCIdle(); });
}

}  // namespace QEVpinyin_Wajinkuang_1_0
