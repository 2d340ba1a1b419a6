/*
 * Implements a text field whose state is one UTF-8 string plus an uncommitted composition, redrawn
 * in full after each change. Text set or typed passes through a filter and a length cut, then
 * refreshLabels rebuilds both labels and calls refreshFocus, which places the frame and cursor
 * from the label's measured lines. Opening and closing the keyboard switch the editing state, the
 * blink timer and two global listeners together. A file-level pointer keeps at most one box
 * editing, so opening one closes another first. Delegate calls come last in each method, after the
 * box's own state is settled.
 */
#include "platform/scene/EditBox.h"
#include <algorithm>

#include "platform/scene/Director.h"
#include "platform/scene/EventDispatcher.h"
#include "platform/scene/FontMetrics.h"

namespace varnok::scene {

namespace {
// Borrowed, not owned: closeKeyboard and the destructor reset it so it can't outlive the box it
// points to.
EditBox* g_editing = nullptr;
// The listeners that end editing run before every node's (fixed priorities below 0 come first).
constexpr int kEndEditingPriority = -100000;
constexpr float kCursorBlink = 0.5f;
const char* const kBlinkKey = "EditBox.blink";
const Color4B kFocusColour(255, 204, 64, 255);
}  // namespace

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each character counts once
// at its lead byte: "é" is C3 A9 and gives 1.
int CountUtf8(const std::string& text) {
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Cuts just before the lead byte of character n + 1, so a multi-byte character is never split. For
// "aéb" (61 C3 A9 62) and n = 2 the third lead byte is at index 3, which leaves "aé". A negative n
// returns the text whole; 0 gives an empty string.
std::string CutUtf8(const std::string& text, int n) {
  if (n < 0) return text;
  int seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == n) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

Poco::AutoPtr<EditBox> EditBox::create(const Size& size, Scale9Sprite* background) {
  auto box = Adopt(new EditBox());
  if (background) {
    box->background_ = Scale9SpritePtr(background, true);
    box->addChild(background, -1);
  }
  // Comes after the background is attached, because setContentSize also stretches and centres it.
  box->setContentSize(size);
  return box;
}

EditBox::EditBox() {
  textLabel_ = Label::createWithTTF("", "", 20);
  placeholderLabel_ = Label::createWithTTF("", "", 20);
  addChild(textLabel_.get(), 1);
  addChild(placeholderLabel_.get(), 1);
  focus_ = DrawNode::create();
  cursor_ = DrawNode::create();
  addChild(focus_.get(), 2);
  addChild(cursor_.get(), 2);
  refreshLabels();
}

EditBox::~EditBox() {
  if (g_editing == this) g_editing = nullptr;
  // The listeners' callbacks capture a raw this, so they must be unregistered before the box is
  // gone. The delegate is not told here.
  listenWhileEditing(false);
}

void EditBox::setContentSize(const Size& size) {
  Control::setContentSize(size);
  if (background_) {
    background_->setPreferredSize(size);
    background_->setAnchorPoint(Vec2(0.5f, 0.5f));
    background_->setPosition(Vec2(size.width / 2, size.height / 2));
  }
  if (textLabel_) refreshLabels();
}

// Works byte by byte. The number modes drop every byte of a non-ASCII character, while the
// free-text modes lose only line breaks, and Any loses nothing. In Numeric mode "-5" becomes "5".
std::string EditBox::filtered(const std::string& typed) const {
  std::string out;
  for (char c : typed) {
    if (inputMode_ != EditBoxInputMode::Any && (c == '\n' || c == '\r')) continue;
    if (inputMode_ == EditBoxInputMode::PhoneNumber &&
        !((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#'))
      continue;
    if ((inputMode_ == EditBoxInputMode::Numeric) && !(c >= '0' && c <= '9')) continue;
    if ((inputMode_ == EditBoxInputMode::Decimal) && !((c >= '0' && c <= '9') || c == '.'))
      continue;
    out.push_back(c);
  }
  return out;
}

void EditBox::setComposingText(const std::string& composing) {
  // Composition only happens while typing into a box that takes free text.
  const bool takesText = inputMode_ == EditBoxInputMode::Any || inputMode_ == EditBoxInputMode::SingleLine ||
                         inputMode_ == EditBoxInputMode::EmailAddress || inputMode_ == EditBoxInputMode::Url;
  // Outside editing, or in a number mode, this becomes empty, so the call clears a composition
  // that was showing.
  const std::string next = editing_ && takesText ? filtered(composing) : std::string();
  if (next == composing_) return;
  composing_ = next;
  refreshLabels();
}

void EditBox::setText(const std::string& text) {
  composing_.clear();
  std::string t = filtered(text);
  // Cutting after filtering means dropped characters don't use up the limit: with PhoneNumber and
  // a limit of 3, "1-2-3" keeps "123".
  if (maxLength_ > 0) t = CutUtf8(t, maxLength_);
  text_ = t;
  refreshLabels();
}

void EditBox::setPlaceHolder(const std::string& text) {
  placeholder_ = text;
  refreshLabels();
}

void EditBox::setFont(const std::string& file, float size) {
  fontFile_ = file;
  fontSize_ = size;
  textLabel_->removeFromParent();
  textLabel_ = Label::createWithTTF("", file, size);
  addChild(textLabel_.get(), 1);
  // The new label starts empty; this gives it the text, colour, alignment and position again.
  refreshLabels();
}

void EditBox::setPlaceholderFont(const std::string& file, float size) {
  placeholderFontFile_ = file;
  placeholderFontSize_ = size;
  placeholderLabel_->removeFromParent();
  placeholderLabel_ = Label::createWithTTF("", file, size);
  addChild(placeholderLabel_.get(), 1);
  refreshLabels();
}

void EditBox::setFontColor(const Color3B& color) {
  fontColor_ = color;
  refreshLabels();
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
  placeholderColor_ = color;
  refreshLabels();
}

void EditBox::setMaxLength(int characters) {
  maxLength_ = characters;
  // Raising the limit later does not bring back characters cut here.
  if (maxLength_ > 0 && CountUtf8(text_) > maxLength_) setText(text_);
}

void EditBox::setInputFlag(EditBoxInputFlag flag) {
  inputFlag_ = flag;
  refreshLabels();
}

void EditBox::setTextHorizontalAlignment(TextHAlignment h) {
  align_ = h;
  refreshLabels();
}

void EditBox::refreshLabels() {
  const Size size = getContentSize();
  std::string shown = text_;
  if (inputFlag_ == EditBoxInputFlag::Password) {
    shown.clear();
    for (int i = 0, n = CountUtf8(text_); i < n; ++i) shown += "\xE2\x97\x8F";  // a bullet
  }
  shown += composing_;
  // The composition counts as text, so the placeholder disappears as soon as composing starts.
  const bool empty = shown.empty();
  for (Label* l : {textLabel_.get(), placeholderLabel_.get()}) {
    l->setDimensions(size.width, 0);
    l->setHorizontalAlignment(align_);
    l->setAnchorPoint(Vec2(0.5f, 0.5f));
    l->setPosition(Vec2(size.width / 2, size.height / 2));
  }
  textLabel_->setString(shown);
  textLabel_->setTextColor(Color4B(fontColor_));
  textLabel_->setVisible(!empty);
  placeholderLabel_->setString(placeholder_);
  placeholderLabel_->setTextColor(Color4B(placeholderColor_));
  placeholderLabel_->setVisible(empty);
  // Must follow the label updates, since the cursor position is read from the text label's lines
  // and width.
  refreshFocus();
}

void EditBox::refreshFocus() {
  if (!focus_ || !cursor_) return;
  const Size size = getContentSize();
  focus_->clear();
  cursor_->clear();
  // Sized as the box, so a clipping list (which culls what lies outside it) keeps them.
  focus_->setContentSize(size);
  cursor_->setContentSize(size);
  focus_->setVisible(editing_);
  // Every redraw shows the cursor again, so it reappears on typing even if the blink had just
  // hidden it.
  cursor_->setVisible(editing_);
  if (!editing_) return;
  // A frame just inside the box's edge, four points wide.
  const float in = 3, r = 2;
  const Vec2 corners[4] = {{in, in}, {size.width - in, in}, {size.width - in, size.height - in}, {in, size.height - in}};
  for (int i = 0; i < 4; ++i) focus_->drawSegment(corners[i], corners[(i + 1) % 4], r, kFocusColour);
  // The cursor stands after the last character (of the composition too), or where the first
  // would go in an empty box.
  const Label* label = textLabel_.get();
  float x = align_ == TextHAlignment::Left ? 0.f : align_ == TextHAlignment::Right ? size.width : size.width / 2;
  if (label->isVisible() && !label->getLines().empty()) {
    const Label::Line& line = label->getLines().back();
    // The label is centred in the box, so its left edge is at half the box width minus half its
    // own. With box and label both 200 wide, line.x 0 and a line width of 50, x is 100 - 100 + 0 +
    // 50 = 50.
    x = size.width / 2 - label->getContentSize().width / 2 + line.x + line.width;
  }
  // Leaves a 2-point gap after the text and stays 4 points from the sides: an empty left-aligned
  // box gives 0 + 2, raised to 4.
  x = std::min(std::max(x + 2.f, 4.f), size.width - 4.f);
  const float half = std::min(size.height / 2 - 4.f, std::max(label->getLineHeight(), fontSize_) * 0.5f);
  cursor_->drawSegment(Vec2(x, size.height / 2 - half), Vec2(x, size.height / 2 + half), 1.5f,
                       Color4B(fontColor_));
}

void EditBox::listenWhileEditing(bool on) {
  EventDispatcher* d = Director::getInstance()->getEventDispatcher();
  if (!on) {
    if (outsideTouch_) d->removeEventListener(outsideTouch_.get());
    if (backKey_) d->removeEventListener(backKey_.get());
    outsideTouch_ = nullptr;
    backKey_ = nullptr;
    return;
  }
  // Already listening: a second pair would overwrite the only references used to remove the first.
  if (outsideTouch_) return;
  auto touch = EventListenerTouchOneByOne::create();
  // Never claims the touch: it only ends editing and lets the touch go on.
  touch->onTouchBegan = [this](Touch* t, Event*) {
    if (!isTouchInside(t)) closeKeyboard();
    return false;
  };
  auto key = EventListenerKeyboard::create();
  key->onKeyPressed = [this](KeyCode k, Event*) {
    if (k == KeyCode::Back) closeKeyboard();
  };
  outsideTouch_ = touch;
  backKey_ = key;
  d->addEventListenerWithFixedPriority(touch.get(), kEndEditingPriority);
  d->addEventListenerWithFixedPriority(key.get(), kEndEditingPriority);
}

void EditBox::openKeyboard() {
  if (editing_) return;
  // The other box's delegate hears its end of editing before this one's beginning.
  if (g_editing && g_editing != this) g_editing->closeKeyboard();
  editing_ = true;
  cutTold_ = false;
  g_editing = this;
  listenWhileEditing(true);
  refreshFocus();
  schedule([this](float) {
    if (editing_) cursor_->setVisible(!cursor_->isVisible());
  }, kCursorBlink, kBlinkKey);
  NodePtr hold(this, true);
  if (delegate_) delegate_->editBoxEditingDidBegin(this);
}

void EditBox::closeKeyboard() {
  if (!editing_) return;
  // Cleared before anything else, so a nested close from the delegate returns at once and
  // refreshLabels hides the frame and cursor.
  editing_ = false;
  if (g_editing == this) g_editing = nullptr;
  listenWhileEditing(false);
  unschedule(kBlinkKey);
  // An unfinished composition is discarded, not added to the text.
  composing_.clear();
  refreshLabels();
  NodePtr hold(this, true);
  if (delegate_) delegate_->editBoxEditingDidEnd(this);
}

void EditBox::insertText(const std::string& typed) {
  const std::string before = text_;
  setText(text_ + typed);
  // Compares with the uncut result to detect a cut: with a limit of 5, "abcd" plus "efg" gives
  // "abcde", not "abcdefg". Characters refused by the filter don't count as cut.
  if (text_ != before + filtered(typed) && onTextCut_ && !cutTold_) {
    cutTold_ = true;
    NodePtr hold(this, true);
    onTextCut_(this);
  }
  // Typing into a full box changes nothing, so the delegate is not called.
  if (text_ != before && delegate_) {
    NodePtr hold(this, true);
    delegate_->editBoxTextChanged(this, text_);
  }
}

// Steps back over continuation bytes to the last lead byte and erases from there: "aé" (61 C3 A9)
// goes from index 2 to 1 and leaves "a". A composition in progress stays.
void EditBox::deleteBackward() {
  if (text_.empty()) return;
  size_t end = text_.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
  text_.erase(end);
  refreshLabels();
  if (delegate_) {
    NodePtr hold(this, true);
    delegate_->editBoxTextChanged(this, text_);
  }
}

void EditBox::pressReturn() {
  // Held across both calls, because the end-of-editing handler may release the box before
  // delegate_ is read again.
  NodePtr hold(this, true);
  closeKeyboard();
  if (delegate_) delegate_->editBoxReturn(this);
}

EditBox* EditBox::editingBox() { return g_editing; }

bool EditBox::onTouchBegan(Touch* touch, Event* event) {
  return Control::onTouchBegan(touch, event);
}

void EditBox::onTouchEnded(Touch* touch, Event* event) {
  // A handler of the release may remove the box (and drop its last holder): keep it alive,
  // and begin editing only while it is still on the screen.
  NodePtr hold(this, true);
  // Tested before the base class runs the release handlers, which could move or resize the box.
  const bool inside = isTouchInside(touch);
  Control::onTouchEnded(touch, event);
  if (inside && isEnabled() && isRunning()) openKeyboard();
}

void EditBox::onExit() {
  closeKeyboard();
  Control::onExit();
}

}  // namespace varnok::scene
