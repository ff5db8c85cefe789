/*
 * Checks that each World carries one separate set of services and that its audio moves on with its
 * frames.
 */
#include <gtest/gtest.h>

#include "platform/Services.h"

namespace hw {
namespace {

TEST(Services, EachWorldHasItsOwnStoreUiAndAudio) {
    World a, b;
    Services::Install(a).store().SetInt("Goals", 3);
    EXPECT_EQ(Services::Of(a).store().GetInt("Goals"), 3);
    EXPECT_FALSE(Services::Of(b).store().HasKey("Goals"));
    EXPECT_EQ(&Services::Of(a), &Services::Install(a)) << "installed once";
    Services::Of(a).ui().Create<Text>("pingText");
    EXPECT_EQ(Services::Of(b).ui().Find("pingText"), nullptr);
}

TEST(Services, AudioAdvancesWithTheWorldsFrames) {
    World world;
    auto& audio = Services::Install(world).audio();
    auto clip = std::make_shared<AudioClip>("Whistle", std::vector<float>(4410, 0.f), 44100);  // 0.1 s
    auto source = audio.CreateSource();
    source->SetClip(clip);
    source->Play();
    // Five frames make about 0.083 s, short of the clip's end, and seven about 0.117 s. Six would
    // land on the end itself, where float rounding decides, so nothing is checked there.
    for (int i = 0; i < 5; ++i) world.Frame(1.f / 60.f);
    EXPECT_TRUE(source->isPlaying());
    for (int i = 0; i < 2; ++i) world.Frame(1.f / 60.f);
    EXPECT_FALSE(source->isPlaying()) << "0.1 s of clip has played after 7 frames";
}

}  // namespace
}  // namespace hw
