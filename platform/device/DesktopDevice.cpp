/*
 * Answers questions about the machine from the deployment settings, falling back on the
 * environment, on the base class or on a fixed value. Requests for downloads and partner pages are
 * only logged, while OpenUrl really launches a program. The object itself keeps just the device id
 * and the last orientation with its listener; the other answers are looked up at each call.
 */
#include "platform/device/DesktopDevice.h"

#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <Poco/Process.h>
#include <Poco/RandomStream.h>

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <thread>

#include "platform/core/Assets.h"
#include "platform/core/Deployment.h"
#include "platform/core/Log.h"

namespace varnok::platform {
namespace {

// The two-letter language of a POSIX locale such as "ja_JP.UTF-8".
std::string LanguageFromLocale() {
  // The order is the POSIX precedence, so LC_ALL wins over LANG. An unset or empty variable, or
  // one that names no language, passes the question on: LC_ALL=C with LANG=de_DE.UTF-8 gives "de".
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      std::string s(v);
      std::string language = s.substr(0, s.find_first_of("_.@"));
      // "C" and "POSIX" name no language: the device default applies.
      if (language != "C" && language != "POSIX") return language;
    }
  }
  return "";
}

// Accepts exactly the form GetDeviceID writes, 32 hexadecimal digits. The cast matters because
// isxdigit is undefined for a negative char.
bool ValidDeviceId(const std::string& id) {
  if (id.size() != 32) return false;
  for (char c : id) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

std::string DesktopDevice::getMyPackageDataPath() {
  // One trailing slash is dropped, but a path that is just "/" stays as it is.
  std::string dir = Assets::Shared().WritablePath();
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

int DesktopDevice::GetStoreType() { return static_cast<int>(Deployment::Shared().Int("device.store.type", -1)); }

// Looks in memory first, then in the file, and makes a new id only when neither has a valid one.
std::string DesktopDevice::GetDeviceID() {
  if (!deviceId_.empty()) return deviceId_;
  // Made once at random and kept in the data directory, so the servers see one device.
  std::string path = Assets::Shared().WritablePath() + "device-id";
  std::ifstream in(path);
  std::string id;
  // A missing, empty or damaged file fails one of the two tests and is replaced below. Reading
  // with >> leaves the line end out of the id.
  if (in >> id && ValidDeviceId(id)) return deviceId_ = id;
  Poco::RandomInputStream random;
  std::ostringstream hex;
  for (int i = 0; i < 16; ++i) {
    // setw holds for one output only, so it is repeated for each byte; without the fill, 0x0A
    // would give one digit and the id would fail ValidDeviceId on the next run.
    hex << std::hex << std::setw(2) << std::setfill('0') << (random.get() & 0xFF);
  }
  id = hex.str();
  std::ofstream out(path, std::ios::trunc);
  out << id << '\n';
  // The id still serves this object when the file cannot be opened, but a later run will then make
  // a different one.
  if (!out) VLOG("cannot keep the device id in %s", path.c_str());
  return deviceId_ = id;
}

std::string DesktopDevice::GetMyGcmRegId() { return Deployment::Shared().Text("device.push.id", ""); }
std::string DesktopDevice::GetOperatorName() { return Deployment::Shared().Text("device.operator", ""); }

std::string DesktopDevice::GetAppVersionName() {
  return Deployment::Shared().Text("device.app.version", DeviceServices::GetAppVersionName());
}

std::string DesktopDevice::GetCountrylso() {
  return Deployment::Shared().Text("device.country", DeviceServices::GetCountrylso());
}

std::string DesktopDevice::GetLanguage() {
  std::string lang = Deployment::Shared().Text("device.language", "");
  if (lang.empty()) lang = LanguageFromLocale();
  return lang.empty() ? DeviceServices::GetLanguage() : lang;
}

int DesktopDevice::GetMyVersionNumber() { return static_cast<int>(Deployment::Shared().Int("device.os.version", -1)); }
int DesktopDevice::GetMyTargetSDKVersion() { return static_cast<int>(Deployment::Shared().Int("device.target.sdk", -1)); }
bool DesktopDevice::isOnline() { return Deployment::Shared().Bool("device.online", true); }

void DesktopDevice::setOrientationDevice(int orientation) {
  // Any value is recorded and logged, but only 0 and 1 reach the listener.
  orientation_ = orientation;
  VLOG("orientation %d", orientation);
  if (listener_ && (orientation == 0 || orientation == 1)) listener_(orientation);
}

void DesktopDevice::downloadUpdateAPK(const std::string& location, const std::string& fileName) {
  VLOG("update download requested: %s as %s", location.c_str(), fileName.c_str());
}

void DesktopDevice::removeDownloadUpdateAPK(const std::string& fileName) {
  VLOG("remove downloaded update %s", fileName.c_str());
}

void DesktopDevice::GotoUpgradePage() { VLOG("open the upgrade page"); }
void DesktopDevice::MoveToPellaron2() { VLOG("open the partner page"); }

// True means that the opener was launched, not that a page was shown.
bool DesktopDevice::OpenUrl(const std::string& url) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland)) return false;
  Poco::Path opener;
  if (!Poco::Path::find(Poco::Environment::get("PATH", ""), "xdg-open", opener)) return false;
  try {
    Poco::ProcessHandle handle = Poco::Process::launch(opener.toString(), {url});
    // The opener hands the page to the browser and ends; it is waited for off the main thread.
    std::thread([handle]() mutable {
      try {
        // Waiting reaps the child, which would otherwise stay as a zombie. An exception leaving
        // the thread would end the program, hence the catch.
        handle.wait();
      } catch (const Poco::Exception&) {
      }
    }).detach();
    VLOG("opened %s", url.c_str());
    return true;
  } catch (const Poco::Exception& e) {
    VLOG("cannot open %s: %s", url.c_str(), e.displayText().c_str());
    return false;
  }
}
int DesktopDevice::IsEduAppFlag() { return static_cast<int>(Deployment::Shared().Int("device.edition", 1)); }

}  // namespace varnok::platform
