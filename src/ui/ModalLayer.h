#pragma once
// The base of every popup: while attached it dims whatever lies under it, freezes the
// listeners of its parent's subtree, pops its picture in, takes the Back key and is the
// transport's delegate; transport errors meanwhile are shown in a one-button box
// (ui/DialogTransport.h). The base knows none of the dialogs built on it.
#include <string>

#include "net/ComServerManagerDelegateProtocol.h"
#include "platform/scene/EventListener.h"
#include "platform/scene/Layer.h"
#include "platform/scene/Sprite.h"
#include "ui/BackKeyOwnerDelegateProtocol.h"
#include "ui/DialogTags.h"
#include "ui/FreezingOverlay.h"

constexpr float kDialogPopInSeconds = 0.2f;

class ModalLayer : public varnok::scene::Layer,
                   public ComServerManagerDelegateProtocol,
                   public FreezingOverlay {
 public:
  ModalLayer();

  // Redraws the content; nothing here.
  virtual void Refresh() {}
  // The Back key: removes the dialog from its parent.
  virtual void onBackKey();
  // Stops the waiting indicator on the dialog, keeps the code and 0.1 s later shows its error
  // text in a one-button box (identifier -1) on the dialog. Consumes the event.
  bool onComError(JDMsgClass* message, int command, int code, int64_t messageNo) override;
  // Called when the pop-in has finished; nothing here.
  virtual void LoadEnd() {}

  // Attaching: dim layer, frozen parent subtree, centred, pop-in, transport delegate, Back
  // key taken from the main layer and from a parent that owns it. Detaching reverses it all.
  void setParent(varnok::scene::Node* parent) override;

  // The last transport error code seen.
  int GetErrorCode() const { return m_ErrorCode; }
  varnok::scene::LayerColor* GetDimLayer() const { return m_DimLayer; }
  varnok::scene::Node* GetDialogPicture() const { return m_DialogPicture; }

  std::string describe() const override { return "ModalLayer"; }

 protected:
  ~ModalLayer() override;
  // Sets the sprite that holds the content and pops in (a child of this layer).
  void SetDialogPicture(varnok::scene::Node* picture) { m_DialogPicture = picture; }
  // Makes picture the dialog's content: the layer takes its size and holds it centred; returns
  // that size.
  varnok::scene::Size AdoptDialogPicture(varnok::scene::Node* picture);
  // Runs the pop-in on the dialog picture: scale 0 -> 1 in 0.2 s, then LoadEnd().
  void PopIn();
  // Whether attaching adds a dim layer (popups without one override this).
  virtual bool WantsDimLayer() const { return true; }
  // Where the dialog sits in its parent once attached (default: centred by content size).
  virtual varnok::scene::Vec2 AttachPosition(const varnok::scene::Node* parent) const;

 private:
  void Attach(varnok::scene::Node* parent);
  void Detach(varnok::scene::Node* formerParent);

  varnok::scene::LayerColor* m_DimLayer = nullptr;     // owned by the parent once added
  varnok::scene::Node* m_DialogPicture = nullptr;      // a child of this layer
  Poco::AutoPtr<varnok::scene::EventListenerKeyboard> m_KeyListener;
  BackKeyOwnerDelegateProtocol* m_ParentKeyOwner = nullptr;
  bool m_TookMainKeys = false;
  bool m_Delegating = false;
  int m_ErrorCode = 0;
};

// ---- pieces shared by the dialogs ----

// A dim layer of colour (5, 5, 5) with the opacity, the size of the node, added to it at
// z-order 290 with tag 8000.
varnok::scene::LayerColor* AddDimLayer(varnok::scene::Node* parent, uint8_t opacity);
// True when the screen is taller than wide.
bool IsPortraitScreen();
