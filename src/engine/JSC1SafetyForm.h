#pragma once
// Safety forms: per colour and point, how much the point is worth to that colour as an
// eye-like shape. Four boards per colour (safety, cross, grip, come), each value 0 or one bit.
#include <cstdint>
#include <vector>

#include "engine/JSLimb.h"
#include "engine/JSTypes.h"

namespace JSEngine {

class JSBud;

// The points whose values one stone's processing changed, for one colour, with the values
// they held before (so a take-back restores them exactly).
struct JSCoordVectorStruct {
  struct Entry {
    int8_t col, row;
    int8_t safety, cross, grip, come;
  };
  std::vector<Entry> points;
};

// 1 << level for 0 <= level < 8, otherwise 0.
int8_t GetShiftValue(int level);

class JSC1SafetyForm : public JSLimb {
 public:
  JSC1SafetyForm() = default;
  ~JSC1SafetyForm() override;

  // Sets the owning bundle (once, after construction).
  void SetBud(JSBud* bud) { bud_ = bud; }
  // Sizes the four boards of both colours.
  void SetSize(int size);
  // Binds to the other components.
  void Init() {}
  // Zeroes every board and drops every change list.
  void Clear();
  // Evaluates every point, black then white, col outer, row inner.
  void WorkAll();
  // Starts stone seq (change tracking on) and evaluates its point for black, then white.
  void WorkOne(int16_t seq, int col, int row);
  // Evaluates the points of the stones the last move captured.
  void WorkAfterKill();
  // Evaluates the work set around stone seq at (col, row); change tracking off.
  void WorkOther(int16_t seq, int col, int row);
  // Take-back: restores the values the last stone's processing changed.
  void Murgi();
  // Drops the last stone's change lists.
  void TakeBackDeleteStruct();

  // Evaluates one point for a colour and stores the four values.
  void MakeSafetyForm(int col, int row, int color);
  // Computes the four values of a point for a colour without storing them.
  void Evaluate(int col, int row, int color, int8_t& safety, int8_t& cross, int8_t& grip, int8_t& come) const;

  // Stored values of a point for a colour.
  int8_t GetSafety(int col, int row, int color) const { return limb_[color][col][row]; }
  int8_t GetCross(int col, int row, int color) const { return cross_[color][Idx(col, row)]; }
  int8_t GetGrip(int col, int row, int color) const { return grip_[color][Idx(col, row)]; }
  int8_t GetCome(int col, int row, int color) const { return come_[color][Idx(col, row)]; }
  // The highest safety value.
  static int GetMaxSafetyValue() { return 64; }
  // Number of per-stone change-list pairs kept.
  int RecordCount() const { return static_cast<int>(changes_[0].size()); }

 private:
  int Idx(int col, int row) const { return col * size_ + row; }
  void AddWork(int col, int row);

  JSBud* bud_ = nullptr;
  int size_ = 0;
  std::vector<int8_t> cross_[2], grip_[2], come_[2];
  std::vector<JSCoordVectorStruct> changes_[2];  // per placed stone and colour
  bool tracking_ = false;
  std::vector<uint32_t> logged_[2];  // stamp per point already in the current change list
  uint32_t loggedNow_ = 0;
  std::vector<JSCoordStruct> work_;
  std::vector<uint32_t> inWork_;
  uint32_t inWorkNow_ = 0;
};

}  // namespace JSEngine
