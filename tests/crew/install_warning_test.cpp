// The install warning on the debug line, with the system clock driven by stepping the world, and
// the add-on's version file read from any content.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "crew_fixture.h"

namespace {

using crewtest::CrewVessel;
using crewtest::CrewWorld;

constexpr const char* NOT_INITIALISED =
    "VEK2 ERROR UMMU 2.0 not properly initialised in your code.";

std::string requirement(int seconds) {
    return std::string("VEK2 require \"Universal MMU\" ver 2.0 or higher. Download at ") +
           crew::ADDON_DOWNLOAD_ADDRESS + " (" + std::to_string(seconds) + ")";
}
std::string outdated(int seconds) {
    return "Your version of UMMU is outdated (" + std::to_string(seconds) + ")";
}

// Steps of 1/8 s (exact in binary) until the system clock shows `t`.
void run_until(CrewWorld& sim, double t) {
    while (oapiGetSysTime() < t) sim.world.step(0.125);
}

TEST(CrewInstallWarning, WithoutTheAddOnEveryStepShowsTheNotInitialisedText) {
    CrewWorld sim(/*with_addon=*/false);
    CrewVessel& v = sim.ship("Ship");
    v.report_install_warning = true;
    EXPECT_EQ(v.crew.init(v.GetHandle()), crew::INIT_NO_ADDON);
    // The times must rise, because run_until can only step forward. 30.0 and 100.0 lie beyond the
    // 20 seconds of the timed texts, so they show that this text does not run out.
    for (double t : {0.125, 10.0, 30.0, 100.0}) {
        run_until(sim, t);
        EXPECT_STREQ(oapiDebugString(), NOT_INITIALISED) << t;
        oapiDebugString()[0] = '\0';  // written again on the next step
    }
}

TEST(CrewInstallWarning, AnOutdatedOrMissingVersionShowsTheTimedTextsFor20Seconds) {
    // The cast gives both list elements the type const char*; with a bare nullptr the element type
    // of the braced list could not be deduced.
    for (const char* version : {"1.5", static_cast<const char*>(nullptr)}) {
        const std::string what = version ? version : "no version file";
        CrewWorld sim(true, version);
        CrewVessel& v = sim.ship("Ship");
        v.report_install_warning = true;
        // An old or absent version does not make init fail: the manager is ready, and the warning
        // is carried by addon_outdated and warn_until alone.
        ASSERT_EQ(v.crew.init(v.GetHandle()), crew::INIT_READY) << what;
        ASSERT_EQ(v.crew.define_airlock(0, -7, 4, -5, 3, -10, 10), 1) << what;
        EXPECT_EQ(v.crew.addon_outdated, 1) << what;
        EXPECT_EQ(v.crew.warn_until, 20.0) << what;  // set up at system time 0

        struct Case {
            double now;         // system time, s
            std::string shown;  // rem = 20 - now, rounded
        };
        // With more than 5 s left, now mod 15 picks the text: below 10 the requirement, otherwise
        // the outdated text. The last 5 s go by their own rule, which comes first: at 15.0, 15 mod
        // 15 = 0 would pick the requirement, yet the outdated text shows, lit while now mod 1 is
        // below 0.75. The number is the rounded remainder, so 3.75 left reads 4 and 0.375 left
        // reads 0.
        const Case cases[] = {
            {0.125, requirement(20)},  // 19.875 left; 0.125 mod 15 < 10
            {9.875, requirement(10)},  // 10.125 left
            {10.0, outdated(10)},      // 10 mod 15 is not below 10
            {14.875, outdated(5)},     // 5.125 left, more than 5
            {15.0, outdated(5)},       // 5 left: the blinking part; 15 mod 1 = 0 < 0.75
            {16.25, outdated(4)},      // 3.75 left
            {16.75, ""},               // 0.75 mod 1 is not below 0.75: dark
            {16.875, ""},
            {17.0, outdated(3)},
            {19.625, outdated(0)},  // 0.375 left; 0.625 mod 1 < 0.75
            {19.875, ""},           // 0.875 mod 1: dark
            {20.0, outdated(0)},    // not yet over: the end is not below now
            {20.125, ""},           // over: cleared once
        };
        for (const Case& k : cases) {
            run_until(sim, k.now);
            // Exact equality holds because the listed times are multiples of the 0.125 step; a
            // time such as 0.1 would be overshot to 0.125 and stop the test here.
            ASSERT_EQ(oapiGetSysTime(), k.now) << what;
            EXPECT_EQ(std::string(oapiDebugString()), k.shown) << what << " at " << k.now;
        }
        // -1 marks a warning that has run out, as distinct from the 0 of a manager that had
        // nothing to warn about.
        EXPECT_EQ(v.crew.warn_until, -1.0) << what;
        // Finished: the line is the simulator's again.
        std::snprintf(oapiDebugString(), 256, "%s", "someone else's text");
        run_until(sim, 60.0);
        // The foreign text survives 40 more seconds, so the clearing at 20.125 is not repeated.
        EXPECT_STREQ(oapiDebugString(), "someone else's text") << what;
    }
}

TEST(CrewInstallWarning, TheSecondsCountDownFrom20To0) {
    CrewWorld sim(true, "1.5");
    CrewVessel& v = sim.set_up_ship("Ship");
    v.report_install_warning = true;
    std::vector<int> seconds;
    while (oapiGetSysTime() < 21) {
        sim.world.step(0.125);
        const std::string line = oapiDebugString();
        const std::size_t open = line.rfind('(');
        // Dark phases and the cleared line hold no parenthesis and are passed over. No number is
        // lost by this: 3, for example, is lit at 17.0 with exactly 3 s left.
        if (open == std::string::npos) continue;
        const int s = std::stoi(line.substr(open + 1));
        // Only changes are recorded, so the 8 steps in a second do not add duplicates, while a
        // number that came back later would be added and raise the count above 21.
        if (seconds.empty() || seconds.back() != s) seconds.push_back(s);
    }
    // front() and back() are undefined on an empty vector, so the test has to stop here if no
    // number was seen.
    ASSERT_FALSE(seconds.empty());
    EXPECT_EQ(seconds.front(), 20);
    EXPECT_EQ(seconds.back(), 0);
    EXPECT_EQ(seconds.size(), 21u);  // 20, 19, ..., 0, each once
}

TEST(CrewInstallWarning, ACurrentAddOnNeverTouchesTheDebugLine) {
    CrewWorld sim(true, "2.0");
    CrewVessel& v = sim.set_up_ship("Ship");
    v.report_install_warning = true;
    // Placing a text beforehand reveals a clearing of the line as well as a write to it.
    std::snprintf(oapiDebugString(), 256, "%s", "untouched");
    run_until(sim, 30.0);
    EXPECT_STREQ(oapiDebugString(), "untouched");
    EXPECT_EQ(v.crew.warn_until, 0.0);
}

TEST(CrewInstallWarning, TheVersionFileIsReadFromAnyContent) {
    struct Case {
        const char* name;
        std::string content;
        float version;
        bool outdated;
    };
    // The longest leading number counts, so "2e" gives 2 and "0x10" stops at the x with 0. Twelve
    // zeros put the 2 of "0000000000002.5" at character 13, and the ".5" is cut off. The byte case
    // needs its explicit length 6, since the string would otherwise end at the leading zero byte,
    // and its split literal keeps the digit 2 out of the \x01 escape.
    const Case cases[] = {
        {"2.0", "2.0\n", 2.0f, false},
        {"1.5", "1.5", 1.5f, true},
        {"blanks and text after", "  2.5abc\n", 2.5f, false},
        {"sign and exponent", "+0.3e1", 3.0f, false},
        {"an exponent without digits", "2e", 2.0f, false},
        {"negative", "-3", -3.0f, true},
        {"no number", "abc", 0.0f, true},
        {"not a number", "nan", 0.0f, true},
        {"infinity", "inf", 0.0f, true},
        {"hexadecimal", "0x10", 0.0f, true},
        {"empty", "", 0.0f, true},
        {"too big for a float", "1e99", 3.40282347e38f, false},
        {"the first 13 characters only", "0000000000002.5", 2.0f, false},
        {"any bytes",
         std::string("\x00\xff\x01"
                     "2.0",
                     6),
         0.0f, true},
        {"a long line", "2.0" + std::string(100000, 'x'), 2.0f, false},
        {"only the first line", "1.0\n2.0\n", 1.0f, true},
    };
    for (const Case& k : cases) {
        // The null version leaves the file to the test, which writes its own content before the
        // first read.
        CrewWorld sim(true, nullptr);
        sim.folder.write("meshes/UMmu/ver.dtf", k.content);
        EXPECT_EQ(crew::CrewManager::addon_version(), k.version) << k.name;
        CrewVessel& v = sim.ship("Ship");
        ASSERT_EQ(v.crew.init(v.GetHandle()), crew::INIT_READY) << k.name;
        EXPECT_EQ(v.crew.addon_outdated, k.outdated ? 1 : 0) << k.name;
    }
    CrewWorld sim(true, nullptr);
    EXPECT_EQ(crew::CrewManager::addon_version(), -1.0f);  // no file, and nothing kept
    // The file appears after a call that found none, so getting 2.1 next shows that the earlier -1
    // was not remembered.
    sim.folder.write("meshes/UMmu/ver.dtf", "2.1");
    EXPECT_EQ(crew::CrewManager::addon_version(), 2.1f);
}

}  // namespace
