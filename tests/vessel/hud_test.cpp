// The HUD message line through the real host: where it is drawn, how long it shows (in
// simulation time, counted only while the HUD is drawn), replacing and cutting messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vek2_fixture.h"

namespace {

using vek2test::Vek2World;

class Hud : public ::testing::Test {
protected:
    // The TextOut calls recorded by the host, as "x, y, text".
    std::vector<std::string> text_outs() {
        std::vector<std::string> out;
        for (const vek2sim::HostEvent& e : sim.world.events().events())
            if (e.call == "TextOut") out.push_back(e.args);
        return out;
    }
    // The flight log's hud events.
    std::vector<std::string> hud_events() const {
        std::vector<std::string> out;
        for (const std::string& line : sim.log.captured())
            if (line.rfind("hud ", 0) == 0) out.push_back(line);
        return out;
    }
    // Steps of `dt` in which the message was drawn each time.
    int steps_shown(double dt, const std::string& text) {
        int shown = 0;
        for (sim.world.step(dt); sim.world.display().hud_text == text; sim.world.step(dt)) ++shown;
        return shown;
    }

    Vek2World sim{/*with_sound=*/false};
    VEK2& v = sim.vek2("VEK2-1");
};

TEST_F(Hud, TheWelcomeTextShowsFromClassSetUpFor15Seconds) {
    const std::string welcome =
        "Welcome aboard ! E=EVA 1,2=select UMmu D=Open/Close airlock S=info M=add crew";
    EXPECT_EQ(v.hud_message, welcome);
    EXPECT_EQ(v.hud_message_time, 15.0);
    // 15 s in steps of 0.5: drawn at 15, 14.5, ..., 0.5 and in the frame that reaches 0.
    EXPECT_EQ(steps_shown(0.5, welcome), 30);
    EXPECT_EQ(hud_events(),
              (std::vector<std::string>{"hud VEK2-1 " + welcome, "hud VEK2-1 (cleared)"}));
}

TEST_F(Hud, MessageIsFormattedAndDrawnAtX5OnLineTwelveOfThe768PixelHud) {
    v.PostHudMessage("Gear %s at %i%%", "down", 100);
    EXPECT_EQ(v.hud_message_time, 15.0);
    sim.world.step(0.1);
    // y = 20 x (768 div 60) = 20 x 12 = 240
    EXPECT_EQ(text_outs(), (std::vector<std::string>{"5, 240, Gear down at 100%"}));
    EXPECT_EQ(hud_events(), (std::vector<std::string>{"hud VEK2-1 Gear down at 100%"}));
}

TEST_F(Hud, LineHeightFollowsTheHudHeightInWholeSixtieths) {
    struct Case {
        int height;
        int y;  // 20 x (height div 60)
    };
    const Case cases[] = {{600, 200}, {768, 240}, {119, 20}, {60, 20}, {59, 0}, {0, 0}};
    for (const Case& c : cases) {
        sim.world.events().clear();
        v.PostHudMessage("line");
        HUDPAINTSPEC hps{800, c.height, 400, c.height / 2, 20.0, 6};
        v.clbkDrawHUD(HUD_SURFACE, &hps, nullptr);
        EXPECT_EQ(text_outs(), (std::vector<std::string>{"5, " + std::to_string(c.y) + ", line"}))
            << "H = " << c.height;
    }
}

TEST_F(Hud, ShowsFor15SecondsAndIsDrawnOnceMoreWhenTheTimeReachesExactlyZero) {
    v.PostHudMessage("Hello");
    // 15 s / 0.5 s = 30 frames; every value on the way is exact in binary. The 30th frame
    // finds 0.5 left, draws, and leaves exactly 0; the 31st draws nothing.
    EXPECT_EQ(steps_shown(0.5, "Hello"), 30);
    EXPECT_EQ(v.hud_message_time, 0.0);
    EXPECT_EQ(hud_events(), (std::vector<std::string>{"hud VEK2-1 Hello", "hud VEK2-1 (cleared)"}));
    EXPECT_STREQ(v.hud_message, "Hello");  // the text stays until the next message
}

TEST_F(Hud, TimeNeverGoesBelowZero) {
    v.PostHudMessage("Hello");
    // 37 frames of 0.4 s leave about 0.2 s; the 38th draws and would leave -0.2.
    EXPECT_EQ(steps_shown(0.4, "Hello"), 38);
    EXPECT_EQ(v.hud_message_time, 0.0);
}

TEST_F(Hud, ANewMessageReplacesTheOldOneAndStartsAFresh15Seconds) {
    v.PostHudMessage("first");
    for (int i = 0; i < 10; ++i) sim.world.step(0.5);
    EXPECT_EQ(v.hud_message_time, 10.0);
    v.PostHudMessage("second");
    EXPECT_EQ(v.hud_message_time, 15.0);
    EXPECT_EQ(steps_shown(0.5, "second"), 30);
}

TEST_F(Hud, MessageLongerThan255CharactersShowsItsFirst255) {
    std::string text;
    while (text.size() < 300) text += "0123456789";
    v.PostHudMessage("%s", text.c_str());
    EXPECT_EQ(std::strlen(v.hud_message), 255u);
    sim.world.step(0.1);
    EXPECT_EQ(sim.world.display().hud_text, text.substr(0, 255));
}

// The simulator draws only the focus vessel's HUD: another vessel's message waits.
TEST_F(Hud, MessageOfAVesselWithoutTheHudWaitsWithItsFullTime) {
    VEK2& other = sim.vek2("VEK2-2");
    other.PostHudMessage("for VEK2-2");
    for (int i = 0; i < 120; ++i) sim.world.step(0.5);  // a minute with VEK2-1 in focus
    EXPECT_EQ(other.hud_message_time, 15.0);
    EXPECT_EQ(sim.world.display().hud_text, "");

    sim.world.set_focus(sim.world.find("VEK2-2"));
    EXPECT_EQ(steps_shown(0.5, "for VEK2-2"), 30);
}

}  // namespace
