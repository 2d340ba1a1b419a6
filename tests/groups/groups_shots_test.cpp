// Screenshots of the academy screens in Korean and English (build/screenshots/groups/): the
// group list, the group form, the member list, the test-request and the test-end popup, drawn
// by the pixel renderer. Until the art generator's pictures are there, every picture of the
// art list is painted here as a plain panel of its size, which is enough to see the layout.
#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>

#include "GroupsFixture.h"
#include "groups/GroupAddLayer.h"
#include "groups/GroupAskPopupLayer.h"
#include "groups/GroupTestEndLayer.h"
#include "platform/scene/Image.h"
#include "platform/scene/ImageCache.h"
#include "platform/scene/Renderer.h"

using namespace groupstest;
using varnok::server::testkit::Req;

namespace {

constexpr int64_t kGroupKey = 1766500000000000;

sc::Color4B PanelColour(const std::string& name) {
  auto has = [&](const char* s) { return name.find(s) != std::string::npos; };
  if (has("main_bg")) return {24, 52, 64, 255};
  if (has("friend_bg")) return {233, 226, 206, 255};
  if (has("archdemy_sub_bg")) return {60, 96, 110, 255};
  if (has("bar")) return {90, 128, 140, 255};
  if (has("popup_") && has("_bg")) return {40, 70, 84, 255};
  if (has("input") || has("preregist") || has("login_id")) return {250, 250, 245, 255};
  if (has("delete") || has("blank_02")) return {170, 70, 60, 255};
  if (has("btn_")) return {200, 150, 50, 255};
  if (has("title") || has("typo")) return {230, 200, 90, 255};
  return {120, 120, 120, 255};
}

// A plain panel with a darker border, the picture's size.
void PaintPicture(const std::string& path, int w, int h) {
  const sc::Color4B fill = PanelColour(Poco::Path(path).getFileName());
  const sc::Color4B edge(fill.r / 2, fill.g / 2, fill.b / 2, 255);
  sc::Image image(w, h, fill);
  const int border = std::max(2, std::min(w, h) / 30);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x < border || y < border || x >= w - border || y >= h - border) image.set(x, y, edge);
  Poco::File(Poco::Path(path).parent()).createDirectories();
  sc::SavePng(image, path);
}

class Shots : public GroupsScreenTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::string Language() const override { return GetParam(); }
  void SetUp() override {
    GroupsScreenTest::SetUp();
    // Every picture under the asset root becomes a painted one of the same size.
    const std::string root = varnok::platform::Assets::Shared().Root();
    std::vector<std::string> files;
    Collect(root, files);
    for (const std::string& f : files) {
      auto info = sc::ImageCache::Shared().find(f);
      if (info) PaintPicture(f, info->width, info->height);
    }
    sc::ImageCache::Shared().clear();
    sc::Director::getInstance()->setRenderer(std::make_shared<sc::HeadlessRenderer>());
  }
  static void Collect(const std::string& dir, std::vector<std::string>& out) {
    for (Poco::DirectoryIterator it(dir), end; it != end; ++it) {
      if (it->isDirectory()) Collect(it->path(), out);
      else if (it.name().size() > 4 && it.name().substr(it.name().size() - 4) == ".png") out.push_back(it->path());
    }
  }
  void Shot(const std::string& what) {
    Advance(0.5f);
    ASSERT_TRUE(tk::SaveFrame("groups/" + what + "_" + Language() + ".png"));
  }
};

TEST_P(Shots, GroupListFormMembersAndPopups) {
  const std::string names[] = {"Baduk Class A", "Saturday Juniors", "Advanced Dan Group"};
  for (int i = 0; i < 3; ++i) {
    Request(Req(3002).i64(User()->LoginKey).u32(User()->UserNo).i64(kGroupKey + i).i16(5).text(names[i])
                .text("Lee").text("Seoul Mapo-gu").text("Worldcup-ro 12").Make(),
            3003);
  }
  GroupListLayer* list = OpenList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetRows().size(), 3u);
  Shot("group_list");

  tk::Tap(list->GetRows()[0]->GetEditButton());
  Shot("group_form");
  tk::Tap(tk::FindAll<GroupAddLayer>(Scene()).front()->GetCloseButton());
  Advance(0.3f);

  tk::Tap(list->GetRows()[2]->GetViewButton());
  Settle();
  GroupUserListLayer* members = Find<GroupUserListLayer>();
  ASSERT_NE(members, nullptr);
  const char* students[][4] = {{"Minjun", "100101", "18", "10"}, {"Seoyeon", "100202", "10", "5"},
                               {"Jiho", "090303", "5", "4"},    {"Haeun", "090404", "", "8"},
                               {"Doyun", "080505", "3", "1"}};
  for (size_t i = 0; i < 5; ++i) {
    GroupUserBarSprite* row = members->GetRows()[i];
    Type(row->GetNameBox(), students[i][0]);
    Type(row->GetBirthBox(), students[i][1]);
    Type(row->GetCurrentBox(), students[i][2]);
    Type(row->GetTryBox(), students[i][3]);
  }
  Shot("member_list");

  tk::Tap(members->GetApplyButton());
  Settle();
  ASSERT_NE(Find<GroupAskPopupLayer>(), nullptr);
  Shot("test_request");
  tk::Tap(Find<GroupAskPopupLayer>()->GetApplyButton());
  Settle();
  AwaitBoxAndClose();
  ASSERT_NE(members->GetIssueButton(), nullptr);
  Shot("member_list_granted");
  tk::Tap(members->GetIssueButton());
  Shot("test_end");
}

INSTANTIATE_TEST_SUITE_P(Languages, Shots, ::testing::Values("ko", "en"));

}  // namespace
