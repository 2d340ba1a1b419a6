#pragma once
// The button factories for pictures with a language version: the picture of the current
// language's folder when it exists, else the common picture (see GetImageNameByLang).
#include <string>

#include "platform/scene/ControlButton.h"
#include "platform/scene/ScrollView.h"
#include "ui/ScrollableButton.h"

// MakeControlButton2 of the language's picture for name.
Poco::AutoPtr<varnok::scene::ControlButton> MakeControlButtonByLang2(const std::string& name);
// MakeScrollButton of the language's picture for name.
Poco::AutoPtr<ScrollableButton> MakeScrollButtonByLang(const std::string& name,
                                                       varnok::scene::ScrollView* scrollView);
// MakeScrollButton2 of the language's picture for name.
Poco::AutoPtr<ScrollableButton> MakeScrollButtonByLang2(const std::string& name,
                                                        varnok::scene::ScrollView* scrollView);
