#pragma once
// The manager's groups, paged from the server by cursor: create, edit and delete a group and
// open one to see its students. In history mode the same screen lists past groups, read only.
//
// One list request is in flight at a time and rows are keyed by group key, so pulling the list
// again before a reply arrives neither asks twice for the same page nor shows a row twice.
// A failed request removes the waiting indicator and shows its error; the screen stays usable.
#include <vector>

#include "groups/GroupAddLayer.h"
#include "groups/GroupBarSprite.h"
#include "groups/TestGroupInfo.h"
#include "platform/scene/ScrollView.h"
#include "settings/AppUserInfo.h"
#include "ui/JDAnimationLayer.h"

class GroupListLayer : public JDAnimationLayer,
                       public GroupBarDelegateProtocol,
                       public GroupAddDelegateProtocol,
                       public varnok::scene::ScrollViewDelegate {
 public:
  // Message-box identifiers.
  static constexpr int kDeleteQuestion = 3002;
  // Seconds of the row animations.
  static constexpr float kSlideSeconds = 0.3f;
  static constexpr float kShiftSeconds = 0.2f;

  static Poco::AutoPtr<GroupListLayer> create(AppUserInfo* user, bool historyMode);

  void makeBackground() override;
  void Refresh() override;
  bool onKeyBack() override;
  void onEnter() override;

  void onGroupUpdate(GroupBarSprite* row, TestGroupInfo* group) override;
  void onGroupRestore(GroupBarSprite* row, TestGroupInfo* group) override;
  void onGroupDelete(GroupBarSprite* row, TestGroupInfo* group) override;
  void onGroupView(GroupBarSprite* row, TestGroupInfo* group) override;
  void onRegGroupOk(TestGroupInfo* group, GroupBarSprite* row) override;
  void onMsgBoxOkEnd(int id) override;

  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address, int64_t messageNo) override;
  bool onComError(JDMsgClass* message, int command, int code, int64_t messageNo) override;
  bool onComProgress(int, int) override { return false; }
  void scrollViewDidScroll(varnok::scene::ScrollView* view) override;

  // The add button: opens the form for a new group.
  void onAddGroup();
  void onBack();

  // What the screen shows (tests read it as a person would).
  const std::vector<GroupBarSprite*>& GetRows() const { return m_Rows; }
  varnok::scene::ScrollView* GetScrollView() const { return m_ScrollView; }
  varnok::scene::ControlButton* GetAddButton() const { return m_AddButton; }
  varnok::scene::ControlButton* GetBackButton() const { return m_BackButton; }
  bool IsEndOfList() const { return m_EndOfList; }
  std::string describe() const override { return "GroupListLayer"; }

 protected:
  ~GroupListLayer() override;

 private:
  GroupListLayer() = default;
  void SendListRequest();
  void OnListReply(JDMsgClass& message);
  void OnDeleteReply(JDMsgClass& message);
  float RowY(size_t index) const;
  float ContentHeightFor(size_t rows) const;
  // Sets the content height for the rows and moves every row by the change so that all stay
  // where they are on screen.
  void ResizeContent(size_t rows);
  Poco::AutoPtr<GroupBarSprite> MakeRow(TestGroupInfo* group);
  void InsertRowAtTop(TestGroupInfo* group);
  void RemoveRow(GroupBarSprite* row);
  // Shows the empty-list hint while the loaded list has no row.
  void ShowEmptyHint();

  AppUserInfoPtr m_User;
  bool m_History = false;
  int64_t m_Cursor = 0;
  bool m_EndOfList = false;
  bool m_FirstLoad = true;
  bool m_Shown = false;
  std::vector<GroupBarSprite*> m_Rows;  // children of the scroll container, top first
  float m_Pitch = 0;
  int m_Tab = 0;
  TestGroupInfoPtr m_DeleteGroup;
  Poco::AutoPtr<GroupBarSprite> m_DeleteRow;
  varnok::scene::ScrollView* m_ScrollView = nullptr;
  varnok::scene::Label* m_EmptyHint = nullptr;
  varnok::scene::ControlButton* m_AddButton = nullptr;
  varnok::scene::ControlButton* m_BackButton = nullptr;
  int64_t m_ListMsgNo = 0;    // the list request in flight (0: none)
  int64_t m_DeleteMsgNo = 0;  // the delete in flight (0: none)
};
