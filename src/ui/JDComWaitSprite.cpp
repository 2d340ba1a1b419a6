/*
 * Puts a spinning picture over a node and takes it away again. Starting creates an indicator and
 * adds it under a fixed tag, and stopping removes whatever holds that tag. Both reach setParent,
 * where the node's contents are frozen or released.
 */
#include "ui/JDComWaitSprite.h"

#include "ui/ModalLayer.h"
#include "ui/NodeHelpers.h"
#include "ui/ScreenPieces.h"

using namespace varnok::scene;

namespace {

// The first frame's name; the spin itself is the shared waiting animation.
constexpr const char* kFirstFrame = "ComWaitWhite01.png";

}  // namespace

Poco::AutoPtr<JDComWaitSprite> JDComWaitSprite::create() {
  Poco::AutoPtr<JDComWaitSprite> sprite(new JDComWaitSprite());
  sprite->Build();
  return sprite;
}

JDComWaitSprite::JDComWaitSprite() = default;

void JDComWaitSprite::Build() {
  Poco::AutoPtr<Sprite> content = PictureOrStandIn(kFirstFrame);
  const Size size = content->getContentSize();
  setContentSize(size);
  content->setPosition(Vec2(size.width / 2, size.height / 2));
  addChild(content.get());

  content->runAction(GetComWaitAnimation().get());
}

void JDComWaitSprite::setParent(Node* parent) {
  // Read before the base call replaces it: on detaching, the release and the dim layer's removal
  // still need the old parent.
  Node* former = getParent();
  Sprite::setParent(parent);
  if (parent && !former) {
    m_DimLayer = AddDimLayer(parent, 100);
    FreezeBeneath(parent);
  } else if (!parent && former) {
    ReleaseBeneath(former, this);
    stopAllActions();
    // Only create() builds the content, so a detached indicator stays empty and each wait gets a
    // new one.
    removeAllChildren();
    // The dim layer is the parent's child, so removeAllChildren() does not reach it.
    if (m_DimLayer) {
      former->removeChild(m_DimLayer, true);
      m_DimLayer = nullptr;
    }
  }
}

void RunActionWaitAnimation(Node* layer) {
  if (!layer || layer->getChildByTag(DialogTag::WaitSprite)) return;
  Poco::AutoPtr<JDComWaitSprite> wait = JDComWaitSprite::create();
  const Size& size = layer->getContentSize();
  wait->setPosition(Vec2(size.width / 2, size.height / 2));
  layer->addChild(wait.get(), DialogZ::Wait, DialogTag::WaitSprite);
}

void StopActionWaitAnimation(Node* layer) {
  if (!layer) return;
  layer->removeChildByTag(DialogTag::WaitSprite, true);
}
