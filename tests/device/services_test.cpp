/*
 * Checks the free device functions, which answer from the installed DeviceServices object or from
 * built-in defaults when none is installed. The installed device, the deployment settings, the
 * key-value store and the download receiver are shared by the whole process. Each test therefore
 * sets up what it needs and uninstalls its device at the end, so that the next one does not
 * inherit it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "device/DeviceServices.h"
#include "platform/core/Assets.h"
#include "platform/core/Deployment.h"
#include "platform/core/KeyValueStore.h"
#include "platform/device/DesktopDevice.h"
#include "tests/support/TempDir.h"

using namespace varnok::platform;

TEST(DeviceServices, DefaultsApplyWithoutADevice) {
  InstallDeviceServices(nullptr);
  EXPECT_EQ(GetStoreType(), -1);
  EXPECT_EQ(GetAppVersionName(), "1.0.9");
  EXPECT_EQ(GetCountrylso(), "us");
  EXPECT_EQ(GetLanguage(), "ko");
  EXPECT_EQ(GetMyVersionNumber(), -1);
  EXPECT_EQ(GetMyTargetSDKVersion(), -1);
  EXPECT_TRUE(isOnline());
  EXPECT_EQ(NativeUtils::IsEduAppFlag(), 0);
  EXPECT_EQ(getMyPackageDataPath(), "");
}

TEST(DesktopDevice, AnswersFromTheDeploymentSettings) {
  const std::string dir = varnok::testsupport::ScratchDir("varnok-device");
  Assets::Shared().SetWritablePath(dir);
  Deployment& d = Deployment::Shared();
  // Settings left by an earlier test would change the answers below.
  d.Clear();
  d.Set("device.language", "ja");
  d.Set("device.country", "jp");
  d.Set("device.online", "false");
  auto device = std::make_shared<DesktopDevice>();
  InstallDeviceServices(device);
  EXPECT_EQ(GetLanguage(), "ja");
  EXPECT_EQ(GetCountrylso(), "jp");
  EXPECT_FALSE(isOnline());
  EXPECT_EQ(NativeUtils::IsEduAppFlag(), 1) << "the academy edition by default";
  EXPECT_EQ(getMyPackageDataPath(), dir);
  EXPECT_EQ(GetAppVersionName(), "1.0.9");

  std::string id = GetDeviceID();
  EXPECT_EQ(id.size(), 32u);
  auto another = std::make_shared<DesktopDevice>();
  EXPECT_EQ(another->GetDeviceID(), id) << "made once and kept in the data directory";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next device looks for its id.
  std::ofstream(dir + "/device-id") << "not-an-id";
  EXPECT_EQ(std::make_shared<DesktopDevice>()->GetDeviceID().size(), 32u) << "a damaged id is replaced";

  setOrientationDevice(1);
  EXPECT_EQ(device->RequestedOrientation(), 1);
  d.Set("device.edition", "x");
  // An unknown edition throws instead of falling back to the default of 1.
  EXPECT_THROW(NativeUtils::IsEduAppFlag(), DeploymentError);
  d.Clear();
  InstallDeviceServices(nullptr);
}

namespace {
// Both fields start at -1, a value none of the calls below reports, so a callback that never
// arrives shows up.
struct Recorder : DownloadProgressReceiver {
  int state = -1;
  float fraction = -1;
  void onDownloadState(int s, float f) override {
    state = s;
    fraction = f;
  }
};

struct RemovingDevice : DeviceServices {
  std::string removed;
  void removeDownloadUpdateAPK(const std::string& f) override { removed = f; }
};
}  // namespace

TEST(DeviceServices, DownloadCallbackAndUpgradeFile) {
  Recorder r;
  SetDownloadProgressReceiver(&r);
  OnDownloadApkCallback(4, 25, 100);
  EXPECT_EQ(r.state, 4);
  EXPECT_FLOAT_EQ(r.fraction, 0.25f);
  OnDownloadApkCallback(4, 5, 0);
  EXPECT_FLOAT_EQ(r.fraction, 0.0f) << "no division by a zero total";
  // State 5 reports 1 even for 0 of 0, where state 4 gave 0.
  OnDownloadApkCallback(5, 0, 0);
  EXPECT_FLOAT_EQ(r.fraction, 1.0f);
  // The receiver is a local object registered by address, so it is unregistered before it goes out
  // of scope; the next call runs with no receiver.
  SetDownloadProgressReceiver(nullptr);
  OnDownloadApkCallback(5, 0, 0);

  auto device = std::make_shared<RemovingDevice>();
  InstallDeviceServices(device);
  KeyValueStore::Shared().Reset();
  removeDownloadUpdateAPK();
  EXPECT_EQ(device->removed, "");
  KeyValueStore::Shared().SetText("UpgradeFile", "update.apk");
  removeDownloadUpdateAPK();
  // The stored name reaches the device first and is then cleared from the store.
  EXPECT_EQ(device->removed, "update.apk");
  EXPECT_EQ(KeyValueStore::Shared().GetText("UpgradeFile"), "");
  InstallDeviceServices(nullptr);
}
