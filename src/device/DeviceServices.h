#pragma once
// What the core asks of the device's side: language, paths, identifiers, versions, pages and
// the update download. Every operation has the documented default when the device cannot say.
#include <memory>
#include <string>

class DeviceServices {
 public:
  virtual ~DeviceServices() = default;
  // Where the package's data lives (the territory library sits under lib/); default empty.
  virtual std::string getMyPackageDataPath() { return ""; }
  // The store the app came from; default -1.
  virtual int GetStoreType() { return -1; }
  // A stable device identifier; default empty.
  virtual std::string GetDeviceID() { return ""; }
  // The push registration id; default empty.
  virtual std::string GetMyGcmRegId() { return ""; }
  // The network operator's name; default empty.
  virtual std::string GetOperatorName() { return ""; }
  // The app's version name; default "1.0.9".
  virtual std::string GetAppVersionName() { return "1.0.9"; }
  // The device's country code; default "us".
  virtual std::string GetCountrylso() { return "us"; }
  // The device's language code; default "ko".
  virtual std::string GetLanguage() { return "ko"; }
  // The OS version number; default -1.
  virtual int GetMyVersionNumber() { return -1; }
  // The target SDK version; default -1.
  virtual int GetMyTargetSDKVersion() { return -1; }
  // Whether the device is online; default true.
  virtual bool isOnline() { return true; }
  // Asks for portrait (0) or landscape (1).
  virtual void setOrientationDevice(int orientation) { (void)orientation; }
  // Starts the update download to the full location, saved under fileName.
  virtual void downloadUpdateAPK(const std::string& location, const std::string& fileName) {
    (void)location; (void)fileName;
  }
  // Removes a downloaded update file.
  virtual void removeDownloadUpdateAPK(const std::string& fileName) { (void)fileName; }
  // Opens the store's upgrade page.
  virtual void GotoUpgradePage() {}
  // Opens the partner page.
  virtual void MoveToPellaron2() {}
  // 1 in the academy edition, else 0; default 0.
  virtual int IsEduAppFlag() { return 0; }
  // Opens the address (a file:// page) in the system's browser; false when the device has
  // none (default), and the caller shows the address instead.
  virtual bool OpenUrl(const std::string& url) {
    (void)url;
    return false;
  }
};

// The installed device services; a DeviceServices with the defaults until one is installed.
DeviceServices& Device();
// Installs the device services used from now on (null restores the defaults).
void InstallDeviceServices(std::shared_ptr<DeviceServices> services);

// Free forms that the screens call.
std::string getMyPackageDataPath();
int GetStoreType();
std::string GetDeviceID();
std::string GetMyGcmRegId();
std::string GetOperatorName();
std::string GetAppVersionName();
std::string GetCountrylso();
std::string GetLanguage();
int GetMyVersionNumber();
int GetMyTargetSDKVersion();
bool isOnline();
void setOrientationDevice(int orientation);
void downloadUpdateAPK(const std::string& location, const std::string& fileName);
// Passes the stored "UpgradeFile" on when it is not empty, then empties it.
void removeDownloadUpdateAPK();
void removeDownloadUpdateAPK(const std::string& fileName);
void GotoUpgradePage();
// The text argument is ignored; opens the upgrade page.
void GotoUpdateServer(const std::string& ignored);
void MoveToPellaron2();
bool OpenUrl(const std::string& url);

namespace NativeUtils {
int IsEduAppFlag();
}

// Receives the update download's progress: state, then done and total bytes.
class DownloadProgressReceiver {
 public:
  virtual ~DownloadProgressReceiver() = default;
  // state as reported; fraction done/total for state 4, 1.0 for state 5, else 0.
  virtual void onDownloadState(int state, float fraction) = 0;
};
// Sets the popup that receives the download callback (not owned; null detaches).
void SetDownloadProgressReceiver(DownloadProgressReceiver* receiver);
// The device's callback for the update download.
void OnDownloadApkCallback(int state, int done, int total);
