/*
 * Registers typed defaults with the shared key-value store, one call per key; the device language
 * is read once at the start, and "ko" replaces it when it is empty.
 */
#include "settings/StoredSettings.h"

#include "device/DeviceServices.h"
#include "platform/core/KeyValueStore.h"

void RegisterStoredSettingDefaults() {
  auto& store = varnok::platform::KeyValueStore::Shared();
  std::string language = GetLanguage();
  store.SetDefaultText("Language", language.empty() ? "ko" : language);
  store.SetDefaultText("LanguageSave", "");
  store.SetDefaultInt("SystemSettingDate", 20160318);
  store.SetDefaultBool("Setting.Music", false);
  store.SetDefaultText("UserName", "");
  store.SetDefaultText("Passwd", "");
  store.SetDefaultInt("UserNo", 0);
  store.SetDefaultText("NickName", "");
  store.SetDefaultText("UpgradeFile", "");
}
