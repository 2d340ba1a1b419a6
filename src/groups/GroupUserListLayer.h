#pragma once
// The students of one group: the manager enters each student's name, birth date, current
// level and level to try, saves the list, requests the tests for a new group, starts a
// student's test and closes the group's tests with the account password.
//
// Replies count only when they answer this screen's request in flight for the user and group
// on screen; a late reply for another group changes nothing. A failed request removes the
// waiting indicator and shows its error; the screen stays usable.
#include <functional>
#include <string>
#include <vector>

#include "groups/GroupAskPopupLayer.h"
#include "groups/GroupTestEndLayer.h"
#include "groups/GroupUserBarSprite.h"
#include "groups/TestGroupInfo.h"
#include "platform/scene/ScrollView.h"
#include "settings/AppUserInfo.h"
#include "ui/JDAnimationLayer.h"
#include "ui/SliderMsgBoxDelegateProtocol.h"

// The roads to a group's results, made by the strength-test module (installed once at
// start-up): print the group's page, open a finished student's boards and reviews. While a hook
// is unset its button is not shown.
struct GroupResultHooks {
  std::function<void(varnok::scene::Node* screen, AppUserInfo* user, TestGroupInfo* group)> print;
  std::function<void(varnok::scene::Node* screen, AppUserInfo* user, TestGroupInfo* group, TestUserInfo* student)>
      results;
};
void SetGroupResultHooks(GroupResultHooks hooks);
const GroupResultHooks& GetGroupResultHooks();

class GroupUserListLayer : public JDAnimationLayer,
                           public GroupUserBarDelegateProtocol,
                           public GroupAskDelegateProtocol,
                           public GroupTestEndDelegateProtocol,
                           public SliderMsgBoxDelegateProtocol,
                           public varnok::scene::ScrollViewDelegate {
 public:
  static Poco::AutoPtr<GroupUserListLayer> create(AppUserInfo* user, TestGroupInfo* group);

  void makeBackground() override;
  void Refresh() override;
  bool onKeyBack() override;
  void onEnter() override;

  void onTestBPower(TestUserInfo* student) override;
  void onTestBPowerError(const std::string& text) override;
  void onTestResults(TestUserInfo* student) override;
  void onAskGroupOk(TestGroupInfo* group) override;
  void onGroupTestEndOk(const std::string& text) override;

  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address, int64_t messageNo) override;
  bool onComError(JDMsgClass* message, int command, int code, int64_t messageNo) override;
  void scrollViewDidScroll(varnok::scene::ScrollView* view) override;
  void onMsgBoxOkEnd(int id) override;

  // The header buttons. Back with students typed but not saved asks before it leaves; the
  // test request is refused, naming the row, while a row is empty, breaks the level rules or
  // the list is not saved.
  void onSave();
  void onTestApply();
  void onTestEnd();
  void onPrint();
  void onBack();
  // True when the rows hold what was last loaded or saved.
  bool IsSaved() const;
  // The allowed levels shown beside the boxes.
  varnok::scene::Label* GetRangeLabel() const { return m_RangeLabel; }

  const std::vector<GroupUserBarSprite*>& GetRows() const { return m_Rows; }
  TestGroupInfo* GetGroup() const { return varnok::scene::RawPtr(m_Group); }
  varnok::scene::ScrollView* GetScrollView() const { return m_ScrollView; }
  varnok::scene::ControlButton* GetSaveButton() const { return m_SaveButton; }
  varnok::scene::ControlButton* GetBackButton() const { return m_BackButton; }
  // The test-request button (group status 0) or the test-end button (status 2); else null.
  varnok::scene::ControlButton* GetApplyButton() const { return m_ApplyButton; }
  varnok::scene::ControlButton* GetIssueButton() const { return m_IssueButton; }
  // The print button of a group whose tests are closed (status 3 and above); else null.
  varnok::scene::ControlButton* GetPrintButton() const { return m_PrintButton; }
  bool IsLoaded() const { return m_Loaded; }
  std::string describe() const override { return "GroupUserListLayer"; }

 private:
  GroupUserListLayer() = default;
  void SendListRequest();
  void BuildRows();
  void PlaceHeaderButtons();
  void OpenAskPopup();
  // The chosen student's test screen, made by the main layer's test-screen maker.
  void OpenTestScreen();
  void OnStudentList(JDMsgClass& message);
  void OnTestStart(JDMsgClass& message);
  void OnStatusChange(JDMsgClass& message);
  // Whether the reply answers the request in flight (then it is no longer in flight).
  bool Answers(int64_t& inFlight, int64_t messageNo);
  void Leave();
  // What a save stores of each row, to tell typed changes from the stored list.
  struct Row {
    std::string name;
    int32_t birth = 0;
    int16_t current = 0, target = 0;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> Snapshot() const;

  AppUserInfoPtr m_User;
  TestGroupInfoPtr m_Group;
  TestUserInfoPtr m_Chosen;
  std::vector<GroupUserBarSprite*> m_Rows;
  float m_Pitch = 0;
  bool m_Loaded = false;
  bool m_Shown = false;
  std::string m_EndText;
  varnok::scene::ScrollView* m_ScrollView = nullptr;
  varnok::scene::Node* m_Header = nullptr;
  varnok::scene::ControlButton* m_SaveButton = nullptr;
  varnok::scene::ControlButton* m_BackButton = nullptr;
  varnok::scene::ControlButton* m_ApplyButton = nullptr;
  varnok::scene::ControlButton* m_IssueButton = nullptr;
  varnok::scene::Label* m_RangeLabel = nullptr;
  std::vector<Row> m_Stored;   // the rows as last loaded or saved
  std::vector<Row> m_Sending;  // the rows of the save in flight
  varnok::scene::ControlButton* m_PrintButton = nullptr;
  // Requests in flight (0: none).
  int64_t m_ListMsgNo = 0;
  int64_t m_SaveMsgNo = 0;
  int64_t m_StartMsgNo = 0;
  int64_t m_StatusMsgNo = 0;
  int64_t m_PriceMsgNo = 0;
};
