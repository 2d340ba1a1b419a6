#include "platform/scene/LayoutAudit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/scene/ControlButton.h"
#include "platform/scene/Director.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/FontMetrics.h"
#include "platform/scene/Label.h"
#include "platform/scene/Layer.h"
#include "platform/scene/Readability.h"
#include "platform/scene/SceneTestKit.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrame.h"
#include "platform/scene/TextureCache.h"

namespace varnok::scene::testkit {

namespace {

// Measurements are in points; a text may reach this far past an edge before an eye sees it.
constexpr float kSlack = 2.f;
// Two texts one above the other keep at least this much between their letters.
constexpr float kMinLineGap = 2.f;
// Pictures at least this opaque hide what lies under them.
constexpr uint8_t kOpaque = 200;
// A button's title stays this part of the button's height away from its left and right ends.
constexpr float kButtonEnd = 0.2f;

struct Seen {
  const Node* node = nullptr;
  Rect box;      // world box, after the scroll clipping
  size_t order;  // drawing order
  uint8_t opacity = 255;
  bool clipped = false;  // part of it lies outside a scroll view
  Rect glyphs;           // a text's drawn letters, world box
};

bool Empty(const Rect& r) { return r.size.width <= 0 || r.size.height <= 0; }

// The overlap beyond the slack in both directions (empty when only edges touch).
Rect Overlap(const Rect& a, const Rect& b) {
  Rect r = a.intersection(b);
  if (r.size.width <= kSlack || r.size.height <= kSlack) return Rect();
  return r;
}

bool Contains(const Rect& outer, const Rect& inner) {
  return inner.getMinX() >= outer.getMinX() - kSlack && inner.getMaxX() <= outer.getMaxX() + kSlack &&
         inner.getMinY() >= outer.getMinY() - kSlack && inner.getMaxY() <= outer.getMaxY() + kSlack;
}

bool IsAncestor(const Node* ancestor, const Node* node) {
  for (const Node* n = node ? node->getParent() : nullptr; n; n = n->getParent())
    if (n == ancestor) return true;
  return false;
}

// Pictures a text may stand on: sprites with a picture, colour layers, buttons and edit boxes.
bool IsPanel(const Node* n) {
  if (const auto* s = dynamic_cast<const Sprite*>(n)) return s->getSpriteFrame() != nullptr;
  return dynamic_cast<const LayerColor*>(n) || dynamic_cast<const ControlButton*>(n) ||
         dynamic_cast<const EditBox*>(n);
}

// The drawn lines of the label in its own space: the lines' advances across, the lines'
// height less the leading the font keeps above and below its letters.
Rect InkBox(const Label& label) {
  const auto& lines = label.getLines();
  float left = 1e9f, right = -1e9f;
  for (const Label::Line& l : lines) {
    if (l.width <= 0) continue;
    left = std::min(left, l.x);
    right = std::max(right, l.x + l.width);
  }
  if (right <= left) return Rect();
  const float h = label.getLineHeight();
  const float top = lines.front().baselineY + h - 0.1f * h;
  const float bottom = lines.back().baselineY + 0.1f * h;
  return Rect(left, bottom, right - left, top - bottom);
}

// The box of the letters as drawn (every glyph's picture from the font), in the label's own
// space; the line box where the font has no pictures (bitmap fonts, stand-ins).
Rect GlyphBox(const Label& label) {
  const Rect lines = InkBox(label);
  if (label.isBitmapFont()) return lines;
  auto font = FontCache::Shared().trueType(label.getFontFile(), label.getFontSize());
  if (!font->isReal()) return lines;
  float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
  for (const Label::Line& l : label.getLines()) {
    float pen = l.x;
    for (char32_t c : DecodeUtf8(l.text)) {
      if (const GlyphImage* g = font->glyph(c); g && g->width > 0 && g->height > 0) {
        left = std::min(left, pen + static_cast<float>(g->left));
        right = std::max(right, pen + static_cast<float>(g->left + g->width));
        top = std::max(top, l.baselineY + static_cast<float>(g->top));
        bottom = std::min(bottom, l.baselineY + static_cast<float>(g->top - g->height));
      }
      pen += font->advance(c);
    }
  }
  if (right <= left || top <= bottom) return lines;
  return Rect(left, bottom, right - left, top - bottom);
}

// The strip between two boxes one above the other, as wide as both share.
Rect Between(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.getMinX(), b.getMinX()), x1 = std::min(a.getMaxX(), b.getMaxX());
  const float y0 = std::min(a.getMaxY(), b.getMaxY()), y1 = std::max(a.getMinY(), b.getMinY());
  return Rect(x0, std::min(y0, y1), std::max(0.f, x1 - x0), std::abs(y1 - y0));
}

std::string Name(const Node* n) {
  std::string s = n->describe();
  if (const auto* sp = dynamic_cast<const Sprite*>(n)) {
    const std::string t = sp->getTextureName();
    if (!t.empty()) s += " " + t.substr(t.find_last_of('/') == std::string::npos ? 0 : t.find_last_of('/') + 1);
  }
  if (!n->getName().empty()) s += " '" + n->getName() + "'";
  return s;
}

// The label's text and where it hangs, for a person reading the failure.
std::string Who(const Node* n) {
  std::string s;
  if (const auto* l = dynamic_cast<const Label*>(n)) {
    std::string t = l->getString();
    for (char& c : t)
      if (c == '\n') c = ' ';
    if (t.size() > 60) t = t.substr(0, 57) + "...";
    s = "\"" + t + "\"";
  } else {
    s = Name(n);
  }
  int depth = 0;
  for (const Node* p = n->getParent(); p && depth < 3; p = p->getParent(), ++depth) s += " < " + Name(p);
  return s;
}

std::string Box(const Rect& r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "[%.0f..%.0f x %.0f..%.0f]", r.getMinX(), r.getMaxX(), r.getMinY(), r.getMaxY());
  return buf;
}

bool Blank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0x3000; }

}  // namespace

std::vector<std::string> AuditTextLayout(const Node& root) {
  std::vector<Seen> labels, panels, buttons;
  std::vector<std::string> faceless;
  size_t order = 0;
  WalkDrawOrder(root, [&](const DrawItem& item) {
    ++order;
    const Node* n = item.node;
    if (item.opacity == 0) return;
    const Size cs = n->getContentSize();
    Rect box;
    if (const auto* l = dynamic_cast<const Label*>(n)) {
      if (l->getTextColor().a == 0) return;
      const Rect ink = InkBox(*l);
      if (Empty(ink)) return;
      box = item.world.apply(ink);
    } else if (IsPanel(n)) {
      box = item.world.apply(Rect(0, 0, cs.width, cs.height));
    } else {
      return;
    }
    const Rect whole = box;
    if (item.clipped) box = box.intersection(item.clip);
    if (Empty(box)) return;
    Seen seen{n, box, order, item.opacity, !(box == whole), Rect()};
    if (const auto* l = dynamic_cast<const Label*>(n)) seen.glyphs = item.world.apply(GlyphBox(*l));
    if (dynamic_cast<const Label*>(n)) {
      labels.push_back(seen);
    } else if (const auto* b = dynamic_cast<const ControlButton*>(n)) {
      buttons.push_back(seen);
      const Sprite* face = b->getBackgroundSprite();
      const SpriteFrame* frame = face ? face->getSpriteFrame() : nullptr;
      if (!frame || !TextureCache::Shared().get(frame->getTexture()))
        faceless.push_back(Who(n) + " " + Box(box) + " is a button without its picture");
    } else {
      panels.push_back(seen);
    }
  });

  // A picture drawn between two things that covers where they meet keeps them apart: the
  // later one stands on a layer above the earlier one.
  auto layered = [&](size_t earlier, size_t later, const Rect& where) {
    for (const Seen& p : panels)
      if (p.order > earlier && p.order < later && p.opacity >= kOpaque && Contains(p.box, where) &&
          p.box.size.width >= where.size.width)
        return true;
    return false;
  };

  std::vector<std::string> faults = faceless;
  const Size win = Director::getInstance()->getWinSize();
  const Rect window(0, 0, win.width, win.height);
  for (size_t i = 0; i < labels.size(); ++i) {
    const Seen& a = labels[i];
    const auto* label = dynamic_cast<const Label*>(a.node);
    // Hidden under something opaque drawn later: a person does not see it.
    bool hidden = false;
    for (const Seen& p : panels)
      if (p.order > a.order && p.opacity >= kOpaque && Contains(p.box, a.box) && !IsAncestor(p.node, a.node))
        hidden = true;
    if (hidden) continue;
    for (const Seen& p : panels) {
      if (p.order <= a.order || p.opacity < kOpaque || IsAncestor(p.node, a.node)) continue;
      const Rect o = Overlap(a.box, p.box);
      if (!Empty(o) && !layered(a.order, p.order, o))
        faults.push_back(Who(a.node) + " " + Box(a.box) + " lies partly under the picture " + Who(p.node) + " " + Box(p.box));
    }

    if (!Contains(window, a.box)) faults.push_back(Who(a.node) + " leaves the window: " + Box(a.box));

    // The panel: the nearest ancestor a text can stand on (a button for its title).
    const Node* panel = nullptr;
    for (const Node* p = a.node->getParent(); p && !panel; p = p->getParent())
      if (IsPanel(p)) panel = p;
    if (panel) {
      const Seen* drawn = nullptr;
      for (const auto* list : {&panels, &buttons})
        for (const Seen& p : *list)
          if (p.node == panel) drawn = &p;
      if (drawn && !Contains(drawn->box, a.box))
        faults.push_back(Who(a.node) + " " + Box(a.box) + " leaves its " + Name(panel) + " " + Box(drawn->box));
    }

    // A button's title keeps clear of the button's rounded ends, as the drawn captions do.
    const Seen* owner = nullptr;
    auto centredOn = [&](const Rect& b) {
      return std::abs(a.box.getMidX() - b.getMidX()) < b.size.width / 4 &&
             std::abs(a.box.getMidY() - b.getMidY()) < b.size.height / 4;
    };
    for (const Seen& b : buttons)
      if ((IsAncestor(b.node, a.node) || (b.order < a.order && Contains(b.box, a.box) && centredOn(b.box))) &&
          (!owner || b.box.size.width * b.box.size.height < owner->box.size.width * owner->box.size.height))
        owner = &b;
    if (owner && !owner->clipped && !a.clipped) {
      const float end = owner->box.size.height * kButtonEnd;
      const Rect inner(owner->box.getMinX() + end, owner->box.getMinY(), owner->box.size.width - 2 * end,
                       owner->box.size.height);
      if (!Contains(inner, a.box))
        faults.push_back(Who(a.node) + " " + Box(a.box) + " runs into the ends of its button " + Box(owner->box));
    }

    const Size& dims = label->getDimensions();
    if (dims.height > 0 && label->getTextSize().height > dims.height + kSlack)
      faults.push_back(Who(a.node) + ": " + std::to_string(label->getStringNumLines()) +
                       " lines, taller than its box of " + std::to_string(static_cast<int>(dims.height)));

    auto font = label->isBitmapFont() ? FontCache::Shared().bitmap(label->getFontFile())
                                      : FontCache::Shared().trueType(label->getFontFile(), label->getFontSize());
    if (font->isReal()) {
      std::u32string missing;
      for (char32_t c : DecodeUtf8(label->getString()))
        if (!Blank(c) && !font->hasGlyph(c) && missing.find(c) == std::u32string::npos) missing.push_back(c);
      if (!missing.empty())
        faults.push_back(Who(a.node) + ": " + label->getFontFile() + " has no glyph for \"" + EncodeUtf8(missing) +
                         "\"");
    }

    for (size_t j = i + 1; j < labels.size(); ++j) {
      const Seen& b = labels[j];
      const Rect o = Overlap(a.box, b.box);
      if (!Empty(o)) {
        if (layered(std::min(a.order, b.order), std::max(a.order, b.order), o)) continue;
        faults.push_back(Who(a.node) + " " + Box(a.box) + " overlaps " + Who(b.node) + " " + Box(b.box));
        continue;
      }
      // Two lines one above the other whose drawn letters (nearly) meet read as one jumble.
      const Rect ga = a.glyphs, gb = b.glyphs;
      const float across = std::min(ga.getMaxX(), gb.getMaxX()) - std::max(ga.getMinX(), gb.getMinX());
      const float gap = std::max(ga.getMinY(), gb.getMinY()) - std::min(ga.getMaxY(), gb.getMaxY());
      if (across > kSlack && gap < kMinLineGap &&
          !layered(std::min(a.order, b.order), std::max(a.order, b.order), Between(ga, gb)))
        faults.push_back(Who(a.node) + " " + Box(ga) + " touches " + Who(b.node) + " " + Box(gb));
    }
    for (const Seen& b : buttons) {
      // The button's own title, or a caption laid on it whole.
      if (IsAncestor(b.node, a.node) || (b.order < a.order && Contains(b.box, a.box))) continue;
      const Rect o = Overlap(a.box, b.box);
      if (Empty(o) || layered(std::min(a.order, b.order), std::max(a.order, b.order), o)) continue;
      faults.push_back(Who(a.node) + " " + Box(a.box) + " overlaps the button " + Who(b.node) + " " + Box(b.box));
    }
  }
  if (const float least = ReadableTextPoints(); least > 0) {
    const auto small = AuditTextSize(root, least);
    faults.insert(faults.end(), small.begin(), small.end());
  }
  return faults;
}

// ---- text size ----

float ReadableTextPoints() {
  const TestScreen& screen = CurrentTestScreen();
  // The turned phone draws its popups at 0.6 by the layout rule: its small texts are listed
  // by AuditTextSize on request, not failed here.
  if (screen.design.width > screen.design.height) return 0;
  if (!screen.tablet) return kMinReadableTextPoints;
  // The same physical size on the tablet's larger points.
  return kMinReadableTextPoints * MinimumTouchSize(kTablet10Inch).height / MinimumTouchSize(kPhone6Inch).height;
}

std::vector<std::string> AuditTextSize(const Node& root, float minPoints) {
  std::vector<std::string> faults;
  WalkDrawOrder(root, [&](const DrawItem& item) {
    const auto* l = dynamic_cast<const Label*>(item.node);
    if (!l || item.opacity == 0 || l->getTextColor().a == 0) return;
    const Rect ink = InkBox(*l);
    if (Empty(ink)) return;
    Rect box = item.world.apply(ink);
    if (item.clipped) box = box.intersection(item.clip);
    if (Empty(box)) return;
    const float sx = std::hypot(item.world.a, item.world.b);
    const float sy = std::hypot(item.world.c, item.world.d);
    const float em = (l->isBitmapFont() ? l->getLineHeight() : l->getFontSize()) * sy;
    char buf[160];
    if (em + 0.05f < minPoints) {
      std::snprintf(buf, sizeof buf, " is drawn at %.1f points, below the readable %.0f", em, minPoints);
      faults.push_back(Who(l) + buf);
    }
    if (sy > 0 && sx < sy * kMinTextAspect) {
      std::snprintf(buf, sizeof buf, " is squashed to %.0f%% of its width", 100.f * sx / sy);
      faults.push_back(Who(l) + buf);
    }
  });
  return faults;
}

std::string DescribeFaults(const std::vector<std::string>& faults) {
  std::ostringstream out;
  for (const std::string& f : faults) out << "\n  " << f;
  return out.str();
}

}  // namespace varnok::scene::testkit
