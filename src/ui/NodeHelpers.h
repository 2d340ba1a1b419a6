#pragma once
// Small helpers on scene nodes that the screens share: the waiting animation, the standard
// edit box, tablet scaling, hit tests in world space, listener freezing, quitting and the
// resolution ratio.
#include <string>
#include <vector>

#include "platform/scene/Action.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/Node.h"

// A forever-repeating frame animation of "ComWaitWhite11.png" down to "ComWaitWhite01.png",
// 0.1 s a frame (frames that exist neither as file nor as sheet frame are left out).
Poco::AutoPtr<varnok::scene::Action> GetComWaitAnimation();
// An edit box with a nine-slice background of the image at the image's size, anchored at its
// centre, text centred, text and placeholder in the default font at fontSize, at most
// maxLength characters, text colour (255, 252, 0), return key "done", single line; it tells
// when typed text is cut at the limit (below).
Poco::AutoPtr<varnok::scene::EditBox> makeEditBox(const std::string& image, int maxLength,
                                                  float fontSize);
// When typing goes past the box's maximum length, a slider bar at the top of the screen says
// how many characters the box takes ("msg.input.max.length"), once per editing.
void TellWhenTextIsCut(varnok::scene::EditBox* box);
// On tablets multiplies the node's scale by 0.8.
void SetIPadScale(varnok::scene::Node* node);
// True when the world point lies in the node's bounding box (tested in the parent's space);
// false for no node.
bool ContainsPointInNodeInWorld(const varnok::scene::Node* node, const varnok::scene::Vec2& point);
// The i-th node, or none when i is out of range.
varnok::scene::Node* getNodeFromVector(const std::vector<varnok::scene::NodePtr>& nodes, int i);
varnok::scene::Node* getNodeFromVector(const std::vector<varnok::scene::Node*>& nodes, int i);
// Resumes (on) or pauses (off) the touch and key listeners of the node and its whole subtree;
// modal layers pass their parent.
void setParantTouchEnable(bool on, varnok::scene::Node* node);
// The same for a node and its subtree.
void childeTouchSetting(bool on, varnok::scene::Node* node);
// Ends the engine's main loop: the app quits.
void AppEndFunction();
// x times the content scale factor (0.5 on small screens, 1.0 on large ones).
float GetRatioByResolution(float x);
