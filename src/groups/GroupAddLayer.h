#pragma once
// The modal form that creates a group or edits one: name, two address lines, the number of
// students to test and the manager's name. The record takes the new values only once the
// server has stored them, so a failed save leaves the list showing what is really stored.
#include "groups/GroupBarSprite.h"
#include "groups/TestGroupInfo.h"
#include "platform/scene/ControlButton.h"
#include "platform/scene/EditBox.h"
#include "settings/AppUserInfo.h"
#include "ui/ModalLayer.h"

class GroupAddLayer;

class GroupAddDelegateProtocol {
 public:
  virtual ~GroupAddDelegateProtocol() = default;
  // The form stored the group; row is the edited row, null for a new group.
  virtual void onRegGroupOk(TestGroupInfo* group, GroupBarSprite* row) = 0;
};

class GroupAddLayer : public ModalLayer, public varnok::scene::EditBoxDelegate {
 public:
  enum Field { FieldName, FieldAddress1, FieldAddress2, FieldTestCount, FieldManagerName, FieldCount };

  // The form for a new group (group null) or for editing the group of the row.
  static Poco::AutoPtr<GroupAddLayer> create(AppUserInfo* user, TestGroupInfo* group, GroupBarSprite* row);

  void SetDelegate(GroupAddDelegateProtocol* delegate) { m_Delegate = delegate; }
  // The register button: checks the fields, closes when nothing changed, else sends 3002.
  void onRegister();

  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address, int64_t messageNo) override;
  bool onComError(JDMsgClass* message, int command, int code, int64_t messageNo) override;
  void editBoxReturn(varnok::scene::EditBox*) override {}

  varnok::scene::EditBox* GetField(Field f) const { return m_Fields[f]; }
  varnok::scene::ControlButton* GetRegisterButton() const { return m_Register; }
  varnok::scene::ControlButton* GetCloseButton() const { return m_Close; }
  bool IsNewGroup() const { return !m_Row && m_IsNew; }
  std::string describe() const override { return "GroupAddLayer"; }

 private:
  GroupAddLayer() = default;
  void makeBackground();
  // The first check that fails, as its message key; empty when every field is sound.
  std::string CheckFields(TestGroupInfo& edited) const;

  AppUserInfoPtr m_User;
  TestGroupInfoPtr m_Group;   // the record shown in the list (a fresh one for a new group)
  TestGroupInfoPtr m_Edited;  // the values sent, copied into m_Group when stored
  Poco::AutoPtr<GroupBarSprite> m_Row;
  bool m_IsNew = false;
  GroupAddDelegateProtocol* m_Delegate = nullptr;
  varnok::scene::EditBox* m_Fields[FieldCount] = {};
  varnok::scene::ControlButton* m_Register = nullptr;
  varnok::scene::ControlButton* m_Close = nullptr;
  int64_t m_SaveMsgNo = 0;  // the save in flight (0: none)
};
