/*
 * Free functions that act on nodes handed in by the caller and keep no state of their own. Those
 * that need the scene, the listeners or the content scale ask the shared Director at each call.
 * makeEditBox also wires up TellWhenTextIsCut, whose callback later opens a slider bar on whatever
 * scene is then running.
 */
#include "ui/NodeHelpers.h"

#include "platform/scene/Actions.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Director.h"
#include "platform/scene/ImageCache.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "ui/ImageNumSprite.h"
#include "ui/SliderMsgBoxLayer.h"
#include "ui/SpriteFactory.h"

using namespace varnok::scene;

Poco::AutoPtr<Action> GetComWaitAnimation() {
  std::vector<SpriteFramePtr> frames;
  for (int i = 11; i >= 1; --i) {
    const std::string name = FormatDigitPicture("ComWaitWhite%02d.png", i);
    // The sheet frame wins; the file is tried only when no loaded sheet has the name. With all
    // eleven found, one loop takes 1.1 s.
    if (SpriteFrame* f = SpriteFrameCache::Shared().getSpriteFrameByName(name)) {
      frames.emplace_back(f, true);
    } else if (ImageCache::Shared().find(name)) {
      frames.push_back(SpriteFrameFromFile(name));
    }
  }
  auto animate = Animate::create(Animation::create(frames, 0.1f));
  // duplicate() adds a reference for the new pointer to take over, since the temporary gives up
  // its own at the end of the statement.
  return Poco::AutoPtr<Action>(RepeatForever::create(animate).duplicate());
}

Poco::AutoPtr<EditBox> makeEditBox(const std::string& image, int maxLength, float fontSize) {
  Scale9SpritePtr bg = createScale9Sprite(image);
  // A missing image leaves bg null; the box then gets a default Size.
  const Size size = bg ? bg->getOriginalSize() : Size();
  auto box = EditBox::create(size, bg);
  box->setAnchorPoint(Vec2(0.5f, 0.5f));
  box->setTextHorizontalAlignment(TextHAlignment::Center);
  const std::string font = GetDefaultFontName();
  box->setFont(font, fontSize);
  box->setPlaceholderFont(font, fontSize);
  box->setMaxLength(maxLength);
  box->setFontColor(Color3B(255, 252, 0));
  box->setReturnType(EditBoxReturnType::Done);
  box->setInputMode(EditBoxInputMode::SingleLine);
  TellWhenTextIsCut(box.get());
  return box;
}

void TellWhenTextIsCut(EditBox* box) {
  if (!box) return;
  // Captures nothing and uses the box passed in; the limit is read when the cut happens, so a
  // later setMaxLength is respected.
  box->setOnTextCut([](EditBox* b) {
    // On the scene itself, so the bar stands above every screen and dialog and stays
    // touchable while a dialog freezes what lies under it.
    Node* scene = Director::getInstance()->getRunningScene();
    if (!scene) return;
    ShowSliderMsgBox(FormatMessageString("msg.input.max.length", {b->getMaxLength()}), scene, -1);
  });
}

void SetIPadScale(Node* node) {
  if (!node || !AppIni::getInstance()->TabletFlag) return;
  // Multiplies the present scale, so a second call shrinks again: 1 becomes 0.8, then 0.64.
  node->setScaleX(node->getScaleX() * 0.8f);
  node->setScaleY(node->getScaleY() * 0.8f);
}

bool ContainsPointInNodeInWorld(const Node* node, const Vec2& point) {
  if (!node) return false;
  const Node* parent = node->getParent();
  // The bounding box is in the parent's coordinates; for a node without a parent the point is used
  // as given.
  const Vec2 p = parent ? parent->convertToNodeSpace(point) : point;
  return node->getBoundingBox().containsPoint(p);
}

Node* getNodeFromVector(const std::vector<NodePtr>& nodes, int i) {
  if (i < 0 || static_cast<size_t>(i) >= nodes.size()) return nullptr;
  return RawPtr(nodes[static_cast<size_t>(i)]);
}

Node* getNodeFromVector(const std::vector<Node*>& nodes, int i) {
  if (i < 0 || static_cast<size_t>(i) >= nodes.size()) return nullptr;
  return nodes[static_cast<size_t>(i)];
}

void childeTouchSetting(bool on, Node* node) {
  if (!node) return;
  EventDispatcher* d = Director::getInstance()->getEventDispatcher();
  if (on) d->resumeEventListenersForTarget(node, true);
  else d->pauseEventListenersForTarget(node, true);
}

void setParantTouchEnable(bool on, Node* node) { childeTouchSetting(on, node); }

void AppEndFunction() { Director::getInstance()->end(); }

float GetRatioByResolution(float x) { return x * Director::getInstance()->getContentScaleFactor(); }
