/*
 * Each test gets freshly reset settings, messages and transport, a temporary asset folder and an
 * empty scene holding one Screen. Dialogs under test report to that Screen, which writes each
 * answer as a line in `heard`; transport errors reach it through DeliverError. Time moves only
 * through Advance. SetUp replaces process-wide objects, and TearDown puts back the previous
 * transport and search paths.
 */
#pragma once
// Shared fixture of the dialog tests: a headless director in virtual time, dialog pictures
// written as small PNG headers into a temporary asset folder, a screen layer that records
// every dialog answer, and a transport over a silent link installed as the instance.
#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "net/ComServerManager.h"
#include "platform/core/Assets.h"
#include "platform/core/KeyValueStore.h"
#include "platform/scene/ControlButton.h"
#include "platform/scene/SceneTestKit.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "ui/BackKeyOwnerDelegateProtocol.h"
#include "ui/MessageBoxDelegateProtocol.h"
#include "ui/ModalLayer.h"
#include "ui/NoticeBoxDelegateProtocol.h"
#include "ui/SliderMsgBoxDelegateProtocol.h"

namespace dialogtest {

namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;

// Writes the first bytes of a PNG of the given pixel size (all the headless engine reads).
inline void WritePng(const std::string& path, uint32_t w, uint32_t h) {
  // Names such as "en/btn_check.png" need their subfolder made first.
  Poco::File(Poco::Path(path).parent()).createDirectories();
  // Binary mode matters because the signature contains line-end bytes that a text stream may
  // translate.
  std::ofstream out(path, std::ios::binary);
  const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.write(reinterpret_cast<const char*>(sig), 8);
  // The header chunk's data is 13 bytes long: 4 for the width, 4 for the height and the first 5 of
  // `rest`.
  const unsigned char len[4] = {0, 0, 0, 13};
  out.write(reinterpret_cast<const char*>(len), 4);
  out.write("IHDR", 4);
  for (uint32_t v : {w, h}) {
    // PNG stores numbers with the highest byte first, so a width of 800 is written as 0, 0, 3, 32.
    const unsigned char be[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                 static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    out.write(reinterpret_cast<const char*>(be), 4);
  }
  // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace at 0. The last
  // four bytes fill the place of the checksum, which is not computed, so a full PNG decoder would
  // reject the file.
  const unsigned char rest[9] = {8, 6, 0, 0, 0, 0, 0, 0, 0};
  out.write(reinterpret_cast<const char*>(rest), 9);
}

// Two points equal to within float rounding.
inline ::testing::AssertionResult Near(const sc::Vec2& a, const sc::Vec2& b) {
  // A NaN coordinate makes the comparison false and so counts as a difference.
  if (std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") is not (" << b.x << ", " << b.y << ")";
}

// What a screen heard from its dialogs, in order ("close 7", "ok 7", "slider-cancel 3" ...).
class Screen : public sc::Layer,
               public MessageBoxDelegateProtocol,
               public SliderMsgBoxDelegateProtocol,
               public NoticeBoxDelegateProtocol,
               public ComServerManagerDelegateProtocol {
 public:
  static Poco::AutoPtr<Screen> create() { return Poco::AutoPtr<Screen>(new Screen()); }
  void onMsgBoxClose(int id) override { heard.push_back("close " + std::to_string(id)); }
  void onMsgBoxOk(int id) override { heard.push_back("ok " + std::to_string(id)); }
  void onMsgBoxCancel(int id) override { heard.push_back("cancel " + std::to_string(id)); }
  void onSliderMsgBoxClose(int id) override { heard.push_back("slider-close " + std::to_string(id)); }
  void onSliderMsgBoxOk(int id) override { heard.push_back("slider-ok " + std::to_string(id)); }
  void onSliderMsgBoxCancel(int id) override { heard.push_back("slider-cancel " + std::to_string(id)); }
  // The notice box's callback has the same name as the message box's but takes no id. It gets its
  // own text so that the two can be told apart in `heard`.
  void onMsgBoxClose() override { heard.push_back("notices done"); }
  bool onComError(JDMsgClass*, int command, int code, int64_t) override {
    heard.push_back("com-error " + std::to_string(command) + " " + std::to_string(code));
    return true;
  }
  std::vector<std::string> heard;
};

// A stand-in for the main layer's Back-key handling.
class KeyOwner : public BackKeyOwnerDelegateProtocol {
 public:
  // The flag gives the present state, and the counters also reveal a repeated removal or
  // installation that the flag alone would hide.
  void RemoveKeyboard() override { installed = false; ++removals; }
  void InitKeyboard() override { installed = true; ++installs; }
  bool installed = true;
  int removals = 0;
  int installs = 0;
};

// Claims that every datagram was sent and returns from receiving at once with nothing. No answer
// ever arrives over it, so tests hand events to the transport directly.
class SilentLink : public varnok::net::DatagramLink {
 public:
  bool SendTo(const uint8_t*, size_t, const ABSocketAddress&) override { return true; }
  size_t ReceiveFrom(uint8_t*, size_t, ABSocketAddress&, int64_t) override { return 0; }
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store is emptied before AppIni is made anew, and the language is set before AppMsg is
    // initialised again, so nothing from an earlier test carries over.
    varnok::platform::KeyValueStore::Shared().Reset();
    AppIni::resetInstance();
    AppIni::getInstance()->SetLanguage("en");
    AppMsg::sharedAppMsg()->Reinit();
    // The fixture keeps no handle on the manual clock, so it stays at 0 however far Advance moves
    // the scene.
    transport_ = std::make_unique<ComServerManager>(std::make_shared<SilentLink>(),
                                                    std::make_shared<varnok::platform::ManualClock>(0),
                                                    ComServerManager::Timing{});
    previousTransport_ = ComServerManager::replaceInstance(transport_.get());

    Poco::TemporaryFile dir;
    // Without this the folder would be deleted when `dir` goes out of scope at the end of SetUp,
    // while the test still needs its pictures.
    dir.keepUntilExit();
    assetDir_ = dir.path();
    for (const auto& [name, w, h] : std::vector<std::tuple<std::string, int, int>>{
             {"popup_dialog.png", 800, 600},
             {"popup_game_exit.png", 820, 500},
             {"popup_notice.png", 1000, 1300},
             {"popup_request_bar.png", 1080, 200},
             {"popup_request_bar_h.png", 1920, 180},
             {"en/btn_check.png", 200, 80},
             {"en/btn_cancel.png", 200, 80},
             {"en/btn_accept.png", 160, 70},
             {"en/btn_reject.png", 150, 70},
             {"target.png", 100, 100}}) {
      WritePng(assetDir_ + "/" + name, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    }
    // The names run from ComWaitWhite01.png to ComWaitWhite11.png, always with two digits.
    for (int i = 1; i <= 11; ++i) {
      char name[40];
      std::snprintf(name, sizeof name, "/ComWaitWhite%02d.png", i);
      WritePng(assetDir_ + name, 120, 120);
    }
    auto& assets = varnok::platform::Assets::Shared();
    // Saved before the temporary folder is added, so that TearDown can restore the list as it was.
    savedPaths_ = assets.SearchPaths();
    assets.AddSearchPath(assetDir_);

    // FrameSize is virtual and is called here, not in the constructor, so a derived fixture's
    // override takes effect.
    harness_ = std::make_unique<tk::Harness>(FrameSize(), FrameSize());
    scene = harness_->runEmptyScene();
    screen = Screen::create();
    scene->addChild(screen.get());
    transport_->setComServerDelegate(screen.get());

    // A button of the screen beneath every dialog, in a corner no dialog covers.
    target = sc::ControlButton::create(sc::Scale9Sprite::create("target.png").get());
    target->setPreferredSize(sc::Size(100, 100));
    target->setAnchorPoint(sc::Vec2(0.5f, 0.5f));
    // Centred on (60, 60) with a side of 100, the button covers 10 to 110 in both directions.
    target->setPosition(sc::Vec2(60, 60));
    target->addTargetWithActionForControlEvents(
        nullptr, [this](sc::Node*, sc::ControlEvent) { ++targetTaps; }, sc::kControlEventTouchUpInside);
    screen->addChild(target.get());
  }

  void TearDown() override {
    // A test may have registered a KeyOwner that lives on its own stack, so the pointer is cleared
    // before anything else is taken down.
    SetMainLayerBackKeyOwner(nullptr);
    // The transport must let go of the screen while the screen still exists. The references to the
    // nodes are then dropped before the harness goes.
    transport_->resetComServerDelegate(screen.get());
    target = nullptr;
    screen = nullptr;
    harness_.reset();
    // If the saved pointer is this very transport, null is installed instead, as the next line
    // destroys the object.
    ComServerManager::replaceInstance(previousTransport_ == transport_.get() ? nullptr : previousTransport_);
    transport_.reset();
    varnok::platform::Assets::Shared().SetSearchPaths(savedPaths_);
    // Removes the folder with everything in it, once the search paths no longer point there.
    Poco::File(assetDir_).remove(true);
    AppMsg::release();
    AppIni::resetInstance();
  }

  // The window of the test: portrait 1080 x 1920 unless a fixture says otherwise.
  virtual sc::Size FrameSize() const { return sc::Size(1080, 1920); }
  // Lets virtual time pass.
  void Advance(float seconds) { harness_->advance(seconds); }
  // A transport event delivered to the delegates as the main thread would.
  void DeliverError(int command, int code) {
    // The event skips the link and the transport's own receiving, and the command is narrowed to
    // 16 bits.
    ComServerManager::Message event;
    event.kind = ComServerManager::EventError;
    event.command = static_cast<uint16_t>(command);
    event.value = code;
    transport_->deliver(event);
  }

  // The pointers do not keep their nodes alive, so collect them again after a dialog has closed.
  template <class T>
  std::vector<T*> All() { return tk::FindAll<T>(scene); }

  sc::Scene* scene = nullptr;
  Poco::AutoPtr<Screen> screen;
  Poco::AutoPtr<sc::ControlButton> target;
  int targetTaps = 0;
  std::unique_ptr<ComServerManager> transport_;

 private:
  // The instance that was installed before SetUp; it is not owned here and is put back by
  // TearDown.
  ComServerManager* previousTransport_ = nullptr;
  std::unique_ptr<tk::Harness> harness_;
  std::string assetDir_;
  std::vector<std::string> savedPaths_;
};

}  // namespace dialogtest
