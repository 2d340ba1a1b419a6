#include "strength/BTestEndLayer.h"


#include <cstdio>

#include "platform/scene/Label.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "platform/core/Log.h"
#include "strength/LevelText.h"
#include "strength/TestGameFiles.h"
#include "strength/TestGrading.h"
#include "ui/ScreenPieces.h"

using namespace varnok::scene;

namespace {

// GetReview finds the open review by this tag alone, so no other child of the holder may carry it.
constexpr int kReviewTag = 7400;

// The pattern comes from the message table at run time, so the compiler cannot check it: it must
// take exactly two ints, in the order a, b. Results longer than 199 characters are cut.
std::string Formatted(const std::string& pattern, int a, int b) {
  char text[200];
  std::snprintf(text, sizeof text, pattern.c_str(), a, b);
  return text;
}

// The strength of a board as its column shows it; the unit is named once, in the whole
// test's line above the boards.
std::string BoardStrengthText(const strength::StrengthEstimate& e) {
  if (!e.errorKnown) return std::to_string(e.strength);
  return Formatted("%d \u00b1 %d", e.strength, static_cast<int>(e.standardError + 0.5));
}

std::string StrengthLine(const strength::StrengthEstimate& e) {
  if (!e.errorKnown) return FormatMessageString("test.strength", {e.strength});
  return FormatMessageString("test.strength.error", {e.strength, static_cast<int>(e.standardError + 0.5)});
}

const Color4B kCloseColour(255, 230, 150, 255);
// The boards' lines, the strength line and the folder line: the smallest readable size.
constexpr float kLineSize = 28;

Poco::AutoPtr<Label> SmallText(const std::string& text, float size, float width) {
  Poco::AutoPtr<Label> l = Label::createWithTTF(text, AppIni::getInstance()->GetDefaultFontName(), size, Size(width, 0),
                                                TextHAlignment::Center, TextVAlignment::Center);
  l->setTextColor(Color4B(230, 190, 120, 255));
  l->setAnchorPoint(Vec2(0.5f, 0.5f));
  return l;
}

}  // namespace

Poco::AutoPtr<BTestEndLayer> BTestEndLayer::create(TestUserInfo* student, const std::vector<TestPanInfo2Ptr>& boards,
                                                   const std::vector<BTestEndBoardExtra>& extras, const std::string& folder,
                                                   const std::optional<BTestEndTestExtra>& whole) {
  Poco::AutoPtr<BTestEndLayer> layer(new BTestEndLayer());
  layer->m_Student = Poco::AutoPtr<TestUserInfo>(student, true);
  layer->m_Boards = boards;
  layer->m_Extras = extras;
  layer->m_Folder = folder;
  layer->m_Whole = whole;
  layer->Build();
  return layer;
}

void BTestEndLayer::Build() {
  Poco::AutoPtr<Sprite> bg = PictureOrStandIn(GetImageNameByLang("result_bg.png"));
  Size size = bg->getContentSize();
  if (size.width <= 0 || size.height <= 0) {
    size = Size(1040, 900);
    bg->setContentSize(size);
  }
  bg->setAnchorPoint(Vec2(0.5f, 0.5f));
  bg->setPosition(Vec2(size.width / 2, size.height / 2));
  addChild(bg.get());
  setContentSize(size);
  SetDialogPicture(bg.get());

  const int16_t tryLevel = m_Student ? m_Student->TryLevel : 0;
  for (size_t k = 0; k < m_Boards.size(); ++k) {
    char name[40];
    std::snprintf(name, sizeof name, "bottom_typo_%02d.png", static_cast<int>(k + 1));
    Poco::AutoPtr<Sprite> number = PictureOrStandIn(name);
    const float x = 120 + 200 * static_cast<float>(k);
    number->setAnchorPoint(Vec2(0.5f, 0.5f));
    number->setPosition(Vec2(x, 580));
    bg->addChild(number.get());
    const bool ok = strength::BoardPassed(tryLevel, m_Boards[k]->level);
    Poco::AutoPtr<Sprite> stamp =
        PictureOrStandIn(ok ? GetImageNameByLang("bottom_stamp_01.png") : "bottom_stamp_02.png");
    stamp->setAnchorPoint(Vec2(0.5f, 0.5f));
    stamp->setPosition(Vec2(x, 450));
    stamp->setName((ok ? "end.stamp.ok." : "end.stamp.fail.") + std::to_string(k));
    bg->addChild(stamp.get());
    m_Stamps.push_back(stamp.get());
    m_Reviews.push_back(nullptr);
    if (k >= m_Extras.size()) continue;
    const BTestEndBoardExtra& extra = m_Extras[k];
    if (!extra.gameFile.empty()) {
      const int index = static_cast<int>(k);
      Poco::AutoPtr<ControlButton> review =
          ButtonOrStandIn(GetImageNameByLang("end_btn_review.png"), {}, [this, index] { OpenReview(index); });
      if (review->getContentSize().width <= 0) review->setPreferredSize(Size(170, 70));
      review->setPosition(Vec2(x, 340));
      review->setName("end.review." + std::to_string(k));
      bg->addChild(review.get());
      m_Reviews.back() = review.get();
    }
    Poco::AutoPtr<Label> level = SmallText(strength::LevelText(m_Boards[k]->level), kLineSize, 190);
    level->setPosition(Vec2(x, 280));
    level->setName("end.level." + std::to_string(k));
    bg->addChild(level.get());
    Poco::AutoPtr<Label> strengthLabel = SmallText(BoardStrengthText(extra.estimate), kLineSize, 190);
    strengthLabel->setPosition(Vec2(x, 244));
    strengthLabel->setName("end.strength." + std::to_string(k));
    bg->addChild(strengthLabel.get());
    if (extra.verdict == strength::TargetVerdict::CloseToTarget) {
      Poco::AutoPtr<Label> close = SmallText(GetMessageString("test.close.target"), kLineSize, 190);
      close->setTextColor(kCloseColour);
      close->setPosition(Vec2(x, 208));
      close->setName("end.close." + std::to_string(k));
      bg->addChild(close.get());
    }
  }
  if (m_Whole) BuildWholeTest(bg.get(), size);

  // One line, shrunk to the panel should a language make it longer: wrapped in 800 as
  // the boards' lines leave room for one, the Japanese text ran into the folder line.
  Poco::AutoPtr<Label> text = Label::createWithTTF(GetMessageString("test.end.msg"), AppIni::getInstance()->GetDefaultFontName(),
                                                   m_Extras.empty() ? 40 : 32);
  text->setTextColor(Color4B(230, 190, 120, 255));
  text->setAnchorPoint(Vec2(0.5f, 0.5f));
  if (text->getContentSize().width > size.width - 100) text->setScale((size.width - 100) / text->getContentSize().width);
  // Below the boards' strength lines when there are any.
  text->setPosition(Vec2(size.width / 2, m_Extras.empty() ? 270 : 168));
  bg->addChild(text.get());
  // With review buttons under the stamps the games speak for themselves: the line is left out.
  if (!m_Folder.empty() && m_Extras.empty()) {
    char line[600];
    std::snprintf(line, sizeof line, GetMessageString("test.review.folder").c_str(), m_Folder.c_str());
    Poco::AutoPtr<Label> folder = SmallText(line, kLineSize, 940);
    folder->setPosition(Vec2(size.width / 2, 160));
    folder->setName("end.folder");
    bg->addChild(folder.get());
  }

  Poco::AutoPtr<ControlButton> check =
      ButtonOrStandIn(GetImageNameByLang("result_btn_check.png"), {}, [this] { Close(); });
  check->setPosition(Vec2(size.width / 2, 90));
  check->setName("end.check");
  bg->addChild(check.get());
  m_Check = check.get();
}

// Between the title band and the boards' numbers: the test's level with its band (the range
// of its pooled strength, or the level alone, and the confidence) and the pooled strength.
void BTestEndLayer::BuildWholeTest(Node* bg, const Size& size) {
  const BTestEndTestExtra& whole = *m_Whole;
  std::string levelText = FormatMessageString("test.level.whole", {strength::LevelText(whole.level)});
  if (whole.estimate.errorKnown || whole.range.strongest != whole.range.weakest) {
    levelText += " (" + strength::LevelBandText(whole.range.strongest, whole.range.weakest) + ")";
  }
  Poco::AutoPtr<Label> level = SmallText(levelText, 28, 940);
  level->setPosition(Vec2(size.width / 2, 700));
  level->setName("end.test.level");
  bg->addChild(level.get());

  // The strength, and the remark when the range straddles the target, side by side on one
  // line centred together (shrunk together should a language make them too wide).
  const float y = 658, room = 940, gap = 28;
  std::vector<Label*> parts;
  Poco::AutoPtr<Label> line = SmallText(StrengthLine(whole.estimate), kLineSize, 0);
  line->setName("end.test.strength");
  bg->addChild(line.get());
  parts.push_back(line.get());
  if (whole.verdict == strength::TargetVerdict::CloseToTarget) {
    Poco::AutoPtr<Label> close = SmallText(GetMessageString("test.close.target"), kLineSize, 0);
    close->setTextColor(kCloseColour);
    close->setName("end.test.close");
    bg->addChild(close.get());
    parts.push_back(close.get());
  }
  float total = gap * static_cast<float>(parts.size() - 1);
  for (Label* p : parts) total += p->getContentSize().width;
  const float scale = total > room ? room / total : 1.f;
  float left = size.width / 2 - total * scale / 2;
  for (Label* p : parts) {
    const float w = p->getContentSize().width * scale;
    p->setScale(scale);
    p->setPosition(Vec2(left + w / 2, y));
    left += w + gap * scale;
  }
}

// The sign is tested before the cast, as -1 would turn into a huge index. Out of range gives null.
Node* BTestEndLayer::GetStamp(int k) const {
  return k >= 0 && k < static_cast<int>(m_Stamps.size()) ? m_Stamps[static_cast<size_t>(k)] : nullptr;
}

Node* BTestEndLayer::GetReviewButton(int k) const {
  return k >= 0 && k < static_cast<int>(m_Reviews.size()) ? m_Reviews[static_cast<size_t>(k)] : nullptr;
}

// Must choose the holder the same way as OpenReview, or an open review would not be found and a
// second could be stacked on it.
BTestReviewLayer* BTestEndLayer::GetReview() const {
  const Node* holder = getParent() ? getParent() : this;
  return dynamic_cast<BTestReviewLayer*>(holder->getChildByTag(kReviewTag));
}

// Also returns false, without logging here, when a review is already open, k is out of range or
// the board has no game file.
bool BTestEndLayer::OpenReview(int k) {
  if (GetReview() || k < 0 || k >= static_cast<int>(m_Extras.size()) || m_Extras[static_cast<size_t>(k)].gameFile.empty()) return false;
  const auto game = strength::LoadTestGame(m_Extras[static_cast<size_t>(k)].gameFile);
  if (!game) return false;
  Poco::AutoPtr<BTestReviewLayer> review = BTestReviewLayer::create(*game, k + 1);
  if (!review) return false;
  // Over the end screen in the screen that holds it (so it is not scaled with the end
  // screen and freezes it while open).
  Node* holder = getParent() ? getParent() : this;
  holder->addChild(review.get(), DialogZ::Dialog + 10, kReviewTag);
  return true;
}

void BTestEndLayer::Close() {
  if (m_Closed) return;
  // Set before the delegate is called, so a callback that leads back here returns at once.
  m_Closed = true;
  // The delegate or removeFromParent may drop the last outside reference; this one keeps the layer
  // alive until the function ends.
  Poco::AutoPtr<BTestEndLayer> keep(this, true);
  if (m_Delegate) m_Delegate->onBTestEndClose();
  // Asked again after the callback, since the delegate may already have removed the layer.
  if (getParent()) removeFromParent();
}
