// The dialogs on the generated art, as a person sees them: the message text stands in the
// middle of the box, and every button lies inside the box's frame instead of on its border.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "net/ComServerManager.h"
#include "platform/core/Assets.h"
#include "platform/core/KeyValueStore.h"
#include "platform/scene/ControlButton.h"
#include "platform/scene/Layer.h"
#include "platform/scene/LayoutAudit.h"
#include "platform/scene/SceneTestKit.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "ui/MessageBoxLayer.h"
#include "ui/NoticeBoxLayer.h"
#include "ui/SliderMsgBoxLayer.h"

namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;

namespace {

// These tests open the real dialogs in five languages and judge them by the pixels of captured
// frames and by a text layout audit. The fixture swaps shared settings, asset folders and the
// server manager for its own, and each test opens a dialog, lets it settle, measures it and mostly
// closes it again. This link accepts whatever is sent and delivers nothing, so no network is
// needed.
class SilentLink : public varnok::net::DatagramLink {
 public:
  bool SendTo(const uint8_t*, size_t, const ABSocketAddress&) override { return true; }
  size_t ReceiveFrom(uint8_t*, size_t, ABSocketAddress&, int64_t) override { return 0; }
};

// Weighted brightness from 0 to 255, with green counting most: (46, 52, 64) gives (138 + 312 + 64)
// / 10 = 51 in whole numbers.
int Luma(const sc::Color4B& c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }
// The channel differences are summed, so a change of 4 in each channel gives 12 and still counts
// as equal, while 5, 4 and 4 give 13 and count as different.
bool Differ(const sc::Color4B& a, const sc::Color4B& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 12;
}

// Runs once per language, with the language code as the parameter. Whatever shared state SetUp
// replaces has to be put back or reset in TearDown, or later tests would run on this fixture's
// assets and transport.
class DialogPictures : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    varnok::platform::KeyValueStore::Shared().Reset();
    AppIni::resetInstance();
    AppIni::getInstance()->SetLanguage(GetParam());
    SetDefaultFontNameByLanguage(GetParam());
    AppMsg::sharedAppMsg()->Reinit();
    transport_ = std::make_unique<ComServerManager>(std::make_shared<SilentLink>(),
                                                    std::make_shared<varnok::platform::ManualClock>(0),
                                                    ComServerManager::Timing{});
    // The call hands back the instance it replaces, and TearDown needs that pointer to restore it.
    previousTransport_ = ComServerManager::replaceInstance(transport_.get());
    auto& a = varnok::platform::Assets::Shared();
    savedRoot_ = a.Root();
    savedGenerated_ = a.GeneratedRoot();
    savedPaths_ = a.SearchPaths();
    a.SetRoot(std::string(VARNOK_SOURCE_DIR) + "/assets");
    a.SetGeneratedRoot(std::string(VARNOK_BINARY_DIR) + "/assets-generated");
    a.SetSearchPaths({"imagefont", "images", "images/large", "flag"});
    harness_ = std::make_unique<tk::Harness>();
    AppIni::getInstance()->TabletFlag = tk::CurrentTestScreen().tablet;
    scene_ = harness_->runEmptyScene();
    screen_ = sc::LayerColor::create(sc::Color4B(46, 52, 64, 255));
    scene_->addChild(screen_.get());
  }
  // The order matters: the layer reference is dropped before the harness goes, and the previous
  // server manager is back in place before transport_ is destroyed, so the shared pointer does not
  // refer to a dead object.
  void TearDown() override {
    screen_ = nullptr;
    harness_.reset();
    ComServerManager::replaceInstance(previousTransport_);
    transport_.reset();
    auto& a = varnok::platform::Assets::Shared();
    a.SetRoot(savedRoot_);
    a.SetGeneratedRoot(savedGenerated_);
    a.SetSearchPaths(savedPaths_);
    AppMsg::release();
    AppIni::resetInstance();
  }

  // The dialog picture's lower-left corner and size on the screen.
  struct Box {
    sc::Vec2 origin;
    sc::Size size;
    float unit = 1;  // world points per point of the picture (popups are smaller in landscape)
  };
  static Box Where(sc::Node* picture) {
    const sc::Size s = picture->getContentSize();
    const sc::Vec2 corner = picture->convertToWorldSpace(sc::Vec2(0, 0));
    // The scale is measured instead of assumed: if 100 picture points span 50 world points, unit
    // is 0.5 and a picture 1000 wide covers 500. Only the x axis is measured, so the picture has
    // to be unrotated and scaled alike both ways.
    const float unit = (picture->convertToWorldSpace(sc::Vec2(100, 0)).x - corner.x) / 100;
    return {corner, sc::Size(s.width * unit, s.height * unit), unit};
  }

  // Every button is drawn above the frame lines the picture draws along its lower edge.
  void ExpectButtonsInsideTheFrame(sc::Node* picture, const std::vector<sc::ControlButton*>& buttons,
                                   const std::string& name) {
    // Two captures of the same scene, with and without the buttons, show which pixels belong to a
    // button and what the frame looks like behind it. The buttons are visible again before the
    // first assertion can leave the function.
    const Box box = Where(picture);
    tk::Frame shown;
    for (auto* b : buttons) b->setVisible(false);
    tk::Frame bare;
    for (auto* b : buttons) b->setVisible(true);
    shown.save("dialogs/pictures_" + name + "_" + GetParam() + ".png");
    for (auto* b : buttons) {
      const float x = tk::WorldCentre(b).x;
      // The lowest point of the button's drawing in its middle column.
      float buttonBottom = -1;
      const float u = box.unit;
      // Walks up from the picture's lower edge, one picture point at a time, and stops at the
      // first row where the two captures differ. The half point samples the middle of a pixel. The
      // value -1 can stand for "not found" because the box's lower edge is expected at 0 or above.
      for (float y = box.origin.y; y < box.origin.y + 200 * u && buttonBottom < 0; y += u)
        if (Differ(shown.at(x, y + 0.5f), bare.at(x, y + 0.5f))) buttonBottom = y;
      // A failed ASSERT leaves only this helper; the calling test goes on and still closes its
      // box.
      ASSERT_GE(buttonBottom, 0) << name << ": no button drawn";
      // The highest frame line near the lower edge: brighter than the box's fill above it.
      const int fill = Luma(bare.at(x, box.origin.y + 150.5f * u));
      float frameTop = -1;
      // This scan does not stop at the first hit, so frameTop ends as the highest bright row
      // within the lowest 60 picture points. The margin of 15 keeps slight shading of the fill
      // from counting as a frame line.
      for (float y = box.origin.y; y < box.origin.y + 60 * u; y += u)
        if (Luma(bare.at(x, y + 0.5f)) > fill + 15) frameTop = y;
      ASSERT_GE(frameTop, 0) << name << ": no frame drawn along the lower edge";
      // Demands more than 2 picture points of clearance: at unit 1, with the frame's top row 20
      // above the edge, a button starting at 22 fails and one at 23 passes.
      EXPECT_GT(buttonBottom, frameTop + 2 * u) << name << ": the button at x " << x << " reaches down to "
                                            << buttonBottom - box.origin.y << ", the frame up to "
                                            << frameTop - box.origin.y;
    }
  }

  // The light ink of the text, between the buttons' tops and the picture's top.
  static std::pair<float, float> InkRows(const tk::Frame& f, const Box& box, float above) {
    // The limits start crossed over, so a box without light pixels returns lo above hi, which the
    // caller catches by requiring lo < hi.
    float lo = 1e9f, hi = -1e9f;
    // The insets of 30 at the sides and 20 at the top leave out the picture's border, whose bright
    // lines would otherwise count as text.
    for (float y = box.origin.y + above; y < box.origin.y + box.size.height - 20; ++y)
      for (float x = box.origin.x + 30; x < box.origin.x + box.size.width - 30; x += 2) {
        const sc::Color4B c = f.at(x + 0.5f, y + 0.5f);
        // All three channels must be bright, so a strongly coloured pixel is not taken for ink.
        if (c.r > 200 && c.g > 200 && c.b > 200) {
          lo = std::min(lo, y);
          hi = std::max(hi, y);
        }
      }
    return {lo, hi};
  }

  // Half a second of scene time, so that measurements are not taken in the middle of a dialog's
  // opening or closing.
  void Settle() { harness_->advance(0.5f); }
  sc::Node* screen() { return screen_.get(); }

 private:
  std::unique_ptr<ComServerManager> transport_;
  ComServerManager* previousTransport_ = nullptr;
  std::string savedRoot_, savedGenerated_;
  std::vector<std::string> savedPaths_;
  std::unique_ptr<tk::Harness> harness_;
  sc::Scene* scene_ = nullptr;
  Poco::AutoPtr<sc::LayerColor> screen_;
};

TEST_P(DialogPictures, MessageTextIsCentredAndButtonsLieInsideTheBox) {
  struct Case {
    const char* name;
    std::function<void(sc::Node*)> open;
    bool centred;  // the exit box's text stands under its title band instead
  };
  const Case cases[] = {
      {"message", [](sc::Node* s) { ShowMessageBox(GetMessageString("msg.process.ok"), s, 1); }, true},
      {"okcancel", [](sc::Node* s) { ShowMessageBoxOKCancel(GetMessageString("msg.email.pass.need"), s, 2, 1); },
       true},
      {"endapp", [](sc::Node* s) { ShowMessageBoxEndApp(GetMessageString("msg.end.check"), s, 9100, 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(screen());
    Settle();
    auto boxes = tk::FindAll<MessageBoxLayer>(screen());
    ASSERT_EQ(boxes.size(), 1u);
    MessageBoxLayer* box = boxes[0];
    std::vector<sc::ControlButton*> buttons = {box->GetOkButton()};
    // The one-button box has no cancel button and returns null here.
    if (box->GetCancelButton()) buttons.push_back(box->GetCancelButton());
    ExpectButtonsInsideTheFrame(box->GetDialogPicture(), buttons, c.name);
    if (c.centred) {
      // Light lettering on the buttons would count as ink and pull the measured middle down. With
      // them hidden, the scan can start at the picture's lower edge, hence the 0 passed as its
      // start.
      for (auto* b : buttons) b->setVisible(false);
      tk::Frame bare;
      const Box where = Where(box->GetDialogPicture());
      const auto [lo, hi] = InkRows(bare, where, 0);
      ASSERT_LT(lo, hi) << "no text seen";
      // Compares the middle of the ink with the middle of the picture: ink from 300 to 420 in a
      // picture 700 high has its middle at 360, which is 10 off 350 and within the 14 allowed.
      EXPECT_NEAR((lo + hi) / 2, where.origin.y + where.size.height / 2, 14)
          << "the text spans " << lo - where.origin.y << ".." << hi - where.origin.y << " of "
          << where.size.height;
      for (auto* b : buttons) b->setVisible(true);
    }
    // The box must be gone before the next case, which expects to find exactly one.
    box->onBackKey();
    Settle();
  }
}

TEST_P(DialogPictures, NoticeButtonLiesInsideTheBox) {
  AppIni* ini = AppIni::getInstance();
  ini->ClearNoticeVector();
  Poco::AutoPtr<NoticeInfo2> notice(new NoticeInfo2());
  notice->NoticeNo = 1;
  notice->Text = GetMessageString("msg.email.pass.need");
  ini->Notices.push_back(notice);
  ASSERT_TRUE(ShowNoticeBox(screen()));
  Settle();
  auto boxes = tk::FindAll<NoticeBoxLayer>(screen());
  ASSERT_EQ(boxes.size(), 1u);
  ExpectButtonsInsideTheFrame(boxes[0]->GetDialogPicture(), {boxes[0]->GetButton()}, "notice");
  ini->ClearNoticeVector();
}

// An announcement longer than the box has room for takes a smaller font and stays above the
// button, the first one and the next one alike.
TEST_P(DialogPictures, ALongNoticeShrinksIntoItsBox) {
  AppIni* ini = AppIni::getInstance();
  ini->ClearNoticeVector();
  std::string longText;
  // Each copy ends in a line break, so the text has at least 30 lines in every language, however
  // short the message is.
  for (int i = 0; i < 30; ++i) longText += GetMessageString("msg.email.pass.need") + "\n";
  for (int n = 1; n <= 2; ++n) {
    Poco::AutoPtr<NoticeInfo2> notice(new NoticeInfo2());
    notice->NoticeNo = n;
    notice->Text = longText;
    ini->Notices.push_back(notice);
  }
  ASSERT_TRUE(ShowNoticeBox(screen()));
  Settle();
  auto boxes = tk::FindAll<NoticeBoxLayer>(screen());
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_TRUE(tk::SaveFrame(std::string("dialogs/notice_long_") + GetParam() + ".png"));
  for (int shown = 0; shown < 2; ++shown) {
    // The audit starts at the screen's parent, the scene, so it takes in the screen together with
    // the dialog.
    const auto faults = tk::AuditTextLayout(*screen()->getParent());
    EXPECT_TRUE(faults.empty()) << "notice " << shown << tk::DescribeFaults(faults);
    EXPECT_LT(boxes[0]->GetTextLabel()->getFontSize(), 40.f);
    // Pages on to the second notice of the same box. It is not done after the second pass, as
    // confirming the last notice would close the box.
    if (shown == 0) boxes[0]->onConfirm();
  }
  ini->ClearNoticeVector();
}

// A server's own text longer than the message box's body takes a smaller font and keeps
// above the buttons.
TEST_P(DialogPictures, ALongServerTextShrinksIntoTheMessageBox) {
  std::string longText;
  // Joined by spaces, not line breaks, so here the length has to be handled by wrapping.
  for (int i = 0; i < 12; ++i) longText += GetMessageString("msg.email.pass.need") + " ";
  ShowMessageBoxOKCancel(longText, screen(), 1, 1);
  Settle();
  const auto faults = tk::AuditTextLayout(*screen()->getParent());
  EXPECT_TRUE(faults.empty()) << tk::DescribeFaults(faults);
  auto boxes = tk::FindAll<MessageBoxLayer>(screen());
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_TRUE(tk::SaveFrame(std::string("dialogs/message_long_") + GetParam() + ".png"));
  boxes[0]->onBackKey();
  Settle();
}

// Every message and error text of the language's catalogues, in the one-button box and in
// the sliding bar they are shown in, reads cleanly: inside the box, clear of the button, every
// character drawn.
TEST_P(DialogPictures, EveryMessageAndErrorFitsTheBox) {
  std::vector<std::string> texts;
  for (const char* catalogue : {"messages", "error"}) {
    const std::string path = std::string(VARNOK_SOURCE_DIR) + "/assets/" + GetParam() + "." + catalogue + ".properties";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::ostringstream all;
    all << in.rdbuf();
    AppMsg::Conf conf = AppMsg::ParseCatalogue(all.str());
    ASSERT_FALSE(conf.isNull()) << path;
    // The raw lines are walked only to learn the keys; the text itself comes from the parsed
    // catalogue.
    std::istringstream lines(all.str());
    for (std::string line; std::getline(lines, line);) {
      const size_t eq = line.find('=');
      if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
      std::string key = line.substr(0, eq);
      // Cuts the blanks before the equals sign, so "msg.a = x" gives the key "msg.a". A key of
      // blanks alone becomes empty, since npos + 1 is 0.
      key.erase(key.find_last_not_of(" \t") + 1);
      // Every key of the error catalogue counts, but from the messages only those that begin with
      // "msg.".
      if (std::string(catalogue) == "error" || key.rfind("msg.", 0) == 0) texts.push_back(conf->getRawString(key));
    }
  }
  // Without a lower limit, a catalogue that yielded no texts would let the loop below pass without
  // checking anything.
  ASSERT_GT(texts.size(), 60u);
  for (const std::string& text : texts) {
    ShowMessageBox(text, screen(), 1);
    Settle();
    ASSERT_EQ(tk::FindAll<MessageBoxLayer>(screen()).size(), 1u) << text;
    const auto faults = tk::AuditTextLayout(*screen()->getParent());
    EXPECT_TRUE(faults.empty()) << text << tk::DescribeFaults(faults);
    for (auto* box : tk::FindAll<MessageBoxLayer>(screen())) box->onBackKey();
    Settle();
    // The same texts come as the bar that slides down over a screen.
    ShowSliderMsgBox(text, screen(), 1);
    Settle();
    ASSERT_EQ(tk::FindAll<SliderMsgBoxLayer>(screen()).size(), 1u) << text;
    const auto barFaults = tk::AuditTextLayout(*screen()->getParent());
    EXPECT_TRUE(barFaults.empty()) << "bar: " << text << tk::DescribeFaults(barFaults);
    for (auto* bar : tk::FindAll<SliderMsgBoxLayer>(screen())) bar->onConfirm();
    // The bar gets a full second to leave. The next text's audit covers the whole scene, and a bar
    // still there would be audited along with the new box.
    Settle();
    Settle();
  }
}

// Each value selects the settings language, the two catalogue files to read and the suffix of the
// saved pictures.
INSTANTIATE_TEST_SUITE_P(Languages, DialogPictures, ::testing::Values("ja", "en", "ko", "zhrcn", "zhrtw"));

}  // namespace
