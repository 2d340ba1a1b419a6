/*
 * Keeps a game's move list, its byte codes, the header's counters and a rules engine in step with
 * one another. A stone goes to the engine first and is recorded after the engine accepts it;
 * captures are then read back from the engine and marked on the entries. The full list holds
 * stones and passes and is indexed by seq, while a second list holds stones alone and is indexed
 * by the engine's own numbering. Taking back undoes the same steps in the engine and then in the
 * lists. A separate part draws random preset stones for the caller without recording them.
 */
#include "board/BKPanData.h"

#include "engine/JSMain.h"
#include "engine/JSTypes.h"
#include "settings/Helpers.h"

using JSEngine::JSMain;

std::atomic<int> BKPanData::live_{0};

BKPanData::BKPanData() { live_.fetch_add(1); }

BKPanData::~BKPanData() { live_.fetch_sub(1); }

BKPanData* BKPanData::create(int size) {
  BKPanData* p = new BKPanData();
  p->header_ = PanInfo2::create(size);
  if (!p->init(size)) {
    // Releasing the single reference from construction destroys the half-made record.
    p->release();
    return nullptr;
  }
  return p;
}

bool BKPanData::init(int size) {
  if (size < 1 || size > JSEngine::JS_MAX_SIZE) return false;
  // The new engine is built in a local and moved into place after it has started, so a failure
  // leaves the old engine and moves untouched.
  auto engine = std::make_unique<JSMain>();
  engine->InitGame(size);
  if (!engine->IsInitialised()) return false;
  // The switch is set before NewGame, the same order SetExtraFlag uses.
  engine->SetExtraFlag(analysisOn_);
  engine->NewGame(0);
  engine_ = std::move(engine);
  // The moves belong to the old engine's position; keeping them would leave the two apart.
  moves_.clear();
  stones_.clear();
  moveBytes_.clear();
  changedSeqs_.clear();
  lastError_ = 0;
  if (!header_) header_ = PanInfo2::create(size);
  header_->panSize = static_cast<uint8_t>(size);
  // -1 stands for an empty record: the next move's seq is lastDolSeq + 1, which gives 0.
  header_->lastDolSeq = -1;
  return true;
}

bool BKPanData::init(PanInfo2* header) {
  if (header == nullptr) return false;
  // The extra reference shares the header with the caller instead of taking over the caller's
  // count.
  Poco::AutoPtr<PanInfo2> keep(header, true);
  Poco::AutoPtr<PanInfo2> old = header_;
  header_ = keep;
  if (!init(header->panSize)) {
    // The new header had to be in place while init ran, because init writes to header_; on failure
    // the previous one returns.
    header_ = old;
    return false;
  }
  return true;
}

void BKPanData::SetExtraFlag(bool on) {
  analysisOn_ = on;
  if (!engine_) return;
  engine_->SetExtraFlag(on);
  engine_->NewGame(0);
  // A restarted engine must stand on the recorded position again.
  for (const auto& d : moves_) {
    // Stones captured since are replayed too. The engine then repeats the captures, and its stone
    // numbers match the indexes of stones_ again.
    if (d->isStone) engine_->PutStoneColor(d->col, d->row, d->color);
    else engine_->Pass();
  }
}

int BKPanData::ChecktDol(int col, int row, int color) {
  if (engine_->EnabledPutStone(col, row, color) == 1) return 1;
  lastError_ = engine_->GetErrorCode();
  return lastError_;
}

int BKPanData::Place(int col, int row, int color, int played) {
  // Points and colours from outside are checked before they are cut to the entry's bit widths.
  const int size = engine_->GetSize();
  // Without this test column 64 would be cut to 0 by the 6-bit mask and land on a different point.
  if (col < 0 || row < 0 || col >= size || row >= size || (color != 0 && color != 1)) {
    lastError_ = JSEngine::JS_ERR_OUT_OF_BOARD;
    return lastError_;
  }
  if (Full()) {
    lastError_ = BK_ERR_MOVE_LIMIT;
    return lastError_;
  }
  Poco::AutoPtr<BKDolData> d(BKDolData::create(col, row, color, 1, 1, played,
                                               static_cast<int16_t>(header_->lastDolSeq + 1)));
  // The list takes its own reference on success; on refusal the local pointer frees the entry.
  return PutDolByDolData(d.get());
}

int BKPanData::PutDolColor(int col, int row, int color) { return Place(col, row, color, 1); }

int BKPanData::PrevDol(int col, int row, int color) { return Place(col, row, color, 0); }

int BKPanData::PutDolByDolData(BKDolData* entry) {
  // An entry may come decoded from outside: a pass code would put a stone in the engine that
  // the record does not list as one, so only stones are placed here.
  if (entry == nullptr || !entry->isStone) {
    lastError_ = JSEngine::JS_ERR_OUT_OF_BOARD;
    return lastError_;
  }
  if (Full()) {
    lastError_ = BK_ERR_MOVE_LIMIT;
    return lastError_;
  }
  // The engine decides before the record changes, so a refused stone leaves lists and header as
  // they were.
  if (engine_->PutStoneColor(entry->col, entry->row, entry->color) != 1) {
    lastError_ = engine_->GetErrorCode();
    return lastError_;
  }
  // The placed stone stands on the board at the record's next place, whatever the entry said.
  entry->alive = 1;
  // The alive flag and seq must be right before the push, which encodes the entry, and before
  // captures, which find bytes by seq.
  entry->seq = static_cast<int16_t>(header_->lastDolSeq + 1);
  PushDolToVector(entry);
  CheckKill(entry->color);
  return 1;
}

void BKPanData::PushDolToVector(BKDolData* entry) {
  // The caller keeps its own reference. Both lists share one entry object, so a change of alive
  // made through stones_ shows in moves_.
  Poco::AutoPtr<BKDolData> d(entry, true);
  moves_.push_back(d);
  // Leaving passes out keeps the index equal to the engine's number: after stone, pass, stone the
  // last one is seq 2 in moves_ but index 1 in stones_.
  if (entry->isStone) stones_.push_back(d);
  moveBytes_.push_back(entry->GetCodeA());
  moveBytes_.push_back(entry->GetCodeB());
  ++header_->lastDolSeq;
}

void BKPanData::RewriteCode(const BKDolData& d) {
  // Seq 3 owns bytes 6 and 7.
  const size_t i = static_cast<size_t>(d.seq) * 2;
  if (d.seq < 0 || i + 1 >= moveBytes_.size()) return;
  moveBytes_[i] = d.GetCodeA();
  moveBytes_[i + 1] = d.GetCodeB();
}

int BKPanData::CheckKill(int color) {
  changedSeqs_.clear();
  int count = 0;
  if (engine_->KillFirst()) {
    do {
      // The engine reports its own stone number, so the lookup goes through stones_, and the
      // entry's record seq is what callers receive.
      const int16_t s = engine_->KillSeq();
      // In a do-while loop, continue still evaluates KillNext, so skipping a number moves on to
      // the next capture.
      if (s < 0 || s >= static_cast<int>(stones_.size())) continue;
      BKDolData& d = *stones_[static_cast<size_t>(s)];
      d.alive = 0;
      RewriteCode(d);
      changedSeqs_.push_back(d.seq);
      ++count;
    } while (engine_->KillNext());
  }
  // The total belongs to the capturing side, not to the colour of the captured stones.
  if (color == 0) header_->blackKillCount = static_cast<int16_t>(header_->blackKillCount + count);
  else header_->whiteKillCount = static_cast<int16_t>(header_->whiteKillCount + count);
  return count;
}

int BKPanData::PassDol(int color) {
  if (color != 0 && color != 1) return JSEngine::JS_ERR_OUT_OF_BOARD;
  if (Full()) {
    lastError_ = BK_ERR_MOVE_LIMIT;
    return lastError_;
  }
  // A pass captures nothing, and stale seqs here would make a view remove stones again.
  changedSeqs_.clear();
  // The engine keeps the ko ban until it hears of the pass.
  engine_->Pass();
  // A pass has point 0, 0 and isStone 0, so black's code is 0x80, 0x40.
  Poco::AutoPtr<BKDolData> d(BKDolData::create(0, 0, color, 1, 0, 1, static_cast<int16_t>(header_->lastDolSeq + 1)));
  PushDolToVector(d.get());
  return 1;
}

// With lastDolSeq at 32766 the record is full, so lastDolSeq + 1 stays within 16 bits for an
// accepted move.
bool BKPanData::Full() const { return header_->lastDolSeq + 1 >= BK_MAX_MOVES; }

int BKPanData::TakeBack() { return TakeBackWork(false); }

int BKPanData::TakeBackForce() { return TakeBackWork(true); }

int BKPanData::TakeBackWork(bool force) {
  if (moves_.empty()) return 0;
  // This reference keeps the entry usable after it leaves the lists.
  Poco::AutoPtr<BKDolData> last = moves_.back();
  if (!force && !last->played) return BK_ERR_PRESET_STONE;
  changedSeqs_.clear();
  int count = 0;
  if (last->isStone) {
    // The engine goes back first; if it reports an error, the move lists and the header still hold
    // the move.
    engine_->TakeBack();
    if (engine_->GetErrorCode() != 0) {
      lastError_ = engine_->GetErrorCode();
      return lastError_;
    }
    count = engine_->TakeBackKillCount();
    for (int i = 0; i < count; ++i) {
      const int16_t s = engine_->TakeBackKillGetSeq(i);
      if (s < 0 || s >= static_cast<int>(stones_.size())) continue;
      BKDolData& d = *stones_[static_cast<size_t>(s)];
      // Stones captured by the undone move live again, and their stored codes get the alive bit
      // back.
      d.alive = 1;
      RewriteCode(d);
      changedSeqs_.push_back(d.seq);
    }
    if (last->color == 0) header_->blackKillCount = static_cast<int16_t>(header_->blackKillCount - count);
    else header_->whiteKillCount = static_cast<int16_t>(header_->whiteKillCount - count);
    stones_.pop_back();
  } else {
    engine_->TakeBackPass();
  }
  moves_.pop_back();
  moveBytes_.resize(moveBytes_.size() >= 2 ? moveBytes_.size() - 2 : 0);
  --header_->lastDolSeq;
  return count;
}

BKDolData* BKPanData::GetDol(int i) const {
  if (i < 0 || i >= static_cast<int>(moves_.size())) return nullptr;
  return const_cast<BKDolData*>(moves_[static_cast<size_t>(i)].get());
}

BKDolData* BKPanData::GetLastDol() const { return moves_.empty() ? nullptr : const_cast<BKDolData*>(moves_.back().get()); }

int BKPanData::GetLastDolColor() const {
  const int h = header_->handicapCount;
  const int n = static_cast<int>(moves_.size());
  // With 4 handicap stones and 4 moves, black counts as having just moved, whatever colour the
  // last entry has.
  if (h > 0 && n == h) return 0;
  if (n == 0) return 1;
  return moves_.back()->color;
}

// The answer comes from the header's user numbers, not from the move list.
int BKPanData::GetNextDolColor() const { return header_->turnUserNo == header_->blackUserNo ? 0 : 1; }

uint32_t BKPanData::GetTurnUserNo() const { return header_->turnUserNo; }

BKDolData* BKPanData::GetDolAlive(int col, int row) const {
  for (const auto& d : moves_)
    if (d->isStone && d->alive && d->col == col && d->row == row) return const_cast<BKDolData*>(d.get());
  return nullptr;
}

int BKPanData::GetKillDolCount(int color) const {
  return color == 0 ? header_->blackKillCount : header_->whiteKillCount;
}

void BKPanData::MakeRankdomDol2(int size, int blackCount, int whiteCount, const DolList& exclude, DolList& out) {
  MakeRandom(size, blackCount, whiteCount, exclude, out, GetRandomNum, true);
}

void BKPanData::MakeRankdomDol3(int size, int blackCount, int whiteCount, const DolList& exclude, DolList& out) {
  MakeRandom(size, blackCount, whiteCount, exclude, out, GetRandomNum, false);
}

void BKPanData::MakeRankdomDol2(int size, int blackCount, int whiteCount, const DolList& exclude, DolList& out,
                                const RandomSource& random) {
  MakeRandom(size, blackCount, whiteCount, exclude, out, random, true);
}

void BKPanData::MakeRankdomDol3(int size, int blackCount, int whiteCount, const DolList& exclude, DolList& out,
                                const RandomSource& random) {
  MakeRandom(size, blackCount, whiteCount, exclude, out, random, false);
}

void BKPanData::MakeRandom(int size, int blackCount, int whiteCount, const DolList& exclude, DolList& out,
                           const RandomSource& random, bool keepCentreFree) {
  struct Point {
    int col, row;
  };
  std::vector<Point> candidates;
  // Points count from 0: on 19 lines the centre is 9 and the loops run from 1 to 17.
  const int centre = size / 2;
  for (int c = 1; c <= size - 2; ++c)
    for (int r = 1; r <= size - 2; ++r) {
      if (keepCentreFree && (c == centre || r == centre)) continue;
      if (engine_->EnabledPutStone(c, r, 0) == 1 && engine_->EnabledPutStone(c, r, 1) == 1) candidates.push_back({c, r});
    }
  for (const auto& e : exclude) {
    if (!e) continue;
    for (auto it = candidates.begin(); it != candidates.end(); ++it)
      if (it->col == e->col && it->row == e->row) {
        // A point occurs once among the candidates, and the iterator is invalid after erase, so
        // the search stops here.
        candidates.erase(it);
        break;
      }
  }
  DolList black, white;
  auto draw = [&](int count, int color, DolList& into) {
    for (int i = 0; i < count && !candidates.empty(); ++i) {
      const int n = static_cast<int>(candidates.size());
      int k = random(n);
      // The source may return n itself (or, if broken, anything); such a draw is repeated.
      for (int tries = 0; (k < 0 || k >= n) && tries < 1000; ++tries) k = random(n);
      // After 1000 bad draws the first candidate is taken, so a broken source can't loop forever.
      if (k < 0 || k >= n) k = 0;
      const Point p = candidates[static_cast<size_t>(k)];
      // Removing the drawn point keeps black and white from sharing it.
      candidates.erase(candidates.begin() + k);
      into.push_back(Poco::AutoPtr<BKDolData>(BKDolData::create(p.col, p.row, color, 1, 1, 0, 0)));
    }
  };
  if (candidates.empty()) return;
  // Black draws first, so white is the one that comes up short when the points run out.
  draw(blackCount, 0, black);
  draw(whiteCount, 1, white);
  const size_t both = std::min(black.size(), white.size());
  // Each new stone is numbered by its place in out.
  auto append = [&out](Poco::AutoPtr<BKDolData> d) {
    d->seq = static_cast<int16_t>(out.size());
    out.push_back(d);
  };
  // Three black stones and one white come out as black, white, black, black.
  for (size_t i = 0; i < both; ++i) {
    append(black[i]);
    append(white[i]);
  }
  for (size_t i = both; i < black.size(); ++i) append(black[i]);
  for (size_t i = both; i < white.size(); ++i) append(white[i]);
}
