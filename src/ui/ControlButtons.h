#pragma once
// The button factories: every button has its image's natural size as preferred size, does
// not zoom when touched, and reacts through the handler the caller registers for
// touch-up-inside, and takes touches on at least kFingerTouchSize. A missing image gives a
// log line and no button.
#include <functional>
#include <string>

#include "platform/scene/ControlButton.h"
#include "platform/scene/ScrollView.h"
#include "ui/ScrollableButton.h"

// The least touch area of every button the factories make, in design points on the screen:
// 48 density-independent pixels on a 6-inch 1080 x 1920 phone are 110 points (a 10-inch
// 1200 x 1920 tablet needs 68). A smaller picture takes the touches around it up to this size
// (never on a neighbouring control), so buttons keep the size they are drawn at.
constexpr varnok::scene::Size kFingerTouchSize{112, 112};

// The tints of the pressed, selected and disabled states of the common button.
namespace ButtonTint {
constexpr varnok::scene::Color3B Highlighted{210, 210, 210};
constexpr varnok::scene::Color3B Selected{102, 255, 102};
constexpr varnok::scene::Color3B Disabled{200, 200, 200};
}  // namespace ButtonTint

// Normal: a nine-slice of `normal`; the other states show their own images at the normal
// image's size.
Poco::AutoPtr<varnok::scene::ControlButton> MakeControlButton(const std::string& normal,
                                                              const std::string& highlighted,
                                                              const std::string& selected,
                                                              const std::string& disabled);
// (a, a, a, a).
Poco::AutoPtr<varnok::scene::ControlButton> MakeControlButton(const std::string& a);
// (a, b, a, a).
Poco::AutoPtr<varnok::scene::ControlButton> MakeControlButton(const std::string& a,
                                                              const std::string& b);
// (a, a, b, c).
Poco::AutoPtr<varnok::scene::ControlButton> MakeControlButton(const std::string& a,
                                                              const std::string& b,
                                                              const std::string& c);
// The common button: the image, and tinted copies of it for the other states.
Poco::AutoPtr<varnok::scene::ControlButton> MakeControlButton2(const std::string& name);
// The common button of the picture, anchored at its centre, calling onPress when a touch ends
// inside it. Without the picture an empty button of `standIn` size stands in and still takes
// taps, so a screen or dialog opens, keeps its layout and can be closed without its artwork.
// Never null.
Poco::AutoPtr<varnok::scene::ControlButton> ButtonOrStandIn(const std::string& name,
                                                            const varnok::scene::Size& standIn,
                                                            std::function<void()> onPress);
// A list button with untinted copies of the image for every state.
Poco::AutoPtr<ScrollableButton> MakeScrollButton(const std::string& name,
                                                 varnok::scene::ScrollView* scrollView);
// A list button tinted like MakeControlButton2.
Poco::AutoPtr<ScrollableButton> MakeScrollButton2(const std::string& name,
                                                  varnok::scene::ScrollView* scrollView);
// Shows the image (at its natural size) in every state. False when the image is missing.
bool ChangeImageToControlButtonAll(varnok::scene::ControlButton* button, const std::string& name);
// Shows the image in the normal state and tinted copies in the others.
bool ChangeImageToControlButtonAll2(varnok::scene::ControlButton* button, const std::string& name);
