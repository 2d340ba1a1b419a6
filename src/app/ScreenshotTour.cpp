/*
 * Turns each screen into a picture: WriteScreenshots loops over languages, then pages, gives every
 * page a fresh scene with a plain backdrop, lets the page's build function fill it, steps a manual
 * clock until the page has settled, then renders and saves the frame. The page table holds only
 * functions, so a page's texts are fetched when it is built, in the language set at that moment.
 * The director's clock, the ComServerManager instance and the app language are shared by the
 * process; they are swapped before the loops and set again after them.
 */
#include "app/ScreenshotTour.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "account/ConfigLayer.h"
#include "groups/FrontGateLayer.h"
#include "net/ComServerManager.h"
#include "net/DatagramLink.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/scene/Director.h"
#include "platform/scene/PixelRenderer.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "settings/PowerTables.h"
#include "ui/ControlButtons.h"
#include "ui/DigitalClockSprite.h"
#include "ui/ImageNumSprite.h"
#include "ui/JDComWaitSprite.h"
#include "ui/LanguageButtons.h"
#include "ui/MessageBoxLayer.h"
#include "ui/NoticeBoxLayer.h"
#include "ui/SliderMsgBoxLayer.h"
#include "ui/TimeNumSprite.h"

using namespace varnok::scene;

namespace {

// The tour draws screens, never talks: datagrams go nowhere.
class SilentLink : public varnok::net::DatagramLink {
 public:
  // Reports success, so the sender sees a sent datagram and has no failure to handle.
  bool SendTo(const uint8_t*, size_t, const ABSocketAddress&) override { return true; }
  size_t ReceiveFrom(uint8_t*, size_t, ABSocketAddress&, int64_t) override { return 0; }
};

Vec2 Centre() {
  const Size s = Director::getInstance()->getWinSize();
  return Vec2(s.width / 2, s.height / 2);
}

// Places a child centred at the point, shrunk to the screen's width when it is wider.
void AddAt(Node* screen, Node* child, const Vec2& at) {
  // A factory may return null, for example without its pictures; that item is left out and the
  // rest of the page still shows.
  if (!child) return;
  child->setAnchorPoint(Vec2(0.5f, 0.5f));
  const float room = Director::getInstance()->getWinSize().width * 0.9f;
  const float wide = child->getContentSize().width * child->getScaleX();
  // Works from the scale already set. On a 1080 wide screen the room is 972, so a child 2400 wide
  // at scale 0.5 measures 1200 and ends at 0.5 * 972 / 1200 = 0.405.
  if (wide > room) child->setScale(child->getScaleX() * room / wide);
  child->setPosition(at);
  screen->addChild(child);
}

// One announcement from the catalogue, shown by the notice box.
void Notice(Node* screen) {
  AppIni* ini = AppIni::getInstance();
  // The notice list belongs to AppIni and outlives the page. It is emptied here so that only this
  // notice shows, and again after the box is made so that no later page finds it.
  ini->ClearNoticeVector();
  Poco::AutoPtr<NoticeInfo2> notice(new NoticeInfo2());
  notice->NoticeNo = 1;
  notice->Text = GetMessageString("msg.notice.title") + "\n" + GetMessageString("msg.email.pass.need");
  ini->Notices.push_back(notice);
  ShowNoticeBox(screen);
  ini->ClearNoticeVector();
}

void Numbers(Node* screen) {
  const Vec2 c = Centre();
  // The digit sets the screens use (the level number and the test's elapsed time).
  // The level digits are drawn large and shown scaled down, as the test screen does.
  for (auto [value, y] : {std::pair{1234567, 300.f}, std::pair{-42, 100.f}}) {
    auto level = ImageNumSprite::create(value, "typo_measure_large_%02d.png", "typo_measure_yl_comma.png",
                                        "typo_measure_yl_minus.png");
    // Scaled before AddAt, which measures the scaled width when it decides whether to shrink
    // further.
    if (level) level->setScale(0.5f);
    AddAt(screen, level.get(), c + Vec2(0, y));
  }
  AddAt(screen,
        TimeNumSprite::create(3725, 1, "typo_measure_or_%02d.png", "typo_measure_or_%03d.png",
                              "typo_measure_or_colon.png").get(),
        c + Vec2(0, -100));
  AddAt(screen, DigitalClockSprite::create(5025, true).get(), c + Vec2(0, -300));
}

void Buttons(Node* screen) {
  const Vec2 c = Centre();
  const char* names[] = {"btn_check.png", "btn_cancel.png", "btn_accept.png", "btn_reject.png"};
  // Four rows, 200 apart, at 300, 100, -100 and -300 from the centre; each has the plain button on
  // the left and the language's one on the right.
  float y = c.y + 300;
  for (const char* name : names) {
    AddAt(screen, MakeControlButton(name).get(), Vec2(c.x - 220, y));
    AddAt(screen, MakeControlButtonByLang2(name).get(), Vec2(c.x + 220, y));
    y -= 200;
  }
}

std::vector<ScreenshotPage> MakePages() {
  // The name is also the file stem and the key matched against the caller's page list, so two
  // pages with one name would overwrite each other's file.
  return {
      {"dialog_message", [](Node* s) { ShowMessageBox(GetMessageString("msg.process.ok"), s, 1); }, 1.f},
      {"dialog_okcancel",
       [](Node* s) { ShowMessageBoxOKCancel(GetMessageString("msg.email.pass.need"), s, 2, 1); }, 1.f},
      {"dialog_endapp", [](Node* s) { ShowMessageBoxEndApp(GetMessageString("msg.end.check"), s, 9100, 0); }, 1.f},
      {"dialog_slider", [](Node* s) { ShowSliderMsgBox(GetMessageString("msg.new.version.upgrade"), s, 3); }, 1.f},
      {"dialog_notice", Notice, 1.f},
      {"waiting", [](Node* s) { RunActionWaitAnimation(s); }, 0.5f},
      {"front_gate", [](Node* s) { s->addChild(FrontGateLayer::create().get()); }, 0.5f},
      {"settings", [](Node* s) { ShowConfigLayer(s); }, 1.f},
      {"numbers", Numbers, 0.1f},
      {"buttons", Buttons, 0.1f},
  };
}

// Font and message catalogue must follow the language, or a page would mix two of them. Reinit is
// not passed the language, so keep it after SetLanguage.
void UseLanguage(const std::string& lang) {
  AppIni::getInstance()->SetLanguage(lang);
  SetDefaultFontNameByLanguage(lang);
  AppMsg::sharedAppMsg()->Reinit();
}

}  // namespace

const std::vector<ScreenshotPage>& ScreenshotPages() {
  static const std::vector<ScreenshotPage> pages = MakePages();
  return pages;
}

const std::vector<std::string>& ScreenshotLanguages() {
  static const std::vector<std::string> languages = {"ko", "ja", "zhrcn", "zhrtw", "en"};
  return languages;
}

std::vector<std::string> WriteScreenshots(const std::string& dir, const std::vector<std::string>& languages,
                                          const std::vector<std::string>& only,
                                          const ScreenshotInspector& inspect) {
  std::vector<std::string> written;
  // With the error code the call does not throw. A directory that cannot be made shows up later,
  // as a log line for each file that fails to save.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  Director* director = Director::getInstance();
  // A view set by the caller is kept, and with it the size of the pictures.
  if (!director->getView()) director->setView(std::make_shared<FrameView>("Varnok"));
  auto clock = std::make_shared<varnok::platform::ManualClock>(1'000'000);
  director->setClock(clock);
  // This manager lives on the stack, so the previous instance must be put back before the function
  // returns, or the global pointer would dangle.
  ComServerManager silent(std::make_shared<SilentLink>(), clock, ComServerManager::Timing{});
  ComServerManager* previous = ComServerManager::replaceInstance(&silent);
  const std::string before = AppIni::getInstance()->Language;
  PixelRenderer renderer;
  // The frame interval in microseconds: 1/60 s gives 16667, so a page settling for 0.5 s gets 30
  // ticks. The interval must be positive for the settling loop to end.
  const int64_t step = std::llround(director->getAnimationInterval() * 1e6);
  for (const std::string& lang : languages) {
    UseLanguage(lang);
    for (const ScreenshotPage& page : ScreenshotPages()) {
      if (!only.empty() && std::find(only.begin(), only.end(), page.name) == only.end()) continue;
      auto scene = Scene::create();
      auto backdrop = LayerColor::create(Color4B(46, 52, 64, 255));
      scene->addChild(backdrop.get());
      director->runWithScene(scene.get());
      // One tick with the clock unmoved lets the director take up the new scene before the page is
      // built on it.
      director->tick();
      page.build(backdrop.get());
      for (int64_t t = 0; t < std::llround(page.settleSeconds * 1e6); t += step) {
        clock->Advance(step);
        director->tick();
      }
      renderer.render(*director->getRunningScene());
      const std::string file = dir + "/" + page.name + "_" + lang + ".png";
      if (SavePng(renderer.frame(), file)) written.push_back(file);
      else VLOG("screenshot %s cannot be written", file.c_str());
      // Called whether or not the file was saved; the local pointer keeps the scene alive during
      // the call.
      if (inspect) inspect(file, *scene);
    }
  }
  // The last page is taken down while the silent manager and the manual clock are still in place,
  // so nothing it does on leaving goes through the real connection.
  director->runWithScene(Scene::create().get());
  director->tick();
  ComServerManager::replaceInstance(previous);
  // An empty string means no language was set before; then the last one of the tour stays.
  if (!before.empty()) UseLanguage(before);
  director->setClock(varnok::platform::RealClock::Shared());
  return written;
}
