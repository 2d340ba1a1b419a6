#pragma once
// Records of the strength-test step table, the group table and the notices.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>
#include <atomic>
#include <cstdint>
#include <string>

// Shared live-instance counting for the records below.
template <typename T>
class LiveCounted : public Poco::RefCountedObject {
 public:
  static int LiveCount() { return live_.load(); }

 protected:
  LiveCounted() { ++live_; }
  ~LiveCounted() override { --live_; }

 private:
  static inline std::atomic<int> live_{0};
};

// One row of the step table (a level): AStep is stored and sent, BStep is shown.
class BPowerStepInfo2 : public LiveCounted<BPowerStepInfo2> {
 public:
  int16_t AStep = 0;
  int32_t ScoreLimit = 0;
  int8_t BStep = 0;
  int8_t StepSub = 0;  // non-zero for kyu, 0 for dan
};

// One row of the group table: the range of A steps a group covers.
class BPowerGroup : public LiveCounted<BPowerGroup> {
 public:
  int8_t GroupNo = 0;
  uint8_t MinAStep = 0;
  uint8_t MaxAStep = 0;
};

// One notice of the service.
class NoticeInfo2 : public LiveCounted<NoticeInfo2> {
 public:
  int64_t NoticeNo = 0;
  std::string Text;
};

using BPowerStepInfo2Ptr = Poco::AutoPtr<BPowerStepInfo2>;
using BPowerGroupPtr = Poco::AutoPtr<BPowerGroup>;
using NoticeInfo2Ptr = Poco::AutoPtr<NoticeInfo2>;

// A step-table row of the given values.
inline BPowerStepInfo2Ptr MakeStepRow(int aStep, int32_t scoreLimit, int bStep, int stepSub) {
  BPowerStepInfo2Ptr s(new BPowerStepInfo2());
  s->AStep = static_cast<int16_t>(aStep);
  s->ScoreLimit = scoreLimit;
  s->BStep = static_cast<int8_t>(bStep);
  s->StepSub = static_cast<int8_t>(stepSub);
  return s;
}
