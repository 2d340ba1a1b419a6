#pragma once
// The base layer of the content screens the main layer shows. While attached it is the
// transport's delegate; message-box answers are handled 0.1 s later by the ...End
// operations, after the box has gone.
#include "net/ComServerManagerDelegateProtocol.h"
#include "platform/scene/Layer.h"
#include "platform/scene/Sprite.h"
#include "ui/MessageBoxDelegateProtocol.h"

class JDAnimationLayer : public varnok::scene::Layer,
                         public ComServerManagerDelegateProtocol,
                         public MessageBoxDelegateProtocol {
 public:
  JDAnimationLayer();

  // The app went to the background / came back; nothing by default.
  virtual void onAppEnterBackground() {}
  virtual void onAppEnderForeGround() {}
  // Back and Menu keys; true when handled (false by default).
  virtual bool onKeyBack() { return false; }
  virtual bool onKeyMenu() { return false; }
  // Builds the screen's content; nothing by default.
  virtual void makeBackground() {}
  // Refreshes the screen's content; nothing by default.
  virtual void Refresh() {}
  // The delayed message-box answers; nothing by default.
  virtual void onMsgBoxCloseEnd(int /*id*/) {}
  virtual void onMsgBoxOkEnd(int /*id*/) {}
  virtual void onMsgBoxCancelEnd(int /*id*/) {}

  // Store the identifier and call the matching ...End operation 0.1 s later.
  void onMsgBoxClose(int id) override;
  void onMsgBoxOk(int id) override;
  void onMsgBoxCancel(int id) override;

  // Attaching makes this layer the transport's delegate; detaching hands it back.
  void setParent(varnok::scene::Node* parent) override;

  varnok::scene::Sprite* GetBackgroundSprite() const { return m_BackgroundSprite; }
  // The identifier of the last message box answered (-1 before any).
  int GetLastMsgBoxId() const { return m_MsgBoxId; }
  std::string describe() const override { return "JDAnimationLayer"; }

 protected:
  ~JDAnimationLayer() override;
  // Sets the screen's background sprite (a child the screen added).
  void SetBackgroundSprite(varnok::scene::Sprite* sprite) { m_BackgroundSprite = sprite; }

 private:
  void Defer(void (JDAnimationLayer::*handler)(int), int id);
  varnok::scene::Sprite* m_BackgroundSprite = nullptr;  // a child, owned by this layer
  int m_MsgBoxId = -1;
  bool m_Delegating = false;
};
