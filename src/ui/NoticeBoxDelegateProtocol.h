#pragma once
// What a screen implements to hear that the last notice of a notice box was dismissed.
class NoticeBoxDelegateProtocol {
 public:
  virtual ~NoticeBoxDelegateProtocol() = default;
  virtual void onMsgBoxClose() {}
};
