/*
 * Gives the academy screens one way to report a failed request, scale a popup and build labels
 * that fit their space. The functions keep no state and work on the node passed in. FitLabel first
 * chooses the line break, then shrinks what is still too large, since a break changes both the
 * width and the height to fit.
 */
#include "groups/GroupScreenKit.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/FontMetrics.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "net/wire/ErrorReply.h"
#include "ui/JDComWaitSprite.h"
#include "ui/MessageBoxLayer.h"
#include "ui/ModalLayer.h"
#include "ui/NodeHelpers.h"

using namespace varnok::scene;

void ShowRequestError(Node* layer, JDMsgClass* message, int code) {
  if (!layer) return;
  StopActionWaitAnimation(layer);
  std::string text;
  // The server's own text is used only when the reply can be read; an unreadable or empty one
  // leaves text empty and falls through to the catalogue.
  if (code == varnok::net::kErrWithText && message) {
    if (const auto reply = varnok::wire::ReadErrorReply(*message)) text = reply->text;
  }
  if (text.empty()) text = GetErrMsg(code);
  VLOG("code %d: %s", code, text.c_str());
  ShowMessageBox(text, layer, -1);
}

void ScalePopup(Node* popup) {
  if (!popup) return;
  if (!IsPortraitScreen()) popup->setScale(0.6f);
  SetIPadScale(popup);
}

Poco::AutoPtr<Label> MakeLabel(const std::string& text, float size, const Color3B& colour, const Vec2& anchor) {
  Poco::AutoPtr<Label> label = Label::createWithTTF(text, GetDefaultFontName(), size);
  label->setTextColor(Color4B(colour.r, colour.g, colour.b, 255));
  label->setAnchorPoint(anchor);
  return label;
}

void FitLabel(Label* label, float width, float height) {
  if (!label || width <= 0 || height <= 0) return;
  const std::string text = label->getString();
  const float oneLine = label->getContentSize().width;
  auto widthOf = [&](const std::string& t) {
    // Measures on a throwaway label, so the real one keeps its layout while the breaks are tried.
    return Label::createWithTTF(t, label->getFontFile(), label->getFontSize())->getContentSize().width;
  };
  auto fitScale = [&] {
    const Size s = label->getContentSize();
    return s.width > 0 && s.height > 0 ? std::min({1.f, width / s.width, height / s.height}) : 1.f;
  };
  if (oneLine > width && text.find(' ') != std::string::npos) {
    // The blank that gives the shorter longer line.
    float best = oneLine;
    // Each blank is tried as the break. For a 300 wide text, halves of 160 and 130 beat 210 and
    // 80, so best becomes 160.
    for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1)) {
      best = std::min(best, std::max(widthOf(text.substr(0, at)), widthOf(text.substr(at + 1))));
    }
    label->setDimensions(best + 2, 0);
  } else if (oneLine > width) {
    // Japanese and Chinese have no blanks but may break between any two characters: two
    // lines when they let the text stand larger than one shrunk line.
    const std::u32string chars = DecodeUtf8(text);
    const bool cjk = std::any_of(chars.begin(), chars.end(), [](char32_t c) { return c >= 0x2E80; });
    if (cjk && chars.size() > 1) {
      // With 300 x 40 in a 200 x 90 space one line scales to 0.67; two lines of about 152 x 80
      // need no shrinking and win. On a tie the text returns to one line.
      const float single = fitScale();
      float best = oneLine;
      for (size_t at = 1; at < chars.size(); ++at)
        best = std::min(best, std::max(widthOf(EncodeUtf8(chars.substr(0, at))), widthOf(EncodeUtf8(chars.substr(at)))));
      label->setDimensions(best + 2, 0);
      if (fitScale() <= single) label->setDimensions(0, 0);
    }
  }
  label->setScale(fitScale());
}

