#pragma once
// A text entry field: a nine-slice background, a label showing the text or the placeholder,
// input modes, flags, return key, maximum length in characters and a delegate. Tapping it
// begins editing; a window backend or a test then inserts text and presses return.
//
// As on a phone, editing ends however the person leaves the box: the return key, a touch that
// begins anywhere outside it (another box, a button, the list), the Back key, or the box
// leaving the screen. The delegate hears editBoxEditingDidEnd every time, before the touch or
// key goes on to what it was meant for, so a screen takes the text over there and a button
// pressed next sees it. While editing the box shows a focus frame and a blinking cursor.
#include <functional>
#include <string>

#include "platform/scene/Control.h"
#include "platform/scene/DrawNode.h"
#include "platform/scene/EventListener.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scale9Sprite.h"

namespace varnok::scene {

class EditBox;

enum class EditBoxInputMode { Any, EmailAddress, Numeric, PhoneNumber, Url, Decimal, SingleLine };
enum class EditBoxInputFlag { Password, Sensitive, InitialCapsWord, InitialCapsSentence, InitialCapsAllCharacters, None };
enum class EditBoxReturnType { Default, Done, Send, Search, Go };

class EditBoxDelegate {
 public:
  virtual ~EditBoxDelegate() = default;
  virtual void editBoxEditingDidBegin(EditBox*) {}
  virtual void editBoxTextChanged(EditBox*, const std::string&) {}
  // Editing ended, by any of the ways above: the text is the person's to hand over.
  virtual void editBoxEditingDidEnd(EditBox*) {}
  // The return key was pressed (after editing ended).
  virtual void editBoxReturn(EditBox*) = 0;
};

class EditBox : public Control {
 public:
  // A box of the size over the background (null: no background).
  static Poco::AutoPtr<EditBox> create(const Size& size, Scale9Sprite* background);
  EditBox();
  ~EditBox() override;

  // Sets the text (cut to the maximum length; one line unless the mode is Any).
  void setText(const std::string& text);
  const std::string& getText() const { return text_; }
  void setPlaceHolder(const std::string& text);
  const std::string& getPlaceHolder() const { return placeholder_; }
  void setFont(const std::string& file, float size);
  void setPlaceholderFont(const std::string& file, float size);
  void setFontColor(const Color3B& color);
  const Color3B& getFontColor() const { return fontColor_; }
  void setPlaceholderFontColor(const Color3B& color);
  // At most this many characters (not bytes); 0 or less means no limit.
  void setMaxLength(int characters);
  int getMaxLength() const { return maxLength_; }
  void setInputMode(EditBoxInputMode mode) { inputMode_ = mode; }
  EditBoxInputMode getInputMode() const { return inputMode_; }
  void setInputFlag(EditBoxInputFlag flag);
  EditBoxInputFlag getInputFlag() const { return inputFlag_; }
  void setReturnType(EditBoxReturnType type) { returnType_ = type; }
  EditBoxReturnType getReturnType() const { return returnType_; }
  void setTextHorizontalAlignment(TextHAlignment h);
  void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
  EditBoxDelegate* getDelegate() const { return delegate_; }
  Scale9Sprite* getBackground() const { return RawPtr(background_); }
  // The label that shows the text (or its mask) and the placeholder label.
  Label* getTextLabel() const { return RawPtr(textLabel_); }
  Label* getPlaceholderLabel() const { return RawPtr(placeholderLabel_); }

  // Opens the keyboard: editing begins (the delegate hears it).
  void openKeyboard();
  // Ends editing without the return key.
  void closeKeyboard();
  bool isEditing() const { return editing_; }
  // Typed text at the end, filtered by the input mode and cut to the maximum length.
  void insertText(const std::string& typed);
  // Removes the last character.
  void deleteBackward();
  // Text being composed by an input method (not yet typed): shown after the text, kept out of
  // getText(); cleared by insertText, setText and the end of editing.
  void setComposingText(const std::string& composing);
  const std::string& getComposingText() const { return composing_; }
  // The return key: editing ends, then the delegate hears the return.
  void pressReturn();
  // The box being edited, if any.
  static EditBox* editingBox();
  // Called once per editing when typed text went past the maximum length and was cut, so
  // the screen can say so; the box keeps the text up to the limit.
  void setOnTextCut(std::function<void(EditBox*)> fn) { onTextCut_ = std::move(fn); }
  // The focus frame and the cursor, shown while editing (the cursor blinks).
  DrawNode* getFocusFrame() const { return RawPtr(focus_); }
  DrawNode* getCursor() const { return RawPtr(cursor_); }

  void setContentSize(const Size& size) override;
  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onExit() override;
  std::string describe() const override { return "EditBox"; }

 private:
  void refreshLabels();
  void refreshFocus();
  void listenWhileEditing(bool on);
  std::string filtered(const std::string& typed) const;
  std::string text_;
  std::string placeholder_;
  std::string composing_;
  std::string fontFile_;
  float fontSize_ = 20;
  std::string placeholderFontFile_;
  float placeholderFontSize_ = 20;
  Color3B fontColor_ = Color3B::White();
  Color3B placeholderColor_ = Color3B(166, 166, 166);
  int maxLength_ = 0;
  EditBoxInputMode inputMode_ = EditBoxInputMode::SingleLine;
  EditBoxInputFlag inputFlag_ = EditBoxInputFlag::InitialCapsAllCharacters;
  EditBoxReturnType returnType_ = EditBoxReturnType::Default;
  EditBoxDelegate* delegate_ = nullptr;
  Scale9SpritePtr background_;
  LabelPtr textLabel_;
  LabelPtr placeholderLabel_;
  TextHAlignment align_ = TextHAlignment::Left;
  bool editing_ = false;
  bool cutTold_ = false;
  std::function<void(EditBox*)> onTextCut_;
  Poco::AutoPtr<DrawNode> focus_;
  Poco::AutoPtr<DrawNode> cursor_;
  EventListenerPtr outsideTouch_;
  EventListenerPtr backKey_;
};

using EditBoxPtr = Poco::AutoPtr<EditBox>;

// Cuts UTF-8 text to at most n characters.
std::string CutUtf8(const std::string& text, int n);
// Characters (not bytes) of a UTF-8 text.
int CountUtf8(const std::string& text);

}  // namespace varnok::scene
