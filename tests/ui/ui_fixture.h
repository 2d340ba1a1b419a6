/*
 * Gives each UI test a private asset folder, fresh settings, a transport that never touches the
 * network and an empty running scene. The constructor saves the process-wide state it replaces,
 * and the destructor restores it. Derived fixtures can write pictures in their own constructors,
 * since the folder and lookup are ready by then. Tests feed messages in through transport() and
 * move time through harness().
 */
#pragma once
// Shared fixture of the UI-kit tests: a headless director in virtual time, pictures written
// as PNG headers into a temporary asset folder, and a transport over a silent link.
#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <fstream>
#include <memory>
#include <string>

#include "net/ComServerManager.h"
#include "platform/core/Assets.h"
#include "platform/core/KeyValueStore.h"
#include "platform/scene/SceneTestKit.h"
#include "platform/scene/SpriteFrame.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"

namespace uitest {

namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;

// Produces the signature and the IHDR chunk with its checksum bytes left zero and no pixel data,
// which serves readers that take just the size.
inline std::string PngHeader(uint32_t w, uint32_t h) {
  std::string s("\x89PNG\r\n\x1a\n", 8);
  s += std::string("\0\0\0\x0d" "IHDR", 8);
  for (uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
  s += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
  return s;
}

// Sending reports success and receiving yields zero bytes, so a test's messages arrive through
// deliver() alone.
class SilentLink : public varnok::net::DatagramLink {
 public:
  bool SendTo(const uint8_t*, size_t, const ABSocketAddress&) override { return true; }
  size_t ReceiveFrom(uint8_t*, size_t, ABSocketAddress&, int64_t) override { return 0; }
};

class UiTest : public ::testing::Test {
 protected:
  // tempName() just picks an unused name; the folder must still be created.
  UiTest() : dir_(Poco::TemporaryFile::tempName()) {
    Poco::File(dir_).createDirectories();
    auto& a = varnok::platform::Assets::Shared();
    oldRoot_ = a.Root();
    oldPaths_ = a.SearchPaths();
    a.SetRoot(dir_);
    a.SetSearchPaths({});
    varnok::platform::KeyValueStore::Shared().Reset();
    AppIni::resetInstance();
    transport_ = std::make_unique<ComServerManager>(
        std::make_shared<SilentLink>(), std::make_shared<varnok::platform::ManualClock>(),
        ComServerManager::Timing{});
    // The fixture keeps ownership and the global instance merely points here, so the previous
    // pointer is kept for the destructor.
    previous_ = ComServerManager::replaceInstance(transport_.get());
    harness_ = std::make_unique<tk::Harness>();
    scene = harness_->runEmptyScene();
  }
  ~UiTest() override {
    // The order matters: scene nodes may still reach for the transport while they are freed, and
    // the global pointer must be switched back before the transport goes.
    harness_.reset();
    ComServerManager::replaceInstance(previous_);
    transport_.reset();
    AppIni::resetInstance();
    varnok::platform::KeyValueStore::Shared().Reset();
    auto& a = varnok::platform::Assets::Shared();
    a.SetRoot(oldRoot_);
    a.SetSearchPaths(oldPaths_);
    // Removal can throw, and an exception leaving a destructor would end the whole test program.
    try {
      Poco::File(dir_).remove(true);
    } catch (...) {
    }
  }
  // Writes a PNG header file of the pixel size under the asset folder.
  void Png(const std::string& name, uint32_t w, uint32_t h) {
    Poco::Path p(dir_ + "/" + name);
    Poco::File(p.parent()).createDirectories();
    // The temporary stream closes at the end of this statement, so the file is complete on return.
    std::ofstream(p.toString(), std::ios::binary) << PngHeader(w, h);
  }
  // Registers a sheet frame of the size (no file of that name exists).
  void Frame(const std::string& name, float w, float h) {
    Png("sheet.png", 512, 512);
    // The frame is cut from the sheet's corner and has the wanted size; the name exists in the
    // cache alone.
    sc::SpriteFrameCache::Shared().addSpriteFrame(
        sc::SpriteFrame::create(dir_ + "/sheet.png", sc::Rect(0, 0, w, h)), name);
  }
  tk::Harness& harness() { return *harness_; }
  ComServerManager& transport() { return *transport_; }

  // Borrowed from the harness; do not use it once the harness is gone.
  sc::Scene* scene = nullptr;

 private:
  std::string dir_, oldRoot_;
  std::vector<std::string> oldPaths_;
  std::unique_ptr<ComServerManager> transport_;
  ComServerManager* previous_ = nullptr;
  std::unique_ptr<tk::Harness> harness_;
};

}  // namespace uitest
