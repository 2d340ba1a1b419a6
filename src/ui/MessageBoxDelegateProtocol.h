#pragma once
// What a screen implements to hear the answer of a message box; the identifier is the one the
// screen chose when it opened the box. Every operation does nothing by default.
class MessageBoxDelegateProtocol {
 public:
  virtual ~MessageBoxDelegateProtocol() = default;
  // The confirm button (or Back) of a one-button box.
  virtual void onMsgBoxClose(int /*id*/) {}
  // OK of an OK/Cancel box.
  virtual void onMsgBoxOk(int /*id*/) {}
  // Cancel (or Back) of an OK/Cancel box.
  virtual void onMsgBoxCancel(int /*id*/) {}
};
