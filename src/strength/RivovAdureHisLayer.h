#pragma once
// The test history popup: one row per past test with its date and the level reached.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>

#include <cstdint>
#include <vector>

#include "platform/scene/ScrollView.h"
#include "ui/ModalLayer.h"

// One past test.
class StudentPowerHis : public Poco::RefCountedObject {
 public:
  static StudentPowerHis* create() { return new StudentPowerHis(); }
  uint32_t userNo = 0;
  int64_t time = 0;  // time stamp of the test
  int16_t level = 0;  // the AStep reached
  static int _count;

 protected:
  StudentPowerHis() { ++_count; }
  ~StudentPowerHis() override { --_count; }
};
using StudentPowerHisPtr = Poco::AutoPtr<StudentPowerHis>;

class RivovAdureHisLayer : public ModalLayer {
 public:
  static Poco::AutoPtr<RivovAdureHisLayer> create(const std::vector<StudentPowerHisPtr>& list);

  // The rows in list order, the first at the top.
  const std::vector<varnok::scene::Node*>& GetRows() const { return m_Rows; }
  varnok::scene::ScrollView* GetScrollView() const { return m_Scroll; }
  std::string describe() const override { return "RivovAdureHisLayer"; }

 private:
  RivovAdureHisLayer() = default;
  void Build();

  std::vector<StudentPowerHisPtr> m_List;
  std::vector<varnok::scene::Node*> m_Rows;
  varnok::scene::ScrollView* m_Scroll = nullptr;
};
