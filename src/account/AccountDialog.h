#pragma once
// The frame the account dialogs share: the popup picture, a title, edit boxes built one way,
// the confirmation and close buttons, messages shown a moment after the event that caused
// them, and server errors shown as their texts (a wrong password as "msg.invlaid.user.pass").
#include <string>

#include "platform/scene/ControlButton.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "ui/MessageBoxDelegateProtocol.h"
#include "ui/ModalLayer.h"

// Identifiers of the account dialogs' boxes: closing either closes the dialog 0.1 s later.
namespace AccountBox {
constexpr int Done = 2010;
constexpr int Over = 2011;
}  // namespace AccountBox

class AccountDialog : public ModalLayer, public MessageBoxDelegateProtocol {
 public:
  // Server errors: the waiting indicator goes and, 0.1 s later, the code's text is shown
  // ("msg.invlaid.user.pass" for a wrong password, the server's own words for -12002).
  bool onComError(JDMsgClass* message, int command, int code, int64_t messageNo) override;
  // Closing a box with identifier 2010 or 2011 closes the dialog 0.1 s later.
  void onMsgBoxClose(int id) override;

  // The dialog's boxes in the order they were added, and its buttons.
  const std::vector<varnok::scene::EditBox*>& GetBoxes() const { return m_Boxes; }
  varnok::scene::Node* GetConfirmButton() const { return m_Confirm; }
  varnok::scene::Node* GetCloseButton() const { return m_Close; }
  varnok::scene::Label* GetTitleLabel() const { return m_Title; }
  std::string describe() const override { return "AccountDialog"; }

 protected:
  AccountDialog();
  // Empties the content and builds the frame: picture, title (a picture when given and
  // found, else a 60-point label of the key's text) and the close button.
  void BuildFrame(const std::string& titleKey, const std::string& titlePicture = "");
  // A box of the shared kind at height y: placeholder text, limit, keypad and flag.
  varnok::scene::EditBox* AddBox(const std::string& placeholder, int maxLength,
                                 varnok::scene::EditBoxInputMode mode, varnok::scene::EditBoxInputFlag flag,
                                 float y);
  // A 32-point white note centred at height y.
  varnok::scene::Label* AddNote(const std::string& key, float y);
  // The confirmation button (language picture) centred at y = 100.
  varnok::scene::Node* AddConfirm(const std::string& picture, std::function<void()> onPress);
  // A button of the picture at the position.
  varnok::scene::Node* AddButton(const std::string& picture, const varnok::scene::Vec2& at,
                                 std::function<void()> onPress);
  // A one-button box with the text (identifier id) after `delay` seconds.
  void ShowLater(const std::string& text, int id, float delay = 0.1f);
  // Removes the dialog after `delay` seconds.
  void CloseLater(float delay = 0.1f);
  // The text shown for an error reply: the server's own words, or the wait of a login held back.
  static std::string ErrorTextOf(JDMsgClass* message, int code);
  void StartWait();
  void StopWait();

  varnok::scene::Sprite* m_Picture = nullptr;
  varnok::scene::Size m_Size;

 private:
  std::vector<varnok::scene::EditBox*> m_Boxes;
  varnok::scene::Node* m_Confirm = nullptr;
  varnok::scene::Node* m_Close = nullptr;
  varnok::scene::Label* m_Title = nullptr;
  int m_Later = 0;
};
