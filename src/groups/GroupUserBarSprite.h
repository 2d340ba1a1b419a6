#pragma once
// One editable row of the member list: the student's name, birth date, current level and the
// level to try, the result once the test has ended, and the button that starts the test.
// Edits change the student record at once; nothing is stored until the list is saved.
#include <string>

#include "groups/TestGroupInfo.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/Label.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Sprite.h"
#include "ui/ScrollableButton.h"

// What the member list hears from its rows, in this slot order.
class GroupUserBarDelegateProtocol {
 public:
  virtual ~GroupUserBarDelegateProtocol() = default;
  // The row's test button was pressed.
  virtual void onTestBPower(TestUserInfo* /*student*/) {}
  // A typed level was refused, or a button cannot act yet; the text says why.
  virtual void onTestBPowerError(const std::string& /*text*/) {}
  // The result button of a finished student was pressed.
  virtual void onTestResults(TestUserInfo* /*student*/) {}
};

class GroupUserBarSprite : public varnok::scene::Sprite, public varnok::scene::EditBoxDelegate {
 public:
  // Text colours of the level labels and of the result (above and at or below the target).
  static constexpr varnok::scene::Color3B kLevelLabelColour{101, 81, 36};
  static constexpr varnok::scene::Color3B kResultAboveColour{241, 99, 91};
  static constexpr varnok::scene::Color3B kResultColour{57, 185, 25};

  // A row of "group_user_bar.png" for the student of the group, living in the scroll view.
  static Poco::AutoPtr<GroupUserBarSprite> create(TestGroupInfo* group, TestUserInfo* student,
                                                  varnok::scene::ScrollView* scrollView);

  // Shows the record's current values again (boxes, result, test button).
  void setTestUserInfo();
  // Enables or disables the four edit boxes.
  void setEnabled(bool on);
  // Shows the level of the AStep in the box (empty for 0).
  void SetLevelTextEditBox(varnok::scene::EditBox* box, int aStep);
  void SetDelegate(GroupUserBarDelegateProtocol* delegate) { m_Delegate = delegate; }
  TestUserInfo* GetStudent() const { return varnok::scene::RawPtr(m_Student); }

  void editBoxEditingDidBegin(varnok::scene::EditBox* box) override;
  void editBoxEditingDidEnd(varnok::scene::EditBox* box) override;
  void editBoxReturn(varnok::scene::EditBox* box) override;

  varnok::scene::EditBox* GetNameBox() const { return m_NameBox; }
  varnok::scene::EditBox* GetBirthBox() const { return m_BirthBox; }
  varnok::scene::EditBox* GetCurrentBox() const { return m_CurrentBox; }
  varnok::scene::EditBox* GetTryBox() const { return m_TryBox; }
  ScrollableButton* GetTestButton() const { return m_TestButton; }
  varnok::scene::Label* GetResultLabel() const { return m_Result; }
  std::string describe() const override { return "GroupUserBarSprite"; }

 private:
  GroupUserBarSprite() = default;
  void Build();
  void ShowTestButton();
  void SetAskLevelEditBox(varnok::scene::EditBox* box);
  void TakeOver(varnok::scene::EditBox* box);

  TestGroupInfoPtr m_Group;
  TestUserInfoPtr m_Student;
  varnok::scene::ScrollView* m_ScrollView = nullptr;  // the list, which holds this row
  GroupUserBarDelegateProtocol* m_Delegate = nullptr;
  varnok::scene::EditBox* m_NameBox = nullptr;
  varnok::scene::EditBox* m_BirthBox = nullptr;
  varnok::scene::EditBox* m_CurrentBox = nullptr;
  varnok::scene::EditBox* m_TryBox = nullptr;
  varnok::scene::Sprite* m_ResultFrame = nullptr;
  varnok::scene::Label* m_Result = nullptr;
  ScrollableButton* m_TestButton = nullptr;
  std::string m_TextAtBegin;  // the text of the box being edited when its editing began
};
