/*
 * Resolves a picture name for the current language and passes it to the matching general factory,
 * which decides size, tints and the result for a missing image.
 */
#include "ui/LanguageButtons.h"

#include "settings/Language.h"
#include "ui/ControlButtons.h"

Poco::AutoPtr<varnok::scene::ControlButton> MakeControlButtonByLang2(const std::string& name) {
  return MakeControlButton2(GetImageNameByLang(name));
}

Poco::AutoPtr<ScrollableButton> MakeScrollButtonByLang(const std::string& name,
                                                       varnok::scene::ScrollView* scrollView) {
  return MakeScrollButton(GetImageNameByLang(name), scrollView);
}

Poco::AutoPtr<ScrollableButton> MakeScrollButtonByLang2(const std::string& name,
                                                        varnok::scene::ScrollView* scrollView) {
  return MakeScrollButton2(GetImageNameByLang(name), scrollView);
}
