#pragma once
// The desktop client's deployment settings, every key with what it allows, checked as a whole
// when the program starts: a bad value stops it with one line naming the key, the value and
// what is allowed; an unknown key (a typing slip, or a key of the server's own file) is a
// warning naming the nearest known key.
#include <cstdio>
#include <vector>

#include "platform/core/Deployment.h"
#include "platform/core/SettingsCheck.h"

// Every deployment setting the client reads, with its rule.
const std::vector<varnok::platform::SettingRule>& ClientSettingRules();

// Checks the loaded settings: the values against the rules, and that secret.digest is there.
varnok::platform::SettingsFindings CheckClientSettings(const varnok::platform::Deployment& settings);

// The start-up check of the program: the file named by $VARNOK_CONFIG must have been read
// (without it the program runs only when needFile is false, and says so), then every
// setting is checked. Writes "varnok-client: ..." lines to err; false when it must stop.
bool ReportClientSettings(std::FILE* err, bool needFile);
