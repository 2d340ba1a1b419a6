#pragma once
// A button with a nine-slice background per state and an optional title label. Its size is
// the preferred size, else the normal background's size.
#include <map>

#include "platform/scene/Control.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scale9Sprite.h"

namespace varnok::scene {

class ControlButton : public Control {
 public:
  // A button showing the background (null gives an empty button).
  static Poco::AutoPtr<ControlButton> create(Scale9Sprite* background);
  // A button with a title label over the background.
  static Poco::AutoPtr<ControlButton> create(Label* title, Scale9Sprite* background);
  ControlButton();

  // Sets the background of a state; a state without one shows the normal background.
  void setBackgroundSpriteForState(Scale9Sprite* sprite, ControlState state);
  // The background of the state (the normal one when the state has none); may be null.
  Scale9Sprite* getBackgroundSpriteForState(ControlState state) const;
  // The background shown now.
  Scale9Sprite* getBackgroundSprite() const;
  void setTitleForState(const std::string& title, ControlState state);
  std::string getTitleForState(ControlState state) const;
  Label* getTitleLabel() const { return RawPtr(title_); }
  // The size the button takes; (0,0) follows the normal background.
  void setPreferredSize(const Size& size);
  const Size& getPreferredSize() const { return preferred_; }
  // When on, the button grows by 10 % while pressed.
  void setZoomOnTouchDown(bool on) { zoomOnTouchDown_ = on; }
  bool getZoomOnTouchDown() const { return zoomOnTouchDown_; }
  // When on (default), backgrounds are stretched to the button's size.
  void setAdjustBackgroundImage(bool on) { adjustBackground_ = on; needsLayout(); }

  void setHighlighted(bool on) override;
  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onTouchCancelled(Touch* touch, Event* event) override;
  std::string describe() const override { return "ControlButton"; }

 protected:
  void needsLayout() override;

 private:
  std::map<ControlState, Scale9SpritePtr> backgrounds_;
  std::map<ControlState, std::string> titles_;
  LabelPtr title_;
  Size preferred_;
  bool zoomOnTouchDown_ = true;
  bool adjustBackground_ = true;
  float scaleBeforeZoom_ = 1.f;
};

using ControlButtonPtr = Poco::AutoPtr<ControlButton>;

}  // namespace varnok::scene
