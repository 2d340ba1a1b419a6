#pragma once
// What a screen implements to hear the answer of a slide-down bar, reported once the bar has
// slid out. Every operation does nothing by default.
class SliderMsgBoxDelegateProtocol {
 public:
  virtual ~SliderMsgBoxDelegateProtocol() = default;
  // The confirm button, or the bar slid out without a button (replaced or removed).
  virtual void onSliderMsgBoxClose(int /*id*/) {}
  // The accept button.
  virtual void onSliderMsgBoxOk(int /*id*/) {}
  // The reject button.
  virtual void onSliderMsgBoxCancel(int /*id*/) {}
};
