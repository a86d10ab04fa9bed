// The gear, legs and engines-armed keys through the real host: the toggle rule, modifiers,
// key-up events, reversal in mid-stroke, and the gear sound as the stand-in add-on logs it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "vek2_fixture.h"

namespace {

using vek2test::Vek2World;

struct ToggleCase {
    const char* name;
    unsigned key;
    int VEK2::*member;
    int before, after;
    friend void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.name; }
};

// A closed or closing part opens; any other status closes. The switch arms only from 0.
const ToggleCase TOGGLE_CASES[] = {
    {"GearClosedOpens", OAPI_KEY_G, &VEK2::gear_status, DOOR_CLOSED, DOOR_OPENING},
    {"GearClosingOpens", OAPI_KEY_G, &VEK2::gear_status, DOOR_CLOSING, DOOR_OPENING},
    {"GearOpenCloses", OAPI_KEY_G, &VEK2::gear_status, DOOR_OPEN, DOOR_CLOSING},
    {"GearOpeningCloses", OAPI_KEY_G, &VEK2::gear_status, DOOR_OPENING, DOOR_CLOSING},
    {"GearFiveCloses", OAPI_KEY_G, &VEK2::gear_status, 5, DOOR_CLOSING},
    {"GearMinusOneCloses", OAPI_KEY_G, &VEK2::gear_status, -1, DOOR_CLOSING},
    {"LegsClosedOpen", OAPI_KEY_J, &VEK2::land_status, DOOR_CLOSED, DOOR_OPENING},
    {"LegsClosingOpen", OAPI_KEY_J, &VEK2::land_status, DOOR_CLOSING, DOOR_OPENING},
    {"LegsOpenClose", OAPI_KEY_J, &VEK2::land_status, DOOR_OPEN, DOOR_CLOSING},
    {"LegsOpeningClose", OAPI_KEY_J, &VEK2::land_status, DOOR_OPENING, DOOR_CLOSING},
    {"LegsFiveClose", OAPI_KEY_J, &VEK2::land_status, 5, DOOR_CLOSING},
    {"SwitchOffArms", OAPI_KEY_K, &VEK2::engine_on, 0, 1},
    {"SwitchArmedDisarms", OAPI_KEY_K, &VEK2::engine_on, 1, 0},
    {"SwitchTwoDisarms", OAPI_KEY_K, &VEK2::engine_on, 2, 0},
    {"SwitchMinusOneDisarms", OAPI_KEY_K, &VEK2::engine_on, -1, 0},
};

class KeyToggle : public ::testing::TestWithParam<ToggleCase> {};

// One press is a key-down and a key-up; only the key-down acts, with or without modifiers, and
// the key is left to the simulator as well.
TEST_P(KeyToggle, EachPressTogglesOnceWithOrWithoutShiftOrControl) {
    const ToggleCase& c = GetParam();
    const bool modifiers[][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& m : modifiers) {
        SCOPED_TRACE(testing::Message() << "shift " << m[0] << ", ctrl " << m[1]);
        Vek2World sim(/*with_sound=*/false);
        VEK2& v = sim.vek2("VEK2-1");
        v.*c.member = c.before;
        EXPECT_EQ(press_key(sim.world, c.key, m[0], m[1]), 0);
        EXPECT_EQ(v.*c.member, c.after);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyToggle, ::testing::ValuesIn(TOGGLE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Keys, KeyUpAndOtherKeysChangeNothingAndReturnZero) {
    Vek2World sim(/*with_sound=*/false);
    VEK2& v = sim.vek2("VEK2-1", {"GEAR 3 0.5", "RAMP 2 0.25", "LAND 1 1.0", "ENGINESTART 1"});
    const std::string before = Vek2World::saved_lines(v);
    const std::string message = v.hud_message;
    char kstate[OAPI_KEY_STATE_SIZE] = {};
    for (unsigned key : {OAPI_KEY_G, OAPI_KEY_J, OAPI_KEY_K, OAPI_KEY_D, OAPI_KEY_E, OAPI_KEY_1,
                         OAPI_KEY_2, OAPI_KEY_S, OAPI_KEY_ESCAPE, OAPI_KEY_C, OAPI_KEY_M})
        EXPECT_EQ(v.clbkConsumeBufferedKey(key, false, kstate), 0) << key;
    for (unsigned key : {OAPI_KEY_A, OAPI_KEY_L, OAPI_KEY_F, OAPI_KEY_0})
        EXPECT_EQ(press_key(sim.world, key, false, false), 0) << key;
    EXPECT_EQ(Vek2World::saved_lines(v), before);
    EXPECT_EQ(v.hud_message, message);
}

TEST(Keys, PressInMidStrokeReversesFromTheCurrentPosition) {
    Vek2World sim(/*with_sound=*/false);
    VEK2& v = sim.vek2("VEK2-1");
    press_key(sim.world, OAPI_KEY_G, false, false);
    for (int i = 0; i < 10; ++i) sim.world.step(0.1);  // 10 x 0.03 = 0.3
    press_key(sim.world, OAPI_KEY_G, false, false);
    sim.world.step(0.1);
    EXPECT_EQ(v.gear_status, DOOR_CLOSING);
    EXPECT_NEAR(v.gear_proc, 0.27, 1e-12);

    v.gear_status = DOOR_OPEN;
    v.gear_proc = 1.0;
    press_key(sim.world, OAPI_KEY_J, false, false);
    for (int i = 0; i < 5; ++i) sim.world.step(0.1);  // 5 x 0.03 = 0.15
    press_key(sim.world, OAPI_KEY_J, false, false);
    sim.world.step(0.1);
    EXPECT_EQ(v.land_status, DOOR_CLOSING);
    EXPECT_NEAR(v.land_proc, 0.12, 1e-12);
}

// The gear sound: "gear.wav" (2 s) in slot 51, stopped first when it still plays.
class GearSound : public ::testing::Test {
protected:
    GearSound() : v(with_wave(sim).vek2("VEK2-1")) {}
    static Vek2World& with_wave(Vek2World& sim) {
        sim.install_waves();
        return sim;
    }

    // The sound events that a key press caused.
    std::vector<std::string> sounds_of_press(unsigned key, bool shift = false) {
        const size_t before = sim.log.captured().size();
        press_key(sim.world, key, shift, false);
        std::vector<std::string> out;
        for (size_t i = before; i < sim.log.captured().size(); ++i)
            if (sim.log.captured()[i].rfind("sound ", 0) == 0) out.push_back(sim.log.captured()[i]);
        return out;
    }

    Vek2World sim;
    VEK2& v;
};

TEST_F(GearSound, GearKeyRestartsTheGearSound) {
    const std::vector<std::string> play = {"sound VEK2-1 isplaying 51",
                                           "sound VEK2-1 play 51 0 255 0"};
    const std::vector<std::string> restart = {"sound VEK2-1 isplaying 51", "sound VEK2-1 stop 51",
                                              "sound VEK2-1 play 51 0 255 0"};
    EXPECT_EQ(sounds_of_press(OAPI_KEY_G), play);
    for (int i = 0; i < 5; ++i) sim.world.step(0.1);  // 0.5 s into the wave
    EXPECT_EQ(sounds_of_press(OAPI_KEY_G, /*shift=*/true), restart);
    for (int i = 0; i < 30; ++i) sim.world.step(0.1);  // 3 s: the wave has ended
    EXPECT_EQ(sounds_of_press(OAPI_KEY_G), play);
    EXPECT_EQ(v.gear_status, DOOR_OPENING);  // toggled three times
}

// The legs play "LAND.wav" (slot 52) the way the gear plays its wave; the switch is silent.
TEST_F(GearSound, LegsKeyPlaysTheLegsSoundAndTheSwitchKeyIsSilent) {
    const std::vector<std::string> play = {"sound VEK2-1 isplaying 52",
                                           "sound VEK2-1 play 52 0 255 0"};
    EXPECT_EQ(sounds_of_press(OAPI_KEY_J), play);
    EXPECT_TRUE(sounds_of_press(OAPI_KEY_K).empty());
    EXPECT_EQ(v.land_status, DOOR_OPENING);
    EXPECT_EQ(v.engine_on, 1);
}

TEST(Keys, GearMovesWithoutTheSoundService) {
    Vek2World sim(/*with_sound=*/false);
    VEK2& v = sim.vek2("VEK2-1");
    press_key(sim.world, OAPI_KEY_G, false, false);
    for (int i = 0; i < 35; ++i) sim.world.step(0.1);
    EXPECT_EQ(v.gear_status, DOOR_OPEN);
    for (const std::string& line : sim.log.captured())
        EXPECT_NE(line.rfind("sound ", 0), 0u) << line;
}

}  // namespace
