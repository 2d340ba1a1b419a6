#pragma once
// The centred message box with one confirm button or OK and Cancel, and the functions screens
// open it with. At most one message box exists at a time: while one exists the opening
// functions drop further requests without a trace.
#include <cstdint>
#include <string>

#include "platform/scene/ControlButton.h"
#include "platform/scene/Label.h"
#include "ui/MessageBoxDelegateProtocol.h"
#include "ui/ModalLayer.h"

enum MessageBoxType {
  MessageBoxConfirm = 2,   // one confirm button
  MessageBoxOkCancel = 3,  // OK and Cancel
};

class MessageBoxLayer : public ModalLayer {
 public:
  // True from the construction of any message box to the destruction of the last one.
  static bool MsgBoxExistFlag;

  // A box of the type with the text, reporting `id`; alignment of the text 0 left, 1 centre,
  // 2 right. Tag 2021.
  static Poco::AutoPtr<MessageBoxLayer> create(const std::string& text, int id, int type, int alignment);
  // The exit-the-app box (own picture, centred text, OK and Cancel). Tag 2021.
  static Poco::AutoPtr<MessageBoxLayer> createEndApp(const std::string& text, int id, int type);

  MessageBoxLayer();
  // Sets the delegate (not owned, may be null); returns the previous one.
  MessageBoxDelegateProtocol* setDelegate(MessageBoxDelegateProtocol* delegate);
  MessageBoxDelegateProtocol* getDelegate() const { return m_Delegate; }

  // Back reports Close on a one-button box and Cancel on an OK/Cancel box, then removes it.
  void onBackKey() override;

  // The buttons' actions: report to the delegate, then remove the box.
  void onConfirm();
  void onOk();
  void onCancel();

  const std::string& GetText() const { return m_Text; }
  int GetId() const { return m_Id; }
  int GetType() const { return m_Type; }
  int GetAlignment() const { return m_Align; }
  bool IsEndApp() const { return m_EndApp; }
  varnok::scene::Label* GetLabel() const { return m_Label; }
  varnok::scene::ControlButton* GetOkButton() const { return m_ButtonOk; }  // also the confirm button
  varnok::scene::ControlButton* GetCancelButton() const { return m_ButtonCancel; }

  std::string describe() const override { return "MessageBoxLayer"; }

 protected:
  ~MessageBoxLayer() override;
  // The exit box sits with its lower edge 20 above the parent's centre line.
  varnok::scene::Vec2 AttachPosition(const varnok::scene::Node* parent) const override;

 private:
  void makeBackground();
  void makeBackgroundEndApp();
  void AddButtons(varnok::scene::Node* picture, float width);
  template <typename Report>
  void Answer(Report report);

  std::string m_Text;
  int m_Type = MessageBoxConfirm;
  int m_Id = -1;
  int m_Align = 1;
  MessageBoxDelegateProtocol* m_Delegate = nullptr;
  varnok::scene::Label* m_Label = nullptr;
  varnok::scene::ControlButton* m_ButtonOk = nullptr;
  varnok::scene::ControlButton* m_ButtonCancel = nullptr;
  float m_ButtonMargin = 20;
  float m_FontSize = 44;
  bool m_EndApp = false;
  bool m_Answered = false;

  static int s_Alive;
};

// A one-button box with centred text on parent (z-order 300); parent becomes the delegate when
// it implements MessageBoxDelegateProtocol. Nothing when a box exists or parent is null;
// returns whether a box was opened.
bool ShowMessageBox(const std::string& text, varnok::scene::Node* parent, int id);
// An OK/Cancel box, otherwise as ShowMessageBox.
bool ShowMessageBoxOKCancel(const std::string& text, varnok::scene::Node* parent, int id, int alignment);
// The exit-the-app box; the alignment is not used (the text is centred).
bool ShowMessageBoxEndApp(const std::string& text, varnok::scene::Node* parent, int id, int alignment);

// Opens the service-stop notice (identifier 7410) on layer when one is due at
// AppIni::ServerTime for the stop from start to end; true when a box was opened.
bool ShowServiceStopMsg2(varnok::scene::Node* layer, int64_t start, int64_t end);
// True when the logged-in user may not play (AppUserInfo blocks at AppIni::ServerTime); with
// show, the reason is shown in a one-button box (identifier -1) on layer.
bool CheckUseStopFlag(varnok::scene::Node* layer, bool show);
