/*
 * Routes the free device functions to one process-wide services object, and download progress back
 * to one receiver. Calls go out through Device(), which fetches the installed object under a mutex
 * and runs the operation after the lock is released. Progress comes in through
 * OnDownloadApkCallback, which turns byte counts into a fraction. The same mutex guards both the
 * services pointer and the receiver pointer.
 */
#include "device/DeviceServices.h"

#include <mutex>

#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"

namespace {

std::mutex g_mutex;
std::shared_ptr<DeviceServices> g_services;
DownloadProgressReceiver* g_receiver = nullptr;

std::shared_ptr<DeviceServices> Current() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Creation happens under the lock, so two threads cannot each make a default object. After a
  // null install, the next call lands here and builds the defaults.
  if (!g_services) g_services = std::make_shared<DeviceServices>();
  return g_services;
}

}  // namespace

DeviceServices& Device() {
  // The shared_ptr keeps the services alive; installing new ones replaces them between calls.
  static thread_local std::shared_ptr<DeviceServices> hold;
  // Each thread holds its own share, so the returned reference stays valid on this thread until
  // its next Device() call.
  hold = Current();
  return *hold;
}

void InstallDeviceServices(std::shared_ptr<DeviceServices> services) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_services = std::move(services);
}

std::string getMyPackageDataPath() { return Device().getMyPackageDataPath(); }
int GetStoreType() { return Device().GetStoreType(); }
std::string GetDeviceID() { return Device().GetDeviceID(); }
std::string GetMyGcmRegId() { return Device().GetMyGcmRegId(); }
std::string GetOperatorName() { return Device().GetOperatorName(); }
std::string GetAppVersionName() { return Device().GetAppVersionName(); }
std::string GetCountrylso() { return Device().GetCountrylso(); }
std::string GetLanguage() { return Device().GetLanguage(); }
int GetMyVersionNumber() { return Device().GetMyVersionNumber(); }
int GetMyTargetSDKVersion() { return Device().GetMyTargetSDKVersion(); }
bool isOnline() { return Device().isOnline(); }
void setOrientationDevice(int orientation) { Device().setOrientationDevice(orientation); }

void downloadUpdateAPK(const std::string& location, const std::string& fileName) {
  Device().downloadUpdateAPK(location, fileName);
}

void removeDownloadUpdateAPK() {
  auto& store = varnok::platform::KeyValueStore::Shared();
  std::string file = store.GetText("UpgradeFile");
  if (!file.empty()) Device().removeDownloadUpdateAPK(file);
  store.SetText("UpgradeFile", "");
}

void removeDownloadUpdateAPK(const std::string& fileName) { Device().removeDownloadUpdateAPK(fileName); }
void GotoUpgradePage() { Device().GotoUpgradePage(); }
void GotoUpdateServer(const std::string&) { Device().GotoUpgradePage(); }
void MoveToPellaron2() { Device().MoveToPellaron2(); }
bool OpenUrl(const std::string& url) { return Device().OpenUrl(url); }

namespace NativeUtils {
int IsEduAppFlag() { return Device().IsEduAppFlag(); }
}  // namespace NativeUtils

void SetDownloadProgressReceiver(DownloadProgressReceiver* receiver) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_receiver = receiver;
}

void OnDownloadApkCallback(int state, int done, int total) {
  float fraction = 0.0f;
  // In state 4, 50 of 200 bytes gives 0.25; a total of zero or less gives 0 and avoids the
  // division.
  if (state == 4) fraction = total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.0f;
  if (state == 5) fraction = 1.0f;
  VLOG("state %d fraction %.3f", state, fraction);
  DownloadProgressReceiver* receiver;
  {
    // The pointer is copied under the lock and called after it is released, so a receiver can
    // detach itself from inside the callback without deadlocking on this non-recursive mutex.
    std::lock_guard<std::mutex> lock(g_mutex);
    receiver = g_receiver;
  }
  if (receiver) receiver->onDownloadState(state, fraction);
}
