/*
 * Passes stones to the engine one by one and turns its valuations into running sums for both
 * sides. Start and Queue fill the queue, and repeated Tick calls move each stone into current_,
 * wait for the engine, then read the value before the next stone goes over. Passes skip the queue
 * and are measured at once, but share the same sums and pass count.
 */
#include "strength/TestFeed.h"

#include "board/BKDolData.h"
#include "platform/core/Log.h"
#include "strength/GameScoring.h"

int PBDolInfo::_count = 0;
PBDolInfo* PBDolInfo::create() { return new PBDolInfo(); }

// Only the student's side has a move count, and it includes passes, since MeasurePass adds its
// result here as well.
void ScoreBlock::Add(const MeasuredMove& m) {
  if (m.colour == 1) {
    lastStudentScore = m.score;
    lastStudentWorth = m.worth;
    ++studentMoves;
    studentScoreSum += m.score;
    studentWorthSum += m.worth;
  } else {
    lastComputerScore = m.score;
    lastComputerWorth = m.worth;
    computerScoreSum += m.score;
    computerWorthSum += m.worth;
  }
}

// Leaves score_ as it is, so the sums of an earlier board stay until they are reset through
// Score().
void TestFeed::Start(std::shared_ptr<varnok::platform::AIEngineService> engine, int size,
                     const std::vector<uint8_t>& moveBytes) {
  engine_ = std::move(engine);
  queue_.clear();
  current_.reset();
  started_ = 0;
  if (engine_) engine_->NewBoard(size);
  // The sequence number is the index of the byte pair: bytes 6 and 7 make move 3. A skipped pass
  // still uses up its number, so the stones after it keep theirs.
  for (size_t i = 0; i + 1 < moveBytes.size(); i += 2) {
    Poco::AutoPtr<BKDolData> d(BKDolData::createFromCode(moveBytes[i], moveBytes[i + 1], static_cast<int16_t>(i / 2)));
    if (!d->isStone) continue;
    PBDolInfoPtr item(PBDolInfo::create());
    item->stone = GoMove::Stone(d->col, d->row, d->color);
    item->showScore = 0;
    item->evaluate = d->played;
    item->seq = d->seq;
    queue_.push_back(item);
    ++started_;
  }
  // Set even when no stone was queued; the first Tick that finds nothing to do clears it.
  busy_ = true;
}

void TestFeed::Queue(const GoMove& stone, int seq) {
  PBDolInfoPtr item(PBDolInfo::create());
  item->stone = stone;
  item->showScore = 1;
  item->evaluate = 1;
  item->seq = static_cast<int16_t>(seq);
  queue_.push_back(item);
  ++started_;
  busy_ = true;
}

std::optional<MeasuredMove> TestFeed::Tick() {
  if (EngineBusy()) return std::nullopt;
  if (current_) {
    PBDolInfoPtr item = current_;
    current_.reset();
    // Prepared (and replayed) stones are only handed over, never measured.
    if (!item->evaluate) return std::nullopt;
    VLOG("MakeLastWorth.");
    int passes = score_.consecutivePasses;
    const varnok::platform::StoneValue v = engine_ ? engine_->LastValue() : varnok::platform::StoneValue{};
    // Stones count colours from 0 and the sums from 1, so black 0 becomes side 1, the student.
    const int side = item->stone.colour + 1;
    const strength::MoveMeasure mm = strength::MeasureMove(item->seq, side, true, v.score, v.worth, passes);
    score_.consecutivePasses = passes;
    MeasuredMove m{side, item->seq, true, mm.score, mm.worth};
    score_.Add(m);
    VLOG("MyPBEngine color %d nPScore %d nWorth %d", m.colour, m.score, m.worth);
    return m;
  }
  if (!queue_.empty()) {
    current_ = queue_.front();
    queue_.pop_front();
    if (engine_) {
      engine_->HandOver(current_->stone);
      engine_->StartValuation();
    }
    VLOG("PBPutStoneAndroid strat.");
    return std::nullopt;
  }
  // Reached one tick after the last item was read at the earliest, so ReadyForComputer stays false
  // until then.
  busy_ = false;
  return std::nullopt;
}

MeasuredMove TestFeed::MeasurePass(int colour, int seq) {
  int passes = score_.consecutivePasses;
  const strength::MoveMeasure mm = strength::MeasureMove(seq, colour, false, 0, 0, passes);
  score_.consecutivePasses = passes;
  MeasuredMove m{colour, seq, false, mm.score, mm.worth};
  score_.Add(m);
  VLOG("MyPBEngine color %d nPScore %d nWorth %d", m.colour, m.score, m.worth);
  return m;
}

bool TestFeed::ReadyForComputer() {
  return queue_.empty() && !current_ && !busy_ && !EngineBusy();
}

bool TestFeed::Holds(int seq) const {
  if (current_ && current_->seq == seq) return true;
  for (const auto& i : queue_) {
    if (i->seq == seq) return true;
  }
  return false;
}

// Prepared stones are passed over, as they never give a measurement.
bool TestFeed::HoldsStone(int colour) const {
  if (current_ && current_->evaluate && current_->stone.colour == colour) return true;
  for (const auto& i : queue_) {
    if (i->evaluate && i->stone.colour == colour) return true;
  }
  return false;
}

// With current_ dropped, a valuation still running is never measured, though EngineBusy stays true
// until it ends. The sums and started_ are kept.
void TestFeed::Stop() {
  queue_.clear();
  current_.reset();
  busy_ = false;
}
