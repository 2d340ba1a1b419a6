#pragma once
// Device services of a desktop machine: answers from the deployment settings and the
// environment, and logs the requests for outside pages and downloads.
#include <functional>
#include <string>

#include "device/DeviceServices.h"

namespace varnok::platform {

// Settings read (all optional): device.language, device.country, device.operator,
// device.store.type, device.os.version, device.target.sdk, device.app.version,
// device.edition (1 academy edition, the default), device.online, device.push.id, data.dir.
class DesktopDevice : public DeviceServices {
 public:
  std::string getMyPackageDataPath() override;
  int GetStoreType() override;
  std::string GetDeviceID() override;
  std::string GetMyGcmRegId() override;
  std::string GetOperatorName() override;
  std::string GetAppVersionName() override;
  std::string GetCountrylso() override;
  std::string GetLanguage() override;
  int GetMyVersionNumber() override;
  int GetMyTargetSDKVersion() override;
  bool isOnline() override;
  void setOrientationDevice(int orientation) override;
  void downloadUpdateAPK(const std::string& location, const std::string& fileName) override;
  void removeDownloadUpdateAPK(const std::string& fileName) override;
  void GotoUpgradePage() override;
  void MoveToPellaron2() override;
  // xdg-open with the address as its one argument (no shell), on a desktop with a display;
  // false without a display or without xdg-open.
  bool OpenUrl(const std::string& url) override;
  int IsEduAppFlag() override;

  // The last orientation asked for (0 portrait, 1 landscape; -1 before any request).
  int RequestedOrientation() const { return orientation_; }
  // Who turns the screen when an orientation is asked for (the desktop window); none by default.
  void SetOrientationListener(std::function<void(int)> listener) { listener_ = std::move(listener); }

 private:
  int orientation_ = -1;
  std::function<void(int)> listener_;
  std::string deviceId_;
};

}  // namespace varnok::platform
