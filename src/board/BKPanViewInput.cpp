// The board view's touch handling, pre-placement and forbidden points.
#include <cmath>

#include "board/BKPanView.h"
#include "device/DeviceServices.h"
#include "platform/core/Log.h"
#include "platform/scene/Actions.h"
#include "platform/scene/Director.h"
#include "platform/scene/DrawNode.h"
#include "platform/scene/ScrollView.h"
#include "ui/NodeHelpers.h"
#include "ui/SpriteFactory.h"

using namespace varnok::scene;

namespace {

// A touch that travels this far from where it began is a drag, never a tap.
constexpr float kMoveThreshold = 25.f;
// A touch that travels this far vertically is scrolling the board's scroll view.
constexpr float kScrollThreshold = 30.f;

}  // namespace

// Attaches the view to input. Gaining a parent finds the nearest enclosing ScrollView and
// registers the touch listener once; a null parent undoes both. The listener's lambdas capture
// this without holding a reference, so it must be removed when the view leaves the tree.
void BKPanView::setParent(Node* parent) {
  Layer::setParent(parent);
  if (parent) {
    scroll_ = nullptr;
    for (Node* p = parent; p; p = p->getParent())
      if (auto* s = dynamic_cast<ScrollView*>(p)) {
        scroll_ = s;
        break;
      }
    // Moving from one parent straight to another keeps the listener already registered; a second
    // one would deliver each touch twice. Only scroll_ is refreshed in that case.
    if (listener_) return;
    listener_ = EventListenerTouchAllAtOnce::create();
    listener_->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) { OnTouchesBegan(t); };
    listener_->onTouchesMoved = [this](const std::vector<Touch*>& t, Event*) { OnTouchesMoved(t); };
    listener_->onTouchesEnded = [this](const std::vector<Touch*>& t, Event*) { OnTouchesEnded(t); };
    listener_->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event*) { OnTouchesCancelled(t); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(RawPtr(listener_), 1);
  } else {
    scroll_ = nullptr;
    RemoveListener();
  }
}

// Also forgets the followed finger, because its end can no longer arrive; a stale tracking_ would
// make OnTouchesBegan ignore touches after the view is added again. The dispatcher is only asked
// when a director still exists.
void BKPanView::RemoveListener() {
  if (!listener_) return;
  if (Director* d = Director::existing()) d->getEventDispatcher()->removeEventListener(RawPtr(listener_));
  listener_ = nullptr;
  tracking_ = false;
  trackedId_ = -1;
}

void BKPanView::OnTouchesBegan(const std::vector<Touch*>& touches) {
  if (touches.empty()) return;
  VLOG("BKPanView::ccTouchesBegan pTouches count %d SimulTouchCount %d", static_cast<int>(touches.size()),
       SimulTouchCount);
  const Touch* t = touches.front();
  VLOG("BKPanView::ccTouchesBegan %d", t->getId());
  // A second finger while one is followed changes nothing: the first finger's end decides.
  if (tracking_) return;
  tracking_ = true;
  trackedId_ = t->getId();
  startLocation_ = t->getLocation();
  moved_ = false;
  scrolling_ = false;
}

void BKPanView::OnTouchesMoved(const std::vector<Touch*>& touches) {
  if (touches.empty()) return;
  const Touch* t = touches.front();
  if (!tracking_ || t->getId() != trackedId_) return;
  // Both flags stick until the touch ends or is cancelled, so dragging back to the start does not
  // turn the gesture into a tap again. A move of (15, 20) has length 25 and sets moved_, but its
  // vertical 20 is below 30, so scrolling_ stays false.
  if (t->getLocation().distance(t->getStartLocation()) >= kMoveThreshold) moved_ = true;
  if (std::fabs(t->getLocation().y - startLocation_.y) >= kScrollThreshold) scrolling_ = true;
}

void BKPanView::OnTouchesCancelled(const std::vector<Touch*>& touches) {
  if (touches.empty()) return;
  if (!tracking_ || touches.front()->getId() != trackedId_) return;
  tracking_ = false;
  trackedId_ = -1;
  moved_ = scrolling_ = false;
}

// Turns a finished tap into a move by passing it through a chain of gates: not a drag, inside the
// view, owner told, overlay or pass banner dismissed, not locked, game running, local user's turn.
// The order matters, since the owner hears of the tap even when a later gate drops it.
void BKPanView::OnTouchesEnded(const std::vector<Touch*>& touches) {
  if (touches.empty()) return;
  const Touch* t = touches.front();
  if (!tracking_ || t->getId() != trackedId_) return;
  // Tracking is released before the early returns below, so that whichever gate stops this touch,
  // the next one can begin.
  trackedId_ = -1;
  tracking_ = false;
  if (scrolling_) {
    scrolling_ = false;
    moved_ = false;
    return;
  }
  Node* parent = getParent();
  if (!parent) return;
  if (moved_) {
    moved_ = false;
    return;
  }
  const Vec2 world = t->getLocation();
  // Points are looked up in the parent's space, as GetBKPointByPoint expects, while the bounds
  // test below takes the world position.
  const Vec2 location = parent->convertToNodeSpace(world);
  if (!ContainsPointInNodeInWorld(this, world)) return;
  BKPoint* point = GetBKPointByPoint(location);
  // The view stays alive through the owner's calls, whatever they do to its parent.
  Poco::AutoPtr<BKPanView> keep(this, true);
  if (delegate_) {
    if (MyCurtainFlag) delegate_->onTouchCurtainPan(this);
    else delegate_->onTouchPan(this);
    if (point) delegate_->onTouchPanPoint(this, point);
  }
  // The tap that hides the marks is used up by doing so and places no stone.
  if (overlayTap_ && checkerShown_) {
    ViewSingleCheckerVector(false, false);
    return;
  }
  // On the large board the tap only dismisses the banner; on the small one it carries on and may
  // also place a stone.
  if (passSprite_) {
    RemovePassDolSprite(false);
    if (!MySmallFlag) return;
  }
  if (MyLockFlag) {
    if (point && delegate_) delegate_->onTouchPanPointAfter(this, point);
    return;
  }
  if (!ignoreGameState_ && record_ && record_->Header()->gameState >= kGameStateOver) return;
  // Turn check for a real game: the last stone must be the opponent's and the record's turn user
  // must be the local player. With myColor_ 0 (black), the last colour has to be 1 and turnUserNo
  // has to equal blackUserNo. A myColor_ of 2 never gets past this block.
  if (!testMode_ && !ignoreGameState_ && record_) {
    const PanInfo2* h = record_->Header();
    if (myColor_ == 0 && !(record_->GetLastDolColor() == 1 && h->turnUserNo == h->blackUserNo)) return;
    if (myColor_ == 1 && !(record_->GetLastDolColor() == 0 && h->turnUserNo == h->whiteUserNo)) return;
    if (myColor_ != 0 && myColor_ != 1) return;
  }
  PrePutDol(location);
  if (point && delegate_) delegate_->onTouchPanPointAfter(this, point);
}

// Applies a tap according to the mode. Forbidden points are checked first, then preset placement,
// then direct placement; what remains is two-step placement, which only shows a tentative stone
// and leaves the record alone until PutDol2Step.
void BKPanView::PrePutDol(const Vec2& location) {
  if (MyLockFlag || MyCurtainFlag || !record_) return;
  BKPoint* point = GetBKPointByPoint(location);
  if (point) {
    VLOG("BKPanView::PrePutDol02 Col=%d Row=%d)", point->col, point->row);
    for (const auto& e : prevent_) {
      if (e->col != point->col || e->row != point->row) continue;
      // In test mode an entry blocks only its own colour and answers with the pulsing shield, so
      // the search goes on past entries of the other colour. Otherwise an entry blocks both
      // colours without any sign.
      if (testMode_) {
        if (e->color != currentColor_) continue;
        PlayShield(point->col, point->row);
        return;
      }
      VLOG("Prevent put dol col=%d row=%d", point->col, point->row);
      return;
    }
  }
  if (presetPut_) {
    if (point) PrevPutDol(point->col, point->row);
    return;
  }
  if (directPut_) {
    if (!testMode_ && !isOnline()) {
      if (delegate_) delegate_->onCantPutDol(this);
      return;
    }
    // An illegal point ends here silently: the record refuses it and nothing is drawn.
    if (point) PutDolByBKPoint(point, currentColor_, false, false);
    return;
  }
  if (passSprite_) {
    RemovePassDolSprite(false);
    return;
  }
  if (!point) return;
  // The previous tentative stone and pending point go before the new point is judged, so a refused
  // tap leaves nothing behind that PutDol2Step could confirm.
  RemoveTentative();
  pending_ = nullptr;
  // Anything but 1 means the record would refuse the move. An occupied point gets its stone
  // highlighted; an empty but illegal one, such as ko or suicide, shows nothing.
  if (record_->ChecktDol(point->col, point->row, currentColor_) != 1) {
    if (BKDolSprite* alive = GetAliveDolSprite(point->col, point->row)) {
      alive->AddPrevDolRect();
      // Shares the sprite already on the board. The flag below records that it is a real stone, so
      // clearing the tentative stone must not be treated as removing a temporary sprite.
      tentative_ = BKDolSpritePtr(alive, true);
      tentativeIsExisting_ = true;
      if (delegate_) delegate_->onPutDol1st(this, true);
    }
    return;
  }
  pending_ = point;
  VLOG("Col = %2d, Row = %2d, pt=%5.0f %5.0f rect %5.0f %5.0f %5.0f %5.0f", point->col, point->row, location.x,
       location.y, point->hit.origin.x, point->hit.origin.y, point->hit.size.width, point->hit.size.height);
  // The sprite takes the number of moves so far as its seq, which is the index the move would get
  // if confirmed.
  BKDolSpritePtr s = NewDolSprite(currentColor_, static_cast<int>(record_->Moves().size()));
  s->AddPrevDolRect();
  PlaceDolSprite(RawPtr(s), point);
  s->setOpacity(100);
  tentative_ = s;
  tentativeIsExisting_ = false;
  if (delegate_) delegate_->onPutDol1st(this, false);
}

void BKPanView::PushPreventDolVector(int col, int row, int color) {
  prevent_.push_back(Poco::AutoPtr<BKCoord>(BKCoord::create(col, row, color)));
}

// Rebuilds the shields from prevent_, one per entry in the same order, because PlayShield pairs
// the two lists by index. Entries pushed later have no shield until this is called again.
void BKPanView::AddSinglePreventDolVector() {
  for (auto& s : shields_) s->removeFromParent();
  shields_.clear();
  if (!board_) return;
  for (const auto& e : prevent_) {
    const BKPoint* p = GetBKPointByColRow(e->col, e->row);
    SpritePtr shield = createSprite(e->color == 0 ? "icon_death_black.png" : "icon_death_white.png");
    if (!shield) {
      // A red cross in a ring, drawn when the picture is missing.
      shield = Sprite::create();
      shield->setContentSize(Size(60, 60));
      auto d = DrawNode::create();
      d->setContentSize(Size(60, 60));
      d->drawDot(Vec2(30, 30), 28, Color4B(200, 30, 30, 255));
      // The smaller disc in the stone's colour covers the middle of the red one, leaving a ring 6
      // units wide.
      d->drawDot(Vec2(30, 30), 22, e->color == 0 ? Color4B(30, 30, 34, 255) : Color4B(246, 246, 242, 255));
      d->drawSegment(Vec2(16, 16), Vec2(44, 44), 4, Color4B(200, 30, 30, 255));
      d->drawSegment(Vec2(16, 44), Vec2(44, 16), 4, Color4B(200, 30, 30, 255));
      shield->addChild(RawPtr(d));
    }
    const float h = shield->getContentSize().height;
    shield->setAnchorPoint(Vec2(0.5f, 0.5f));
    if (p) shield->setPosition(p->centre);
    // Makes the shield 0.6 of a spacing high whatever the picture's size: with spacing 50 and
    // height 60 the scale is 0.5, so it appears 30 high.
    if (h > 0) shield->setScale(spacing_ / h * 0.6f);
    shield->setOpacity(200);
    board_->addChild(RawPtr(shield), 16);
    shields_.push_back(shield);
  }
}

void BKPanView::ClearPreventDolVector() {
  prevent_.clear();
  for (auto& s : shields_) s->removeFromParent();
  shields_.clear();
}

// Pulses the shield of a forbidden point for the current colour. Only indexes present in both
// lists are visited, so entries without a drawn shield are skipped.
void BKPanView::PlayShield(int col, int row) {
  for (size_t i = 0; i < prevent_.size() && i < shields_.size(); ++i) {
    if (prevent_[i]->col != col || prevent_[i]->row != row || prevent_[i]->color != currentColor_) continue;
    Sprite* s = RawPtr(shields_[i]);
    const float h = s->getContentSize().height;
    const float base = h > 0 ? spacing_ / h * 0.6f : 1.f;
    // A repeated tap may arrive in mid-pulse, so the running action is stopped and the resting
    // scale restored first. It is recomputed with the formula used when the shield was made, not
    // read from the sprite. Three pulses of 0.2 s up and 0.2 s down last 1.2 s.
    s->stopAllActions();
    s->setScale(base);
    s->runAction(Repeat::create(Sequence::create({ScaleTo::create(0.2f, base * 1.4f).get(),
                                                  ScaleTo::create(0.2f, base).get()})
                                    .get(),
                                3)
                     .get());
    return;
  }
}
