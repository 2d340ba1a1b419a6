/*
 * Runs a bar that slides down over a parent node and answers through a delegate. OpenBar sends
 * older bars away, attaches the new one just above the parent's top edge and slides it in. A
 * button stores its result and calls SlideOut, and Report runs when that movement ends, so the
 * delegate hears the answer only after the bar has left. m_Closing guards this path, so one bar
 * reports one result.
 */
#include "ui/SliderMsgBoxLayer.h"

#include <vector>

#include "platform/scene/Actions.h"
#include "platform/scene/Director.h"
#include "settings/Language.h"
#include "ui/ModalLayer.h"
#include "ui/ScreenPieces.h"

using namespace varnok::scene;

namespace {

constexpr float kFontSize = 32;
constexpr float kTextMaxHeight = 130;
// Text and buttons share one row, centred at this fraction of the bar's height.
constexpr float kTextRowFactor = 0.6f;
constexpr float kEdgeMargin = 20;
constexpr float kButtonGap = 40;

// The bars on a parent, in child order.
std::vector<SliderMsgBoxLayer*> BarsOf(Node* parent) {
  std::vector<SliderMsgBoxLayer*> bars;
  if (!parent) return bars;
  for (NodePtr child : parent->getChildren()) {
    // Both the tag and the type must match, so another kind of node carrying the same tag is
    // passed over.
    if (child->getTag() != DialogTag::SliderBox) continue;
    if (auto* bar = dynamic_cast<SliderMsgBoxLayer*>(child.get())) bars.push_back(bar);
  }
  return bars;
}

SliderMsgBoxLayer* OpenBar(const std::string& text, Node* parent, Node* delegateNode, int id, int type) {
  if (!parent) return nullptr;
  // This only starts the old bars on their way out; they remain children of the parent until their
  // slide ends, so old and new overlap briefly.
  RemoveSliderMsgBox(parent);
  Poco::AutoPtr<SliderMsgBoxLayer> bar = SliderMsgBoxLayer::create(text, id, type);
  // A null node, or one without the protocol, gives a null delegate, and the bar then closes
  // without reporting.
  bar->setDelegate(dynamic_cast<SliderMsgBoxDelegateProtocol*>(delegateNode));
  parent->addChild(bar.get(), DialogZ::Dialog);
  // The bar's anchor is its lower left corner, so at this height it sits wholly above the parent's
  // top edge.
  bar->setPosition(Vec2(0, parent->getContentSize().height));
  bar->SlideIn();
  // The pointer is borrowed: the parent holds the bar, and it goes stale once the bar has slid out
  // and been released.
  return bar.get();
}

}  // namespace

SliderMsgBoxLayer::SliderMsgBoxLayer() { setAnchorPoint(Vec2(0, 0)); }

Poco::AutoPtr<SliderMsgBoxLayer> SliderMsgBoxLayer::create(const std::string& text, int id, int type) {
  Poco::AutoPtr<SliderMsgBoxLayer> bar(new SliderMsgBoxLayer());
  bar->m_Text = text;
  bar->m_Id = id;
  bar->m_Type = type;
  bar->setTag(DialogTag::SliderBox);
  bar->makeBackground();
  return bar;
}

void SliderMsgBoxLayer::makeBackground() {
  const bool portrait = IsPortraitScreen();
  Poco::AutoPtr<Sprite> bar = PictureOrStandIn(portrait ? "popup_request_bar.png" : "popup_request_bar_h.png");
  const Size size = bar->getContentSize();
  const float windowWidth = Director::getInstance()->getWinSize().width;
  bar->setAnchorPoint(Vec2(0.5f, 0.5f));
  bar->setPosition(Vec2(windowWidth / 2, size.height / 2));
  addChild(bar.get());
  // This size drives both the scaling in setParent and the distance of the slides, so it must be
  // set before the bar is attached.
  setContentSize(size);
  m_Bar = bar.get();

  const float textRoom = portrait ? 700.f : 1200.f;
  const float row = kTextRowFactor * size.height;
  // Wraps at 680 in portrait and 1180 in landscape; the height of 0 leaves the number of lines
  // open.
  Poco::AutoPtr<Label> label = Label::createWithTTF(m_Text, GetDefaultFontName(), kFontSize,
                                                    Size(textRoom - 20, 0), TextHAlignment::Center,
                                                    TextVAlignment::Center);
  label->setTextColor(Color4B(255, 255, 255, 255));
  label->setAnchorPoint(Vec2(0.5f, 0.5f));
  label->setPosition(Vec2(textRoom / 2 + (portrait ? 25.f : 60.f), row));
  SetRatioHeightByLanguage(label.get(), kTextMaxHeight);
  addChild(label.get());
  m_Label = label.get();

  if (m_Type == SliderMsgBoxAcceptReject) {
    Poco::AutoPtr<ControlButton> accept =
        ButtonOrStandIn(GetImageNameByLang("btn_accept.png"), {}, [this] { onAccept(); });
    Poco::AutoPtr<ControlButton> reject =
        ButtonOrStandIn(GetImageNameByLang("btn_reject.png"), {}, [this] { onReject(); });
    accept->setAnchorPoint(Vec2(1.f, 0.5f));
    reject->setAnchorPoint(Vec2(1.f, 0.5f));
    // Both buttons are anchored at their right edge. In a bar 1000 wide with buttons 200 wide,
    // reject spans 780 to 980 and accept ends at 760, which leaves 20 between them.
    accept->setPosition(Vec2(size.width - accept->getContentSize().width - kButtonGap, row));
    reject->setPosition(Vec2(size.width - kEdgeMargin, row));
    addChild(accept.get());
    addChild(reject.get());
    m_ButtonOk = accept.get();
    m_ButtonCancel = reject.get();
    return;
  }
  Poco::AutoPtr<ControlButton> confirm =
      ButtonOrStandIn(GetImageNameByLang("btn_check.png"), {}, [this] { onConfirm(); });
  confirm->setAnchorPoint(Vec2(1.f, 0.5f));
  confirm->setPosition(Vec2(size.width - kEdgeMargin, row));
  addChild(confirm.get());
  m_ButtonOk = confirm.get();
}

void SliderMsgBoxLayer::setParent(Node* parent) {
  Layer::setParent(parent);
  // A null parent means the bar is being detached, and there is no width to scale to.
  if (!parent) return;
  const float barWidth = getContentSize().width;
  // One factor for both axes: a parent 1080 wide and a bar 1440 wide give 0.75. The test avoids
  // dividing by zero.
  if (barWidth > 0) setScale(parent->getContentSize().width / barWidth);
}

void SliderMsgBoxLayer::SlideIn() {
  runAction(MoveBy::create(kSlideSeconds, Vec2(0, -getContentSize().height)).get());
}

void SliderMsgBoxLayer::SlideOut() {
  if (m_Closing) return;
  m_Closing = true;
  stopAllActions();  // a bar still sliding in turns round where it is
  // The move is relative, so a bar stopped halfway in still travels its full height and ends above
  // where it started. Report comes last in the sequence, after the movement.
  runAction(Sequence::create({MoveBy::create(kSlideSeconds, Vec2(0, getContentSize().height)).get(),
                              CallFunc::create([this] { Report(); }).get()})
                .get());
}

void SliderMsgBoxLayer::Report() {
  // Keeps the bar alive through the delegate's callback and its own removal, either of which may
  // drop the last other reference.
  Poco::AutoPtr<SliderMsgBoxLayer> keep(this, true);
  if (m_Delegate) {
    switch (m_Result) {
      case ResultOk: m_Delegate->onSliderMsgBoxOk(m_Id); break;
      case ResultCancel: m_Delegate->onSliderMsgBoxCancel(m_Id); break;
      // ResultClose is also the initial value, so a bar sent away without a button press reports a
      // close.
      default: m_Delegate->onSliderMsgBoxClose(m_Id); break;
    }
  }
  if (getParent()) removeFromParent();
}

void SliderMsgBoxLayer::onConfirm() {
  if (m_Closing) return;
  m_Result = ResultClose;
  SlideOut();
}

void SliderMsgBoxLayer::onAccept() {
  // Tested before m_Result is written, so that pressing reject while an accepted bar is leaving
  // cannot change its answer.
  if (m_Closing) return;
  m_Result = ResultOk;
  SlideOut();
}

void SliderMsgBoxLayer::onReject() {
  if (m_Closing) return;
  m_Result = ResultCancel;
  SlideOut();
}

SliderMsgBoxLayer* ShowSliderMsgBox(const std::string& text, Node* parent, int id) {
  return OpenBar(text, parent, parent, id, SliderMsgBoxConfirm);
}

SliderMsgBoxLayer* ShowSliderMsgBoxOKCancel(const std::string& text, Node* parent, Node* delegateLayer, int id) {
  return OpenBar(text, parent, delegateLayer, id, SliderMsgBoxAcceptReject);
}

// A bar that is sliding out still counts until it has been removed.
bool isSliderMsgBox(Node* parent) { return !BarsOf(parent).empty(); }

void RemoveSliderMsgBox(Node* parent) {
  // Returns at once; the delegates are called later, when each slide has finished.
  for (SliderMsgBoxLayer* bar : BarsOf(parent)) bar->SlideOut();
}
