#pragma once
// The one rule for login names and passwords, used alike by the login scene, the registration
// and the password change, so that an account made at registration can always log in: texts
// are taken as typed (nothing is stripped), a name holds at most 15 characters, a password at
// most 20 characters and more than 5 bytes of UTF-8.
#include <string>

namespace varnok::scene {
class EditBox;
}

constexpr int kNameMaxCharacters = 15;
constexpr int kPasswordMaxCharacters = 20;
constexpr int kEmailMaxCharacters = 100;
// A password must hold more than this many UTF-8 bytes.
constexpr size_t kPasswordMinExclusiveBytes = 5;

// True when the password holds more than 5 bytes.
bool PasswordLongEnough(const std::string& password);
// Sets the box's limit to the name rule.
void ApplyNameRule(varnok::scene::EditBox* box);
// Sets the box's limit to the password rule and hides what is typed.
void ApplyPasswordRule(varnok::scene::EditBox* box);
