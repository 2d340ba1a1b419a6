#include "ui/ModalLayer.h"

#include "platform/core/Log.h"
#include "platform/scene/Actions.h"
#include "platform/scene/Director.h"
#include "ui/DialogTransport.h"

using namespace varnok::scene;

namespace {

// Not owned. Attach and Detach call through this pointer, so the registered owner has to be
// cleared with null before it is destroyed.
BackKeyOwnerDelegateProtocol* g_mainKeyOwner = nullptr;
// Dialogs that currently hold the main layer's Back key. Stacked dialogs share one removal,
// so closing the upper one does not hand the key back while the lower one is still up.
int g_mainKeyHolders = 0;

constexpr int kPopInTag = 0x5050;

}  // namespace

void SetMainLayerBackKeyOwner(BackKeyOwnerDelegateProtocol* owner) {
  g_mainKeyOwner = owner;
  // Dialogs still up at this point have m_TookMainKeys set; the tests for a positive count in
  // Detach and the destructor keep them from driving it below zero.
  if (!owner) g_mainKeyHolders = 0;
}

BackKeyOwnerDelegateProtocol* GetMainLayerBackKeyOwner() { return g_mainKeyOwner; }

ModalLayer::ModalLayer() = default;

ModalLayer::~ModalLayer() {
  // A dialog destroyed while still registered (its parent vanished without detaching it)
  // must not stay in the transport's delegate list.
  if (m_Delegating) StopListeningToTransport(this);
  // Its screens are going too; only the count is put right, nothing is reinstalled.
  if (m_TookMainKeys && g_mainKeyHolders > 0) --g_mainKeyHolders;
}

void ModalLayer::onBackKey() { removeFromParent(); }

bool ModalLayer::onComError(JDMsgClass* /*message*/, int command, int code, int64_t /*messageNo*/) {
  VLOG("cmd %d code %d", command, code);
  m_ErrorCode = code;
  ShowTransportError(this);
  return true;
}

Vec2 ModalLayer::AttachPosition(const Node* parent) const {
  // Centred at the scale it is shown at (smaller in landscape and on tablets).
  const Size& p = parent->getContentSize();
  const Size& own = getContentSize();
  return Vec2(p.width / 2 - getScaleX() * own.width / 2, p.height / 2 - getScaleY() * own.height / 2);
}

// Without a picture there is nothing to scale, so LoadEnd runs at once, still inside setParent.
// With one it runs after the animation, as the last step of the sequence.
void ModalLayer::PopIn() {
  if (!m_DialogPicture) {
    LoadEnd();
    return;
  }
  // A repeated PopIn ends the earlier run first, so two scalings never compete and the stopped one
  // does not reach its LoadEnd.
  m_DialogPicture->stopActionByTag(kPopInTag);
  m_DialogPicture->setScale(0.f);
  Poco::AutoPtr<Sequence> pop = Sequence::create(
      {ScaleTo::create(kDialogPopInSeconds, 1.f).get(), CallFunc::create([this] { LoadEnd(); }).get()});
  pop->setTag(kPopInTag);
  m_DialogPicture->runAction(pop.get());
}

// Setting the same parent again does neither step. Detach comes before the base call and Attach
// after it, so getParent() names the parent concerned during both.
void ModalLayer::setParent(Node* parent) {
  Node* former = getParent();
  if (former && former != parent) Detach(former);
  Layer::setParent(parent);
  if (parent && parent != former) Attach(parent);
}

void ModalLayer::Attach(Node* parent) {
  if (WantsDimLayer()) m_DimLayer = AddDimLayer(parent, 200);
  FreezeBeneath(parent);
  setPosition(AttachPosition(parent));
  PopIn();
  ListenToTransport(this);
  m_Delegating = true;

  m_ParentKeyOwner = dynamic_cast<BackKeyOwnerDelegateProtocol*>(parent);
  if (m_ParentKeyOwner == g_mainKeyOwner) m_ParentKeyOwner = nullptr;  // handled below
  if (m_ParentKeyOwner) m_ParentKeyOwner->RemoveKeyboard();

  m_KeyListener = EventListenerKeyboard::create();
  m_KeyListener->onKeyReleased = [this](KeyCode key, Event* event) {
    if (key != KeyCode::Back) return;
    // One press answers the newest dialog only; the ones beneath keep theirs.
    if (event) event->stopPropagation();
    Poco::AutoPtr<ModalLayer> keep(this, true);  // onBackKey usually removes the dialog
    onBackKey();
  };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_KeyListener.get(), this);

  if (g_mainKeyOwner) {
    if (g_mainKeyHolders++ == 0) g_mainKeyOwner->RemoveKeyboard();
    m_TookMainKeys = true;
  }
}

void ModalLayer::Detach(Node* former) {
  if (m_DimLayer) {
    former->removeChild(m_DimLayer, true);
    m_DimLayer = nullptr;
  }
  ReleaseBeneath(former, this);
  if (m_Delegating) {
    StopListeningToTransport(this);
    m_Delegating = false;
  }
  if (m_KeyListener) {
    if (Director* d = Director::existing()) d->getEventDispatcher()->removeEventListener(m_KeyListener.get());
    m_KeyListener = nullptr;
  }
  if (m_TookMainKeys) {
    m_TookMainKeys = false;
    if (g_mainKeyHolders > 0 && --g_mainKeyHolders == 0 && g_mainKeyOwner) g_mainKeyOwner->InitKeyboard();
  }
  if (m_ParentKeyOwner) {
    m_ParentKeyOwner->InitKeyboard();
    m_ParentKeyOwner = nullptr;
  }
}

// ---- shared pieces ----

LayerColor* AddDimLayer(Node* parent, uint8_t opacity) {
  const Size& size = parent->getContentSize();
  Poco::AutoPtr<LayerColor> dim = LayerColor::create(Color4B(5, 5, 5, opacity), size.width, size.height);
  parent->addChild(dim.get(), DialogZ::Dim, DialogTag::DimLayer);
  return dim.get();
}

// Prefers the view's frame size and falls back to the director's window size when there is no
// view. A square screen counts as not portrait.
bool IsPortraitScreen() {
  Director* director = Director::getInstance();
  if (FrameView* view = director->getView()) {
    const Size& frame = view->getFrameSize();
    return frame.height > frame.width;
  }
  const Size win = director->getWinSize();
  return win.height > win.width;
}

// Call it before the dialog is added to a parent: the size set here feeds AttachPosition, and the
// picture registered here is what PopIn scales.
Size ModalLayer::AdoptDialogPicture(Node* picture) {
  const Size size = picture->getContentSize();
  setContentSize(size);
  picture->setAnchorPoint(Vec2(0.5f, 0.5f));
  picture->setPosition(Vec2(size.width / 2, size.height / 2));
  addChild(picture);
  SetDialogPicture(picture);
  return size;
}
