#pragma once
// One row of the group list: the group's name, date, test count and status, and the buttons
// to view its students, edit it and delete it. The row reports the buttons to its delegate.
#include "groups/TestGroupInfo.h"
#include "platform/scene/Label.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Sprite.h"
#include "ui/ScrollableButton.h"

class GroupBarSprite;

// What the group list hears from its rows, in this slot order.
class GroupBarDelegateProtocol {
 public:
  virtual ~GroupBarDelegateProtocol() = default;
  virtual void onGroupUpdate(GroupBarSprite* /*row*/, TestGroupInfo* /*group*/) {}
  virtual void onGroupRestore(GroupBarSprite* /*row*/, TestGroupInfo* /*group*/) {}
  virtual void onGroupDelete(GroupBarSprite* /*row*/, TestGroupInfo* /*group*/) {}
  virtual void onGroupView(GroupBarSprite* /*row*/, TestGroupInfo* /*group*/) {}
};

class GroupBarSprite : public varnok::scene::Sprite {
 public:
  // A row of "academy_bar_01.png" showing the group, its buttons living in the scroll view.
  static Poco::AutoPtr<GroupBarSprite> create(TestGroupInfo* group, varnok::scene::ScrollView* scrollView);

  // Shows the record's current values again (name, date, count, status and buttons).
  void setTestGroupInfo();
  void SetDelegate(GroupBarDelegateProtocol* delegate) { m_Delegate = delegate; }
  TestGroupInfo* GetGroup() const { return varnok::scene::RawPtr(m_Group); }

  varnok::scene::Label* GetNameLabel() const { return m_Name; }
  ScrollableButton* GetViewButton() const { return m_View; }
  ScrollableButton* GetEditButton() const { return m_Edit; }
  ScrollableButton* GetDeleteButton() const { return m_Delete; }
  std::string describe() const override { return "GroupBarSprite"; }

 private:
  GroupBarSprite() = default;
  void Build();
  Poco::AutoPtr<ScrollableButton> MakeButton(const std::string& koImage, const std::string& blankImage,
                                             const std::string& textKey, float x,
                                             void (GroupBarDelegateProtocol::*report)(GroupBarSprite*, TestGroupInfo*));

  TestGroupInfoPtr m_Group;
  varnok::scene::ScrollView* m_ScrollView = nullptr;  // the list, which holds this row
  GroupBarDelegateProtocol* m_Delegate = nullptr;
  varnok::scene::Label* m_Name = nullptr;
  ScrollableButton* m_View = nullptr;
  ScrollableButton* m_Edit = nullptr;
  ScrollableButton* m_Delete = nullptr;
};
