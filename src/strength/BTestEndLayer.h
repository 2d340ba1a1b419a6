#pragma once
// The end screen of a test: one number and one pass or fail stamp per board, the closing
// text and the check button.
#include <vector>

#include "groups/TestGroupInfo.h"
#include "strength/TestPanInfo2.h"
#include "ui/ModalLayer.h"

class BTestEndDelegateProtocol {
 public:
  virtual ~BTestEndDelegateProtocol() = default;
  // The check button was pressed; the end screen removes itself.
  virtual void onBTestEndClose() {}
};

class BTestEndLayer : public ModalLayer {
 public:
  // The stamps follow the rule of the boards: pass when the try level >= the board's level.
  static Poco::AutoPtr<BTestEndLayer> create(TestUserInfo* student, const std::vector<TestPanInfo2Ptr>& boards);

  void SetDelegate(BTestEndDelegateProtocol* d) { m_Delegate = d; }
  // The stamp of board k (0-based; named "end.stamp.ok.<k>" or "end.stamp.fail.<k>").
  varnok::scene::Node* GetStamp(int k) const;
  varnok::scene::Node* GetCheckButton() const { return m_Check; }
  std::string describe() const override { return "BTestEndLayer"; }

 private:
  BTestEndLayer() = default;
  void Build();
  void Close();

  Poco::AutoPtr<TestUserInfo> m_Student;
  std::vector<TestPanInfo2Ptr> m_Boards;
  std::vector<varnok::scene::Node*> m_Stamps;
  BTestEndDelegateProtocol* m_Delegate = nullptr;
  varnok::scene::Node* m_Check = nullptr;
  bool m_Closed = false;
};
