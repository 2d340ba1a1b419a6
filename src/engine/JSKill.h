#pragma once
// Captures: removes captured strings, remembers per move what it captured, keeps the ko record.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace JSEngine {

class JSBud;

// One record per placed stone.
struct DiedInfoStruct {
  uint8_t died = 0;                    // 1 while this stone is captured
  std::vector<int16_t> killedStrings;  // strings this move captured
  std::vector<int16_t> killedStones;   // stones this move captured
};

class JSKill {
 public:
  JSKill();
  ~JSKill();
  JSKill(const JSKill&) = delete;
  JSKill& operator=(const JSKill&) = delete;

  // Sets the owning bundle (once, after construction).
  void SetBud(JSBud* bud) { bud_ = bud; }
  // Sizes for a size x size board.
  void SetSize(int size) { size_ = size; }
  // Binds to the position board and the strings.
  void Init() {}
  // Frees all records, empties the take-back lists and unsets the ko record.
  void Clear();

  // Captures of the new stone seq at (col, row): enemy neighbour strings left without liberty.
  void WorkOne(int16_t seq, int8_t col, int8_t row, int8_t color);
  // Puts back the stones the last stone captured and drops its record.
  void Murgi();
  // Sets the ko record from the last move of colour, or unsets it.
  void CheckPae(int16_t seq, int8_t color);

  // Stones captured by the last move, with 0-based points.
  int KillCount() const { return static_cast<int>(LastKilledStones().size()); }
  int16_t KillSeq(int i) const {
    const std::vector<int16_t>& v = LastKilledStones();
    return i < 0 || i >= static_cast<int>(v.size()) ? static_cast<int16_t>(-1) : v[static_cast<size_t>(i)];
  }
  int8_t KillGetCol(int i) const;
  int8_t KillGetRow(int i) const;
  // Strings captured by the last move.
  int KillStringCount() const;
  int16_t KillStringNo(int i) const;

  // The stones captured by the last move (empty before the first).
  const std::vector<int16_t>& LastKilledStones() const {
    return count_ > 0 ? records_[static_cast<size_t>(count_ - 1)].killedStones : none_;
  }

  // Number of records (placed stones).
  int Count() const { return count_; }
  // Record of stone seq.
  const DiedInfoStruct& Info(int16_t seq) const { return records_[static_cast<size_t>(seq)]; }
  // Stones and strings put back by the last take-back.
  const std::vector<int16_t>& TakeBackStones() const { return takeBackStones_; }
  const std::vector<int16_t>& TakeBackStrings() const { return takeBackStrings_; }

  // Ko record: -1 fields when unset.
  int8_t koColor = -1;
  int8_t koCol = -1;
  int8_t koRow = -1;
  int16_t koSeq = -1;

 private:
  JSBud* bud_ = nullptr;
  int size_ = 0;
  std::vector<DiedInfoStruct> records_;  // pool: the first count_ are in use
  int count_ = 0;
  std::vector<int16_t> takeBackStones_;
  std::vector<int16_t> takeBackStrings_;
  std::vector<int16_t> none_;
};

}  // namespace JSEngine
