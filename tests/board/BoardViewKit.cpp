/*
 * Drives a board view through a scene that no person watches and reports the results as text a
 * test can compare. A screen object builds the harness, the scene and the view, then turns taps on
 * board points into touches at world positions. The view answers through its delegate, which
 * appends one line per call to a shared list, so the list also shows the order of calls. Board
 * state is read twice, once from the stone sprites and once from the record, and a checker
 * compares both with the engine. Asset search paths are process-wide state, changed while a screen
 * lives and put back when it dies.
 */
#include "BoardViewKit.h"

#include <sstream>

#include "engine/JSMain.h"
#include "platform/core/Assets.h"
#include "platform/scene/ScrollView.h"

using namespace varnok::scene;

namespace boardtest {

namespace {
// Joins the numbers with commas and no trailing one: {1, 3} gives "1,3". An empty list gives an
// empty string, so a move without changes ends in "changed=".
std::string Seqs(const std::vector<int16_t>& v) {
  std::ostringstream o;
  for (size_t i = 0; i < v.size(); ++i) o << (i ? "," : "") << v[i];
  return o.str();
}
}  // namespace

int Recorder::Count(const std::string& name) const { return static_cast<int>(Named(name).size()); }

std::vector<std::string> Recorder::Named(const std::string& name) const {
  std::vector<std::string> out;
  // A line matches when it is exactly the name or the name followed by a space. The space keeps
  // "onPutDol" from also collecting "onPutDol1st" and "onPutDolRefused" lines.
  for (const auto& c : calls)
    if (c == name || c.rfind(name + " ", 0) == 0) out.push_back(c);
  return out;
}

void Recorder::onPutDol1st(BKPanView*, bool onExisting) {
  calls.push_back(std::string("onPutDol1st ") + (onExisting ? "existing" : "new"));
}
void Recorder::onPrePutDol(BKPanView*, int col, int row, int color, const std::vector<int16_t>& changed) {
  calls.push_back("onPrePutDol " + std::to_string(col) + "," + std::to_string(row) + " c=" + std::to_string(color) +
                  " changed=" + Seqs(changed));
}
void Recorder::onPutDol(BKPanView*, bool flag, int, int seq, uint8_t a, uint8_t b,
                        const std::vector<int16_t>& changed) {
  // The codes are uint8_t, and std::to_string prints them as decimal numbers, not characters: 0x84
  // appears as a=132. The remaining time is left out of the line.
  calls.push_back("onPutDol flag=" + std::to_string(flag ? 1 : 0) + " seq=" + std::to_string(seq) +
                  " a=" + std::to_string(a) + " b=" + std::to_string(b) + " changed=" + Seqs(changed));
}
void Recorder::onCantPutDol(BKPanView*) { calls.push_back("onCantPutDol"); }
void Recorder::onPassDol(BKPanView*, int seq, uint8_t, uint8_t, bool flag, int) {
  calls.push_back("onPassDol seq=" + std::to_string(seq) + " flag=" + std::to_string(flag ? 1 : 0));
}
void Recorder::onCalcEnd(BKPanView*) { calls.push_back("onCalcEnd"); }
void Recorder::onTouchPan(BKPanView*) { calls.push_back("onTouchPan"); }
void Recorder::onTouchCurtainPan(BKPanView*) { calls.push_back("onTouchCurtainPan"); }
void Recorder::onTouchPanPoint(BKPanView*, BKPoint* p) {
  calls.push_back("onTouchPanPoint " + std::to_string(p->col) + "," + std::to_string(p->row));
}
void Recorder::onTouchPanPointAfter(BKPanView*, BKPoint* p) {
  calls.push_back("onTouchPanPointAfter " + std::to_string(p->col) + "," + std::to_string(p->row));
}
void Recorder::onPutDolRefused(BKPanView*, int col, int row, int color, int code, bool flag) {
  calls.push_back("onPutDolRefused " + std::to_string(col) + "," + std::to_string(row) + " c=" +
                  std::to_string(color) + " code=" + std::to_string(code) + " flag=" + std::to_string(flag ? 1 : 0));
}

// Fills the first two fields of Options by position, so size and direct must stay first there, in
// this order.
BoardScreen::BoardScreen(int size, bool direct) : BoardScreen(Options{size, direct}) {}

BoardScreen::BoardScreen(const Options& o) {
  // The large pictures, as start-up chooses them on a large screen.
  auto& assets = varnok::platform::Assets::Shared();
  // Saved before anything changes them, because the destructor puts exactly these values back for
  // the tests that follow.
  savedPaths_ = assets.SearchPaths();
  savedGenerated_ = assets.GeneratedRoot();
  if (o.art) {
    assets.AddSearchPath("images/large");
  } else {
    assets.SetSearchPaths({});
    assets.SetGeneratedRoot("");
  }
  const Size design = o.landscape ? Size(1920, 1080) : Size(1080, 1920);
  harness_ = std::make_unique<testkit::Harness>(design, design);
  Scene* scene = harness_->runEmptyScene();
  if (o.plain) {
    // The AutoPtr adopts the reference from create and gives it up when this branch ends. Later
    // access to the record goes through the view.
    Poco::AutoPtr<BKPanData> record(BKPanData::create(o.size));
    view_ = BKPanView::createWithRecord(record.get(), false);
    view_->SetIgnoreGameState(true);  // no players, so no turn check
  } else {
    view_ = BKPanView::createTrainBig(o.size);
  }
  // The view gets the address of a member of this object, so the destructor has to clear it before
  // rec goes away.
  view_->SetDelegate(&rec);
  view_->SetDirectPutFlag(o.direct);
  view_->setScale(o.scale);
  // The side as it appears on screen, after scaling: a picture 1000 wide at scale 0.9 gives 900,
  // and (1080 - 900) / 2 = 90 then centres it on the short axis.
  const float side = view_->getContentSize().width * o.scale;
  if (o.inScrollView) {
    auto sv = ScrollView::create(Size(side, side));
    sv->setDirection(ScrollDirection::Vertical);
    // The container is twice as high as the window, which leaves one board height of travel for a
    // vertical drag.
    sv->setContainerSize(Size(side, side * 2));
    sv->setPosition(o.landscape ? Vec2(0, (1080 - side) / 2) : Vec2((1080 - side) / 2, 540));
    sv->getContainer()->addChild(RawPtr(view_));
    view_->setPosition(0, 0);
    scene->addChild(RawPtr(sv));
    // duplicate() adds a reference that scroll_ then owns, so the pointer stays valid after the
    // local sv is gone.
    scroll_ = NodePtr(sv.duplicate());
  } else {
    view_->setPosition(o.landscape ? Vec2(0, (1080 - side) / 2) : Vec2((1080 - side) / 2, 540));
    scene->addChild(RawPtr(view_));
  }
  view_->SetLockFlag(false);
}

// The order matters: the delegate is cleared while rec still exists, the node references go before
// the harness, and the asset paths come back last.
BoardScreen::~BoardScreen() {
  if (view_) view_->SetDelegate(nullptr);
  view_ = nullptr;
  scroll_ = nullptr;
  harness_.reset();
  varnok::platform::Assets::Shared().SetSearchPaths(savedPaths_);
  varnok::platform::Assets::Shared().SetGeneratedRoot(savedGenerated_);
}

// Converts at the moment of the call, so the result follows the view's scale and any scrolling.
// The point must exist on the board, since it is dereferenced at once.
Vec2 BoardScreen::World(int col, int row) const {
  const BKPoint* p = view_->GetBKPointByColRow(col, row);
  return view_->convertToWorldSpace(p->centre);
}

void BoardScreen::Tap(int col, int row, int touchId) { testkit::TapAt(World(col, row), touchId); }

void BoardScreen::Preset(const std::vector<std::string>& diagram) {
  for (const auto& s : ParseDiagram(diagram)) view_->PrevPutDolColor(s.col, s.row, s.color);
}

std::vector<std::string> BoardScreen::Shown() const {
  const int n = view_->GetSize();
  std::vector<std::string> rows(static_cast<size_t>(n), std::string(static_cast<size_t>(n), '.'));
  Node* board = view_->GetBoardImage();
  for (const auto& c : board->getChildren()) {
    // The board picture has other children too, such as the pass banner. Only stone sprites that
    // sit on a point are drawn into the diagram.
    auto* s = dynamic_cast<BKDolSprite*>(RawPtr(c));
    if (!s || !s->GetPoint()) continue;
    // Lower case needs both conditions: a sprite at full opacity prints as a capital even when the
    // view calls it tentative.
    const bool tentative = s == view_->GetTentativeDol() && s->getOpacity() < 255;
    char ch = s->GetColor() == 0 ? 'X' : 'O';
    if (tentative) ch = static_cast<char>(ch == 'X' ? 'x' : 'o');
    // Row 0 is the bottom line of the board but the last string of the diagram: on a 9-line board,
    // row 1 goes to string 7.
    rows[static_cast<size_t>(n - 1 - s->GetPoint()->row)][static_cast<size_t>(s->GetPoint()->col)] = ch;
  }
  return rows;
}

// Passes and captured stones stay in the move list, so both are filtered out here. A later stone
// on a captured point is then the only one drawn.
std::vector<std::string> BoardScreen::Recorded() const {
  const int n = view_->GetSize();
  std::vector<std::string> rows(static_cast<size_t>(n), std::string(static_cast<size_t>(n), '.'));
  for (const auto& d : record()->Moves())
    if (d->isStone && d->alive)
      rows[static_cast<size_t>(n - 1 - d->row)][d->col] = d->color == 0 ? 'X' : 'O';
  return rows;
}

std::string CheckSpritesMatchRecord(const BKPanView& view) {
  std::ostringstream out;
  const BKPanData* record = view.GetPanData();
  const int n = view.GetSize();
  // Sprites on the board picture, by point.
  std::vector<std::vector<const BKDolSprite*>> shown(static_cast<size_t>(n * n));
  for (const auto& c : view.GetBoardImage()->getChildren()) {
    auto* s = dynamic_cast<const BKDolSprite*>(RawPtr(c));
    // A tentative stone has no entry in the record yet and would count as a surplus stone.
    if (!s || s == view.GetTentativeDol()) continue;
    if (!s->GetPoint()) {
      out << "a stone sprite without a point; ";
      continue;
    }
    shown[static_cast<size_t>(s->GetPoint()->row * n + s->GetPoint()->col)].push_back(s);
  }
  // The view keeps one sprite for each move, passes and captured stones included, so the two lists
  // must be equally long.
  if (view.GetDolSprites().size() != record->Moves().size())
    out << "sprites " << view.GetDolSprites().size() << " != moves " << record->Moves().size() << "; ";
  const JSEngine::JSMain* engine = record->Engine();
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col) {
      const auto& here = shown[static_cast<size_t>(row * n + col)];
      const BKDolData* d = record->GetDolAlive(col, row);
      // A seq of 0 or more means the engine has a stone on the point; a negative one means it is
      // empty.
      const bool inEngine = engine->GetSeq(col, row) >= 0;
      if (inEngine != (d != nullptr)) out << "(" << col << "," << row << ") engine and record differ; ";
      if (!d) {
        if (!here.empty()) out << "(" << col << "," << row << ") shows a stone the record lacks; ";
        continue;
      }
      // Leaves the point here because the checks below read here[0] and assume it is the only
      // sprite.
      if (here.size() != 1) {
        out << "(" << col << "," << row << ") shows " << here.size() << " stones; ";
        continue;
      }
      const BKDolSprite* s = here[0];
      if (s->GetColor() != d->color) out << "(" << col << "," << row << ") colour differs; ";
      if (s->GetSeq() != d->seq) out << "(" << col << "," << row << ") seq " << s->GetSeq() << " != " << d->seq << "; ";
      if (s->getPosition().distance(s->GetPoint()->centre) > 1e-3f) out << "(" << col << "," << row << ") off centre; ";
      // The range test comes first, so a seq beyond the sprite list is reported and not used as an
      // index.
      if (static_cast<size_t>(d->seq) >= view.GetDolSprites().size() ||
          RawPtr(view.GetDolSprites()[static_cast<size_t>(d->seq)]) != s)
        out << "(" << col << "," << row << ") not the sprite of its seq; ";
    }
  return out.str();
}

std::vector<DiagramStone> ParseDiagram(const std::vector<std::string>& rows) {
  std::vector<DiagramStone> black, white;
  const int n = static_cast<int>(rows.size());
  for (int i = 0; i < n; ++i) {
    int col = 0;
    for (char ch : rows[static_cast<size_t>(i)]) {
      // A space does not advance the column, so "X . O" and "X.O" mean the same.
      if (ch == ' ') continue;
      // The number of strings sets the board height. In a 9-string diagram, "XO.O....." as string
      // 7 gives row 1: black at column 0, white at columns 1 and 3. Characters other than X and O
      // count as empty points.
      if (ch == 'X') black.push_back({col, n - 1 - i, 0});
      if (ch == 'O') white.push_back({col, n - 1 - i, 1});
      ++col;
    }
  }
  black.insert(black.end(), white.begin(), white.end());
  return black;
}

}  // namespace boardtest
