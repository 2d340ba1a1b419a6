#pragma once
// The notice box: pages through a list of announcements, one per press of its button (or of
// Back), and tells its delegate when the last one is dismissed.
#include <string>
#include <vector>

#include "platform/scene/ControlButton.h"
#include "platform/scene/Label.h"
#include "ui/ModalLayer.h"
#include "ui/NoticeBoxDelegateProtocol.h"

class NoticeBoxLayer : public ModalLayer {
 public:
  // A box over a copy of the notices, showing the first. Tag 2021.
  static Poco::AutoPtr<NoticeBoxLayer> create(const std::vector<std::string>& notices);
  NoticeBoxLayer();

  void setDelegate(NoticeBoxDelegateProtocol* delegate) { m_Delegate = delegate; }
  NoticeBoxDelegateProtocol* getDelegate() const { return m_Delegate; }

  // Shows the next notice; after the last, tells the delegate and removes the box.
  void onConfirm();
  // Back does what the button does.
  void onBackKey() override;

  int GetIndex() const { return m_Index; }
  const std::vector<std::string>& GetNotices() const { return m_Notices; }
  varnok::scene::Label* GetTitleLabel() const { return m_Title; }
  varnok::scene::Label* GetTextLabel() const { return m_Label; }
  varnok::scene::ControlButton* GetButton() const { return m_Button; }

  std::string describe() const override { return "NoticeBoxLayer"; }

 protected:
  ~NoticeBoxLayer() override = default;
  // Centred by the picture's size (the layer's own size is half of it).
  varnok::scene::Vec2 AttachPosition(const varnok::scene::Node* parent) const override;

 private:
  void makeBackground();

  std::vector<std::string> m_Notices;
  int m_Index = 0;
  bool m_Done = false;
  varnok::scene::Size m_PictureSize;
  varnok::scene::Label* m_Title = nullptr;
  varnok::scene::Label* m_Label = nullptr;
  varnok::scene::ControlButton* m_Button = nullptr;
  NoticeBoxDelegateProtocol* m_Delegate = nullptr;
};

// Opens a notice box on parent (z-order 300, tag 2021) over the settings' notices, parent as
// delegate when it implements NoticeBoxDelegateProtocol. False, and nothing shown, when there
// are no notices or no parent.
bool ShowNoticeBox(varnok::scene::Node* parent);
