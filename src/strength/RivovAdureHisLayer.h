#pragma once
// The test history popup: one row per past test with its date and the level reached.
#include <cstdint>
#include <vector>

#include "groups/FrontGateLayer.h"
#include "platform/scene/ScrollView.h"
#include "ui/ModalLayer.h"

// One past test is a StudentPowerHis (user number, the test's time stamp as value, the AStep
// reached), the record the front gate keeps of a 3507 as well.
class RivovAdureHisLayer : public ModalLayer {
 public:
  static Poco::AutoPtr<RivovAdureHisLayer> create(const std::vector<StudentPowerHis>& list);

  // The rows in list order, the first at the top.
  const std::vector<varnok::scene::Node*>& GetRows() const { return m_Rows; }
  varnok::scene::ScrollView* GetScrollView() const { return m_Scroll; }
  std::string describe() const override { return "RivovAdureHisLayer"; }

 private:
  RivovAdureHisLayer() = default;
  void Build();

  std::vector<StudentPowerHis> m_List;
  std::vector<varnok::scene::Node*> m_Rows;
  varnok::scene::ScrollView* m_Scroll = nullptr;
};
