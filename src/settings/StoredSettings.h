#pragma once
// The stored-settings keys of the app and their defaults, registered with the platform store.

// Registers the defaults of every stored key ("Language" = the device language, else "ko";
// "SystemSettingDate" = 20160318; "Setting.Music" = false; texts empty; "UserNo" = 0).
// Idempotent; AppIni's construction calls it.
void RegisterStoredSettingDefaults();
