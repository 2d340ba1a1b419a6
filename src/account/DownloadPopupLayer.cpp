/*
 * Shows the progress of the update download and reports its end once. The device's callback only
 * stores into atomics; Poll, on the main thread, reads them, moves the gauge and calls one of the
 * two handlers given to StartPolling. The single instance is held by g_keep and registers itself
 * as the receiver of the device's reports.
 */
#include "account/DownloadPopupLayer.h"

#include <cstdio>

#include "ui/ScreenPieces.h"
#include "platform/core/Log.h"

using namespace varnok::scene;

namespace {
DownloadPopupLayer* g_popup = nullptr;  // owned through g_keep
Poco::AutoPtr<DownloadPopupLayer> g_keep;
constexpr float kLabelFontSize = 40;
constexpr const char* kPackageExtension = ".apk";
constexpr size_t kMaxPackageName = 64;
}  // namespace

// The extension is matched in lower case and needs something before it: "a.apk" passes, while
// ".apk", "a.APK" and "a..apk" do not.
bool IsUpdatePackageFileName(const std::string& name) {
  const std::string ext = kPackageExtension;
  if (name.size() <= ext.size() || name.size() > kMaxPackageName || name[0] == '.') return false;
  if (name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return name.find("..") == std::string::npos;
}

DownloadPopupLayer* DownloadPopupLayer::getInstance() {
  if (!g_popup) {
    g_keep = Poco::AutoPtr<DownloadPopupLayer>(new DownloadPopupLayer());
    g_popup = g_keep.get();
    SetDownloadProgressReceiver(g_popup);
  }
  return g_popup;
}

void DownloadPopupLayer::removeInstance() {
  if (!g_popup) return;
  // The receiver is unset before the popup is let go, so that new reports are not directed to it.
  // g_popup is nulled before g_keep, so the destructor finds nothing left to undo.
  SetDownloadProgressReceiver(nullptr);
  g_popup->unschedule("DownloadPopupLayer::poll");
  g_popup->removeFromParent();
  g_popup = nullptr;
  g_keep = nullptr;
}

DownloadPopupLayer::DownloadPopupLayer() {
  Poco::AutoPtr<Sprite> bg = PictureOrStandIn("download_gage_bg.png", Size(800, 200));
  const Size s = bg->getContentSize();
  setContentSize(s);
  bg->setPosition(s.width / 2, s.height / 2);
  addChild(bg.get());
  SetDialogPicture(bg.get());
  Poco::AutoPtr<Sprite> bar = PictureOrStandIn("download_gage.png", Size(s.width - 40, 40));
  // Anchored at its left edge, so scaling in x makes the bar grow to the right.
  bar->setAnchorPoint(Vec2(0, 0.5f));
  bar->setPosition((s.width - bar->getContentSize().width) / 2, s.height / 2);
  bar->setScaleX(0);
  bg->addChild(bar.get());
  m_Bar = bar.get();
  Poco::AutoPtr<Label> label = MakeScreenLabel("0.0%", kLabelFontSize);
  label->setAnchorPoint(Vec2(0.5f, 0.5f));
  label->setPosition(s.width / 2, s.height / 2);
  bg->addChild(label.get());
  m_Label = label.get();
}

DownloadPopupLayer::~DownloadPopupLayer() {
  if (g_popup == this) {
    SetDownloadProgressReceiver(nullptr);
    g_popup = nullptr;
  }
}

void DownloadPopupLayer::setGage(float fraction) {
  if (fraction < 0) fraction = 0;
  if (fraction > 1) fraction = 1;
  if (m_Bar) m_Bar->setScaleX(fraction);
  char text[32];
  std::snprintf(text, sizeof text, "%0.1f%%", static_cast<double>(fraction) * 100.0);
  if (m_Label) m_Label->setString(text);
}

void DownloadPopupLayer::onDownloadState(int state, float fraction) {
  // The counter goes last and Poll reads it first, so a poll that sees new news also sees that
  // report's state and fraction, or later ones.
  m_Progress.store(fraction);
  m_State.store(state);
  m_News.fetch_add(1);
}

void DownloadPopupLayer::StartPolling(std::function<void()> onInstall, std::function<void()> onFailed) {
  m_OnInstall = std::move(onInstall);
  m_OnFailed = std::move(onFailed);
  m_Quiet = 0;
  m_SeenNews = m_News.load();
  schedule([this](float dt) { Poll(dt); }, kPollSeconds, "DownloadPopupLayer::poll");
}

void DownloadPopupLayer::Poll(float dt) {
  const unsigned news = m_News.load();
  if (news != m_SeenNews) {
    m_SeenNews = news;
    m_Quiet = 0;
  } else {
    // Any report resets this, even one with unchanged progress; at 0.05 s a poll, about 600 silent
    // polls make up the 30 s.
    m_Quiet += dt;
  }
  const int state = m_State.load();
  if (state == StateProgress || state == StateDone) setGage(m_Progress.load());
  std::function<void()> end;
  if (state == StateInstall) {
    end = m_OnInstall;
  } else if (state == StateFailed || state < 0 || m_Quiet >= kStallSeconds) {
    VLOG("update download failed (state %d, %.1f s without news)", state, static_cast<double>(m_Quiet));
    end = m_OnFailed;
  }
  if (!end) return;
  // Polling stops and the members are emptied before the call, so a handler may start another
  // download or remove the popup; nothing here touches the object afterwards.
  unschedule("DownloadPopupLayer::poll");
  m_OnInstall = nullptr;
  m_OnFailed = nullptr;
  end();
}
