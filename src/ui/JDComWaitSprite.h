#pragma once
// The spinning waiting indicator shown while a server request is outstanding: it dims and
// freezes its parent's subtree while attached.
#include "platform/scene/Layer.h"
#include "platform/scene/Sprite.h"
#include "ui/FreezingOverlay.h"

class JDComWaitSprite : public varnok::scene::Sprite, public FreezingOverlay {
 public:
  // An indicator showing "ComWaitWhite01.png" and spinning through the frames 11 down to 1,
  // 0.1 s each, for ever.
  static Poco::AutoPtr<JDComWaitSprite> create();
  JDComWaitSprite();

  // Attaching adds a dim layer (opacity 100) to the parent and pauses the parent's subtree;
  // detaching resumes it, stops the spinning, drops the content and the dim layer.
  void setParent(varnok::scene::Node* parent) override;

  varnok::scene::LayerColor* GetDimLayer() const { return m_DimLayer; }
  std::string describe() const override { return "JDComWaitSprite"; }

 private:
  void Build();
  varnok::scene::LayerColor* m_DimLayer = nullptr;  // owned by the parent once added
};

// Adds a waiting indicator at the centre of layer (z-order 400, tag 6000); nothing when one is
// already there, so one Stop always ends the wait.
void RunActionWaitAnimation(varnok::scene::Node* layer);
// Removes the waiting indicator (tag 6000) from layer; nothing when there is none.
void StopActionWaitAnimation(varnok::scene::Node* layer);
