// The sound and scene-node helpers and the particle makers.
#include "platform/core/Log.h"
#include "platform/scene/Actions.h"
#include "platform/scene/Audio.h"
#include "platform/scene/Director.h"
#include "platform/scene/ParticleSystem.h"
#include "settings/Helpers.h"
#include "ui/NodeHelpers.h"
#include "ui/ParticleMakers.h"
#include "ui/SoundHelpers.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// Exercises free helper functions through what they leave behind: calls recorded by the silent
// audio backend, captured log lines, stored settings, and the state of nodes after virtual time
// has passed. The shared fixture supplies a running scene, needed by the animation, touch and
// particle tests. Settings are switched in the middle of a test to compare the same call with a
// feature on and off.
class Helpers : public UiTest {};

TEST_F(Helpers, StoneSoundFollowsTheEffectBit) {
  auto* audio = sc::SilentAudioOrNull();
  ASSERT_TRUE(audio);
  // The fixture does not reset AppUserInfo, so the byte is put back by hand for the tests that
  // follow.
  uint8_t saved = AppUserInfo::getInstance()->ConfigByte;
  AppUserInfo::getInstance()->ConfigByte = 0x01;
  SoundPutDol();
  AppUserInfo::getInstance()->ConfigByte = 0x1E;  // every switch but effect sound
  SoundPutDol();
  AppUserInfo::getInstance()->ConfigByte = saved;
  // Two calls with one recorded effect prove that bit 0 decides: 0x01 has it set, 0x1E has it
  // clear.
  ASSERT_EQ(audio->count("playEffect"), 1u);
  EXPECT_EQ(audio->calls()[0].file, "sound/02.ogg");
  EXPECT_FALSE(audio->calls()[0].flag);
  EXPECT_EQ(audio->calls()[0].value, 1.0f);
}

TEST_F(Helpers, MusicHooksOnlyStopMusicAndHonourTheSetting) {
  auto* audio = sc::SilentAudioOrNull();
  ASSERT_TRUE(audio);
  std::vector<std::string> lines;
  // The sink refers to a local vector, so it must be removed again before the test ends.
  varnok::platform::SetLogSink([&](const std::string& l) { lines.push_back(l); });
  playBackgroundMusic();
  varnok::platform::SetLogSink({});
  EXPECT_EQ(audio->count("stopBackgroundMusic"), 1u);
  EXPECT_FALSE(audio->calls().back().flag);  // music data kept
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("LoadScene::playBackgroundMusic"), std::string::npos);
  // The stored flag is inverted: true means music is off. The two calls below then neither stop
  // anything nor store a track.
  varnok::platform::KeyValueStore::Shared().SetBool("Setting.Music", true);  // music off
  playBackgroundMusic(3);
  playBackgroundMusic();
  EXPECT_EQ(audio->count("stopBackgroundMusic"), 1u);
  EXPECT_NE(AppIni::getInstance()->BackgroundMusicTrack, 3);
  varnok::platform::KeyValueStore::Shared().SetBool("Setting.Music", false);
  // With music allowed the track number is remembered, even though playback is not started.
  playBackgroundMusic(3);
  EXPECT_EQ(AppIni::getInstance()->BackgroundMusicTrack, 3);
  stopBackgroundMusic();
  EXPECT_EQ(audio->count("playBackgroundMusic"), 0u);  // no track is ever started
}

TEST_F(Helpers, WaitAnimationRunsElevenFramesDownwardForEver) {
  // Each frame gets its own width, 10 plus its number, so the sprite's width names the frame
  // shown: 21 is frame 11 and 11 is frame 1.
  for (int i = 1; i <= 11; ++i) {
    char n[32];
    std::snprintf(n, sizeof n, "ComWaitWhite%02d.png", i);
    Frame(n, 10.f + static_cast<float>(i), 10.f);
  }
  auto sprite = sc::Sprite::create();
  scene->addChild(sprite);
  sprite->runAction(GetComWaitAnimation());
  std::vector<float> widths;
  // 23 steps are two full rounds of 11 frames and one more, enough to see the animation wrap.
  for (int k = 0; k < 23; ++k) {
    harness().advance(0.1f);
    widths.push_back(sprite->getContentSize().width);
  }
  EXPECT_EQ(widths[0], 20.f);   // frame 10 after the first tenth (11 was shown at 0)
  EXPECT_EQ(widths[9], 11.f);   // frame 1
  EXPECT_EQ(widths[10], 21.f);  // round again: frame 11
  // The action is still running after two rounds, so it repeats and does not finish.
  EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);
}

TEST_F(Helpers, EditBoxOfTheHouseStyle) {
  Png("input.png", 600, 90);
  auto box = makeEditBox("input.png", 12, 40);
  // The box takes its size from the picture; the 12 and 40 come back below as maximum length and
  // font size.
  EXPECT_EQ(box->getContentSize(), sc::Size(600, 90));
  EXPECT_EQ(box->getAnchorPoint(), sc::Vec2(0.5f, 0.5f));
  EXPECT_EQ(box->getMaxLength(), 12);
  EXPECT_EQ(box->getFontColor(), sc::Color3B(255, 252, 0));
  EXPECT_EQ(box->getReturnType(), sc::EditBoxReturnType::Done);
  EXPECT_EQ(box->getInputMode(), sc::EditBoxInputMode::SingleLine);
  EXPECT_EQ(box->getTextLabel()->getFontFile(), AppIni::getInstance()->GetDefaultFontName());
  EXPECT_EQ(box->getTextLabel()->getFontSize(), 40.f);
}

TEST_F(Helpers, SmallNodeHelpers) {
  auto parent = sc::Node::create();
  parent->setPosition(100, 100);
  auto n = sc::Node::create();
  n->setContentSize(sc::Size(50, 50));
  parent->addChild(n);
  scene->addChild(parent);
  // The parent's position counts: the node starts at 100 in world terms and is 50 wide, so x = 120
  // is inside and x = 90 is not.
  EXPECT_TRUE(ContainsPointInNodeInWorld(n, sc::Vec2(120, 120)));
  EXPECT_FALSE(ContainsPointInNodeInWorld(n, sc::Vec2(90, 120)));
  EXPECT_FALSE(ContainsPointInNodeInWorld(nullptr, sc::Vec2()));
  std::vector<sc::NodePtr> v{n};
  EXPECT_EQ(getNodeFromVector(v, 0), n.get());
  // An index past the end or below zero gives null and does not read outside the vector.
  EXPECT_EQ(getNodeFromVector(v, 1), nullptr);
  EXPECT_EQ(getNodeFromVector(v, -1), nullptr);

  AppIni::getInstance()->TabletFlag = true;
  n->setScale(2);
  SetIPadScale(n);
  // On a tablet the present scale is multiplied by 0.8: 2 becomes 1.6. With the flag off the call
  // below leaves it at 1.6.
  EXPECT_FLOAT_EQ(n->getScale(), 1.6f);
  AppIni::getInstance()->TabletFlag = false;
  SetIPadScale(n);
  EXPECT_FLOAT_EQ(n->getScale(), 1.6f);

  harness().director()->setContentScaleFactor(0.5f);
  // The value is multiplied by the content scale factor: 3 * 0.5 = 1.5.
  EXPECT_EQ(GetRatioByResolution(3.f), 1.5f);

  int touched = 0;
  auto l = sc::EventListenerTouchOneByOne::create();
  // Returning false declines the rest of the touch, but the counter has already noted that the
  // listener was reached.
  l->onTouchBegan = [&](sc::Touch*, sc::Event*) { ++touched; return false; };
  harness().director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, n);
  // The switch is set on the parent while the listener belongs to the child, so it must work down
  // the tree; the second helper turns it on again the same way.
  setParantTouchEnable(false, parent);
  tk::TapAt(sc::Vec2(120, 120));
  EXPECT_EQ(touched, 0);
  childeTouchSetting(true, parent);
  tk::TapAt(sc::Vec2(120, 120));
  EXPECT_EQ(touched, 1);

  // This ends the director, so it has to stay the last step of the test.
  AppEndFunction();
  EXPECT_TRUE(harness().director()->isEnded());
}

TEST_F(Helpers, ParticleMakersSetTextureScaleDurationAndTag) {
  Png("snow.png", 32, 32);
  Png("fire.png", 32, 32);
  auto flower = MakeParticleFlower(2.f);
  auto sun = MakeParticleSun(1.f);
  EXPECT_EQ(flower->getTexture(), "snow.png");
  EXPECT_EQ(sun->getTexture(), "fire.png");
  EXPECT_EQ(flower->getScale(), 1.f);
  EXPECT_EQ(sun->getScale(), 2.f);
  EXPECT_EQ(flower->getTag(), 4100);
  EXPECT_EQ(sun->getTag(), 4100);
  EXPECT_EQ(flower->getPreset(), sc::ParticlePreset::Flower);
  scene->addChild(sun);
  // The sun was made for 1 s: it still emits at 0.9 s, and 3 s more let the emission end and the
  // last particles die.
  harness().advance(0.9f);
  EXPECT_TRUE(sun->isActive());
  harness().advance(3.f);
  EXPECT_EQ(scene->getChildByTag(4100), nullptr);  // gone once its particles died
}

}  // namespace
