#pragma once
// The slide-down bar for requests and short notices. It neither dims nor freezes the screen
// and takes no Back key; it slides in from above the top edge and reports its result once it
// has slid out again.
#include <string>

#include "platform/scene/ControlButton.h"
#include "platform/scene/Label.h"
#include "platform/scene/Layer.h"
#include "ui/SliderMsgBoxDelegateProtocol.h"

enum SliderMsgBoxType {
  SliderMsgBoxConfirm = 0,   // one confirm button
  SliderMsgBoxAcceptReject = 1,
};

class SliderMsgBoxLayer : public varnok::scene::Layer {
 public:
  // Results of the last button.
  enum Result { ResultClose = 0, ResultOk = 1, ResultCancel = 2 };
  static constexpr float kSlideSeconds = 0.1f;

  // A bar of the type with the text, reporting `id`. Tag 2023.
  static Poco::AutoPtr<SliderMsgBoxLayer> create(const std::string& text, int id, int type);
  SliderMsgBoxLayer();

  void setDelegate(SliderMsgBoxDelegateProtocol* delegate) { m_Delegate = delegate; }
  SliderMsgBoxDelegateProtocol* getDelegate() const { return m_Delegate; }

  // Scales itself to the parent's width when attached.
  void setParent(varnok::scene::Node* parent) override;
  // Moves down by its content height over 0.1 s.
  void SlideIn();
  // Moves up by its content height over 0.1 s, then reports the result and removes itself.
  // A bar already sliding out ignores further calls.
  void SlideOut();

  // The buttons: set the result, then slide out.
  void onConfirm();
  void onAccept();
  void onReject();

  int GetResult() const { return m_Result; }
  int GetId() const { return m_Id; }
  int GetType() const { return m_Type; }
  bool IsClosing() const { return m_Closing; }
  const std::string& GetText() const { return m_Text; }
  varnok::scene::Label* GetLabel() const { return m_Label; }
  varnok::scene::ControlButton* GetOkButton() const { return m_ButtonOk; }  // also the confirm button
  varnok::scene::ControlButton* GetCancelButton() const { return m_ButtonCancel; }

  std::string describe() const override { return "SliderMsgBoxLayer"; }

 protected:
  ~SliderMsgBoxLayer() override = default;

 private:
  void makeBackground();
  void Report();

  std::string m_Text;
  int m_Type = SliderMsgBoxConfirm;
  int m_Id = -1;
  SliderMsgBoxDelegateProtocol* m_Delegate = nullptr;
  int m_Result = ResultClose;
  bool m_Closing = false;
  varnok::scene::Sprite* m_Bar = nullptr;
  varnok::scene::Label* m_Label = nullptr;
  varnok::scene::ControlButton* m_ButtonOk = nullptr;
  varnok::scene::ControlButton* m_ButtonCancel = nullptr;
};

// Slides out any bar on parent, then slides in a one-button bar from above its top edge
// (z-order 300); parent is the delegate when it implements SliderMsgBoxDelegateProtocol.
// Returns the bar (none without a parent).
SliderMsgBoxLayer* ShowSliderMsgBox(const std::string& text, varnok::scene::Node* parent, int id);
// The same with accept and reject; delegateLayer is the delegate when it implements the
// protocol.
SliderMsgBoxLayer* ShowSliderMsgBoxOKCancel(const std::string& text, varnok::scene::Node* parent,
                                            varnok::scene::Node* delegateLayer, int id);
// True when parent has a child with tag 2023 that is a slider bar.
bool isSliderMsgBox(varnok::scene::Node* parent);
// Slides out the bars on parent (each reports its result as usual).
void RemoveSliderMsgBox(varnok::scene::Node* parent);
