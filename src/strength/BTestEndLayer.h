#pragma once
// The end screen of a test: one number and one pass or fail stamp per board, the closing
// text and the check button; with the boards' game files, under each stamp a review button
// (opening the board's review over the end screen), the board's level, its strength with the
// standard error and, when that range straddles the target, "close to the target"; above the
// boards the same for the whole test; and the folder of the files.
#include <optional>
#include <string>
#include <vector>

#include "groups/TestGroupInfo.h"
#include "strength/BTestReviewLayer.h"
#include "strength/LevelEstimate.h"
#include "strength/TestPanInfo2.h"
#include "ui/ModalLayer.h"

class BTestEndDelegateProtocol {
 public:
  virtual ~BTestEndDelegateProtocol() = default;
  // The check button was pressed; the end screen removes itself.
  virtual void onBTestEndClose() {}
};

// What the end screen adds to a board's stamp.
struct BTestEndBoardExtra {
  std::string gameFile;  // relative to the writable directory; "" without a file (no button)
  strength::StrengthEstimate estimate;
  strength::TargetVerdict verdict = strength::TargetVerdict::Passed;
};

// What the end screen shows of the whole test, above the boards.
struct BTestEndTestExtra {
  int level = 0;  // AStep, as the server records the test (TestLevel)
  strength::StrengthEstimate estimate;  // every board's moves pooled
  strength::LevelRange range;           // of the pooled strength +- its error
  strength::TargetVerdict verdict = strength::TargetVerdict::Passed;
};

class BTestEndLayer : public ModalLayer {
 public:
  // The stamps follow the rule of the boards: pass when the try level >= the board's level.
  // extras (by board index, may be shorter), the folder text and the whole test's line are
  // optional.
  static Poco::AutoPtr<BTestEndLayer> create(TestUserInfo* student, const std::vector<TestPanInfo2Ptr>& boards,
                                             const std::vector<BTestEndBoardExtra>& extras = {},
                                             const std::string& folder = "",
                                             const std::optional<BTestEndTestExtra>& whole = std::nullopt);

  void SetDelegate(BTestEndDelegateProtocol* d) { m_Delegate = d; }
  // The stamp of board k (0-based; named "end.stamp.ok.<k>" or "end.stamp.fail.<k>").
  varnok::scene::Node* GetStamp(int k) const;
  varnok::scene::Node* GetCheckButton() const { return m_Check; }
  // Board k's review button ("end.review.<k>"), null when the board has no game file.
  varnok::scene::Node* GetReviewButton(int k) const;
  // The review open over the end screen, if any.
  BTestReviewLayer* GetReview() const;
  // Opens board k's review from its game file; false with a log line when it cannot be read.
  bool OpenReview(int k);
  std::string describe() const override { return "BTestEndLayer"; }

 private:
  BTestEndLayer() = default;
  void Build();
  void BuildWholeTest(varnok::scene::Node* bg, const varnok::scene::Size& size);
  void Close();

  Poco::AutoPtr<TestUserInfo> m_Student;
  std::vector<TestPanInfo2Ptr> m_Boards;
  std::vector<varnok::scene::Node*> m_Stamps;
  std::vector<BTestEndBoardExtra> m_Extras;
  std::vector<varnok::scene::Node*> m_Reviews;
  std::string m_Folder;
  std::optional<BTestEndTestExtra> m_Whole;
  BTestEndDelegateProtocol* m_Delegate = nullptr;
  varnok::scene::Node* m_Check = nullptr;
  bool m_Closed = false;
};
