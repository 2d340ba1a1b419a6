#pragma once
// A device with known answers for the request and user-data tests.
#include <memory>
#include <string>
#include "device/DeviceServices.h"

namespace dirtest {

class FakeDevice : public DeviceServices {
 public:
  std::string country = "jpn";
  std::string language = "ja";
  std::string operatorName = "Op-7";
  std::string deviceId = "device-0042";
  int store = 3;
  int osVersion = 29;
  int edition = 0;

  std::string GetCountrylso() override { return country; }
  std::string GetLanguage() override { return language; }
  std::string GetOperatorName() override { return operatorName; }
  std::string GetDeviceID() override { return deviceId; }
  int GetStoreType() override { return store; }
  int GetMyVersionNumber() override { return osVersion; }
  int IsEduAppFlag() override { return edition; }
};

// Installs a fresh fake device for the lifetime of the object.
class DeviceScope {
 public:
  DeviceScope() : device(std::make_shared<FakeDevice>()) { InstallDeviceServices(device); }
  ~DeviceScope() { InstallDeviceServices(nullptr); }
  std::shared_ptr<FakeDevice> device;
};

}  // namespace dirtest
