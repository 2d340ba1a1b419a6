#include "ui/JDAnimationLayer.h"

#include "net/ComServerManager.h"

using namespace varnok::scene;

JDAnimationLayer::JDAnimationLayer() = default;

JDAnimationLayer::~JDAnimationLayer() {
  // A layer freed together with its parent is never detached through setParent; the
  // transport must not keep a pointer to it.
  if (m_Delegating) ComServerManager::getInstance()->resetComServerDelegate(this);
}

void JDAnimationLayer::setParent(Node* parent) {
  Layer::setParent(parent);
  if (parent && !m_Delegating) {
    ComServerManager::getInstance()->setComServerDelegate(this);
    m_Delegating = true;
  } else if (!parent && m_Delegating) {
    ComServerManager::getInstance()->resetComServerDelegate(this);
    m_Delegating = false;
  }
}

void JDAnimationLayer::Defer(void (JDAnimationLayer::*handler)(int), int id) {
  m_MsgBoxId = id;
  unschedule("JDAnimationLayer::msgbox");  // a newer answer replaces a pending one
  scheduleOnce([this, handler](float) { (this->*handler)(m_MsgBoxId); }, 0.1f,
               "JDAnimationLayer::msgbox");
}

void JDAnimationLayer::onMsgBoxClose(int id) { Defer(&JDAnimationLayer::onMsgBoxCloseEnd, id); }
void JDAnimationLayer::onMsgBoxOk(int id) { Defer(&JDAnimationLayer::onMsgBoxOkEnd, id); }
void JDAnimationLayer::onMsgBoxCancel(int id) { Defer(&JDAnimationLayer::onMsgBoxCancelEnd, id); }
