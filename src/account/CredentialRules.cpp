/*
 * Puts the shared limits on an edit box, leaving a null box alone, and tests a password's length
 * apart from the box.
 */
#include "account/CredentialRules.h"

#include "platform/scene/EditBox.h"

using namespace varnok::scene;

// size() counts bytes: two Hangul syllables of 3 bytes each make 6 and pass, five ASCII letters do
// not.
bool PasswordLongEnough(const std::string& password) { return password.size() > kPasswordMinExclusiveBytes; }

void ApplyNameRule(EditBox* box) {
  if (!box) return;
  box->setMaxLength(kNameMaxCharacters);
  box->setInputMode(EditBoxInputMode::SingleLine);
}

void ApplyPasswordRule(EditBox* box) {
  if (!box) return;
  box->setMaxLength(kPasswordMaxCharacters);
  box->setInputMode(EditBoxInputMode::SingleLine);
  box->setInputFlag(EditBoxInputFlag::Password);
}
