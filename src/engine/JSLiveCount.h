#pragma once
// Class-wide live-instance counters, so that a long run can prove it freed everything.
#include <atomic>

namespace JSEngine {

// One counter per counted kind; Up on creation, Down on destruction.
class JSLiveCounter {
 public:
  void Up() { count_.fetch_add(1, std::memory_order_relaxed); }
  void Down() { count_.fetch_sub(1, std::memory_order_relaxed); }
  void Add(int n) { count_.fetch_add(n, std::memory_order_relaxed); }
  // Objects of this kind alive now.
  int Get() const { return count_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> count_{0};
};

// Live counts of the engine's owned objects and per-stone records, all processes-wide.
struct JSLiveCounts {
  int mains = 0;        // JSMain
  int buds = 0;         // JSBud
  int pans = 0;         // JSPan
  int stoneLists = 0;   // JSStone
  int stoneInfos = 0;   // StoneInfo entries in use
  int stringInfos = 0;  // StringInfo records in use
  int diedInfos = 0;    // DiedInfoStruct records in use
  int spaceSubs = 0;    // SpaceSubStruct records (kept and saved)
  int safetyLists = 0;  // per-stone change lists of the safety forms
  int chasuUndo = 0;    // per-stone undo entries of the territory progress boards
  // Sum of every counter (0 when nothing is alive).
  int Total() const {
    return mains + buds + pans + stoneLists + stoneInfos + stringInfos + diedInfos + spaceSubs + safetyLists +
           chasuUndo;
  }
};

// Snapshot of every engine counter.
JSLiveCounts GetLiveCounts();

namespace live {
extern JSLiveCounter mains, buds, pans, stoneLists, stoneInfos, stringInfos, diedInfos, spaceSubs, safetyLists,
    chasuUndo;
}

}  // namespace JSEngine
