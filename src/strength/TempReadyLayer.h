#pragma once
// The ready screen between the test screen and play: the student's name, Yes to play, No to
// leave. Back leaves too (it closes the test, so no locked board is left behind).
#include <string>

#include "groups/TestGroupInfo.h"
#include "platform/scene/Label.h"
#include "ui/ModalLayer.h"

class TempReadyDelegateProtocol {
 public:
  virtual ~TempReadyDelegateProtocol() = default;
  // Yes: the student is ready.
  virtual void onTempReadyClose() {}
  // No (or Back): leave the test.
  virtual void onTempReadyExit() {}
};

class TempReadyLayer : public ModalLayer {
 public:
  // The ready screen for the student (the name shown is the student's).
  static Poco::AutoPtr<TempReadyLayer> create(TestUserInfo* student);

  void SetDelegate(TempReadyDelegateProtocol* d) { m_Delegate = d; }
  // Back tells the delegate as No does, then removes the screen.
  void onBackKey() override;

  varnok::scene::Node* GetYesButton() const { return m_Yes; }
  varnok::scene::Node* GetNoButton() const { return m_No; }
  varnok::scene::Label* GetNameLabel() const { return m_Name; }
  std::string describe() const override { return "TempReadyLayer"; }

 protected:
  bool WantsDimLayer() const override { return false; }

 private:
  TempReadyLayer() = default;
  void Build();
  void Answer(bool ready);

  Poco::AutoPtr<TestUserInfo> m_Student;
  TempReadyDelegateProtocol* m_Delegate = nullptr;
  varnok::scene::Node* m_Yes = nullptr;
  varnok::scene::Node* m_No = nullptr;
  varnok::scene::Label* m_Name = nullptr;
  bool m_Answered = false;
};
