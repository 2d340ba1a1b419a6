#pragma once
// One stone on a board view: the stone picture with its move number, last-move mark,
// highlight and emoticon. Without stone pictures the stone is drawn as shapes, so a board is
// never blank. The sprite is anchored at its centre; its content size is the stone picture's.
#include <functional>
#include <string>

#include "platform/scene/DrawNode.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"

class BKPoint;

class BKDolSprite : public varnok::scene::Sprite {
 public:
  // Side of a stone drawn as shapes (no picture), in its own units.
  static constexpr float kShapeSize = 100.f;

  // A stone of colour (0 black, 1 white) for record move seq; seq below presetCount makes a
  // preset stone, which never shows a number or a last-move mark. small and classic choose
  // the pictures, singleMark the last-move mark's style.
  static Poco::AutoPtr<BKDolSprite> create(int color, int seq, int presetCount, bool small, bool classic,
                                           bool singleMark);
  BKDolSprite() = default;

  // Shows (true) or removes the move number "seq - presetCount + 1"; preset stones show none.
  void ViewSeqLabel(bool on);
  // Shows or removes the last-move mark; preset stones show none.
  void ViewCurLabel(bool on);
  // Shows or removes the highlight frame.
  void AddPrevDolRect();
  void RemovePrevDolRect();
  // Scales the stone so that it is one spacing wide.
  void ResizeDolSprite(float spacing);
  // The opacity of the sprite and of the stone picture.
  void setOpacity(uint8_t opacity) override;

  // Puts emoticon kind (1..4) of variant 0 on the stone; kind 0 only removes the current one.
  void AddSmileSprite(int kind) { AddSmileSprite(kind, 0); }
  // The same with a variant; variants other than 0 and 1 hide the stone picture. Nothing
  // while the stone carries a symbol mark.
  void AddSmileSprite(int kind, int variant);
  // Removes the emoticon and shows the stone picture again.
  void RemoveSmileSprite();
  // A symbol mark blocks emoticons while set.
  void SetSymbolMark(bool on) { symbolMark_ = on; }
  bool HasSymbolMark() const { return symbolMark_; }

  int GetColor() const { return color_; }
  int GetSeq() const { return seq_; }
  bool IsPreset() const { return seq_ < presetCount_; }
  // The point the stone stands on (set when placed), else null.
  BKPoint* GetPoint() const { return point_; }
  void SetPoint(BKPoint* point) { point_ = point; }
  // What is shown, for the owner and for tests: null when absent.
  varnok::scene::Label* GetSeqLabel() const { return varnok::scene::RawPtr(seqLabel_); }
  varnok::scene::Node* GetCurMark() const { return varnok::scene::RawPtr(curMark_); }
  varnok::scene::Node* GetPrevRect() const { return varnok::scene::RawPtr(prevRect_); }
  varnok::scene::Node* GetSmileSprite() const { return varnok::scene::RawPtr(smile_); }
  varnok::scene::Node* GetStoneImage() const { return varnok::scene::RawPtr(stone_); }
  // The picture names the stone uses (empty when drawn as shapes).
  const std::string& GetStonePicture() const { return stonePicture_; }
  std::string describe() const override { return "BKDolSprite"; }

 private:
  void Build();
  // A picture centred on the stone scaled to the stone's width, or the shapes when it is missing.
  varnok::scene::NodePtr CentredPicture(const std::string& name, float widthFraction,
                                        const std::function<void(varnok::scene::DrawNode*, float)>& shapes);

  int color_ = 0;
  int seq_ = 0;
  int presetCount_ = 0;
  bool small_ = false;
  bool classic_ = false;
  bool singleMark_ = false;
  bool symbolMark_ = false;
  BKPoint* point_ = nullptr;
  std::string stonePicture_;
  varnok::scene::NodePtr stone_;
  Poco::AutoPtr<varnok::scene::Label> seqLabel_;
  varnok::scene::NodePtr curMark_;
  varnok::scene::NodePtr prevRect_;
  varnok::scene::NodePtr smile_;
};

using BKDolSpritePtr = Poco::AutoPtr<BKDolSprite>;
