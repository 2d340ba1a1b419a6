#pragma once
// The update download's popup: a gauge and "12.3%" while the device downloads the package.
// One popup exists per process; the device's callback (from any thread) writes its state and
// progress, the popup reads them on the main thread every 0.05 s. The download ends in one of
// two ways: installed (state 10) or failed (a failure state, or no progress for a while).
#include <atomic>
#include <functional>
#include <string>

#include "device/DeviceServices.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "ui/ModalLayer.h"

// Whether a name from the server may name the update package on the device: a plain file name
// (letters, digits, '.', '_', '-'; no path, not starting with a dot) of at most 64 characters
// ending in ".apk".
bool IsUpdatePackageFileName(const std::string& name);

class DownloadPopupLayer : public ModalLayer, public DownloadProgressReceiver {
 public:
  // Download states the device reports.
  static constexpr int StateProgress = 4;
  static constexpr int StateDone = 5;
  static constexpr int StateInstall = 10;
  static constexpr int StateFailed = 16;
  static constexpr float kPollSeconds = 0.05f;
  // Seconds without any news from the device after which the download counts as failed.
  static constexpr float kStallSeconds = 30.f;

  // The process-wide popup, made on first use (and receiving the device's callback).
  static DownloadPopupLayer* getInstance();
  // Removes the popup from its parent and forgets it.
  static void removeInstance();

  // Scales the bar to f (0..1) and shows "%0.1f%%" of f x 100.
  void setGage(float fraction);
  // The device's callback; any thread.
  void onDownloadState(int state, float fraction) override;
  int GetState() const { return m_State.load(); }
  float GetProgress() const { return m_Progress.load(); }

  // Polls every 0.05 s: progress moves the gauge; install calls onInstall; a failure state or
  // kStallSeconds without news calls onFailed. Either ends the polling.
  void StartPolling(std::function<void()> onInstall, std::function<void()> onFailed);

  varnok::scene::Label* GetPercentLabel() const { return m_Label; }
  varnok::scene::Sprite* GetBar() const { return m_Bar; }
  std::string describe() const override { return "DownloadPopupLayer"; }

 protected:
  DownloadPopupLayer();
  ~DownloadPopupLayer() override;
  void onBackKey() override {}  // the download cannot be cancelled from here

 private:
  void Poll(float dt);
  std::atomic<int> m_State{0};
  std::atomic<float> m_Progress{0.f};
  std::atomic<unsigned> m_News{0};
  unsigned m_SeenNews = 0;
  float m_Quiet = 0;
  std::function<void()> m_OnInstall, m_OnFailed;
  varnok::scene::Sprite* m_Bar = nullptr;
  varnok::scene::Label* m_Label = nullptr;
};
