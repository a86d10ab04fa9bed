// vek2sim run, end to end: the demo flight, bad input of every kind, expectations, saving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "sim_run.h"

namespace {

using vek2test::RunResult;
using vek2test::SimFolder;

// The simulator names the files it missed as the platform layer maps them.
#ifdef _WIN32
constexpr const char* NO_SUCH_CLASS_FILE = "config\\vessels\\NoSuch.cfg";
constexpr const char* NO_SUCH_MODULE_FILE = "modules\\NoSuchModule.dll";
#else
constexpr const char* NO_SUCH_CLASS_FILE = "config/vessels/NoSuch.cfg";
constexpr const char* NO_SUCH_MODULE_FILE = "modules/NoSuchModule.so";
#endif

bool has_line(const RunResult& r, const std::string& line) {
    for (const std::string& l : r.lines())
        if (l == line) return true;
    return false;
}

// One message on standard error, and nothing in the flight log after the bad input.
void expect_one_message(const RunResult& r, const std::string& start) {
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind("vek2sim: " + start, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "more than one line: " << r.err;
}

TEST(Run, DemoFlightCreatesTheVesselAndSetsUpItsSounds) {
    SimFolder f;
    RunResult r = f.run("run --root root");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines = r.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "0.000 created VEK2-1 VEK2");
    EXPECT_TRUE(has_line(r, "0.000 sound VEK2-1 connect 0")) << r.out;
    EXPECT_TRUE(has_line(r, "0.000 sound VEK2-1 option 17 0")) << r.out;
    EXPECT_FALSE(f.exists("root/OrbiterSound_Log.txt"));  // nothing failed
}

TEST(Run, WithoutSoundTheVesselRunsSilentlyAndTheClientLogsWhy) {
    SimFolder f;
    RunResult r = f.run("run --root root --no-sound");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find(" sound "), std::string::npos) << r.out;
    EXPECT_NE(f.read("root/OrbiterSound_Log.txt").find("Unable to connect to OrbiterSound"),
              std::string::npos);
}

TEST(Run, WithoutRootTheFolderBesideTheExecutableIsUsed) {
    // Started from a folder whose "root" has lost its demo: only the folder beside the
    // executable can fly it. The run must write nothing there, so the sound stays on.
    SimFolder f;
    std::filesystem::remove(f.root() + "/scenarios/demo.scn");
    RunResult r = f.run("run");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.lines().empty());
    EXPECT_EQ(r.lines().front(), "0.000 created VEK2-1 VEK2");
}

TEST(Run, VersionAndHelpAreShownOnStandardOutput) {
    SimFolder f;
    struct Case {
        const char* args;
        std::string start;  // what standard output starts with
        const char* holds;  // and what it holds further on
    };
    const Case cases[] = {
        {"--version", std::string("vek2sim ") + VEK2_VERSION + "\n", ""},
        {"run --help", "usage: vek2sim run [SCENARIO]", "--save FILE"},
        {"run --help", "usage: vek2sim run [SCENARIO]", "--telemetry FILE [--every SECONDS]"},
        {"run demo --help", "usage: vek2sim run [SCENARIO]", "--root DIR"},
        {"inspect --help", "usage: vek2sim inspect CLASS", "--root DIR"},
        {"--help", "usage: vek2sim run", "vek2sim --version"},
    };
    for (const Case& c : cases) {
        RunResult r = f.run(c.args);
        EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.args;
        EXPECT_EQ(r.out.rfind(c.start, 0), 0u) << c.args << ": " << r.out;
        EXPECT_NE(r.out.find(c.holds), std::string::npos) << c.args << ": " << r.out;
    }
}

struct BadScenarioCase {
    const char* name;
    const char* scenario;
    const char* message;  // after "FILE:"
    friend void PrintTo(const BadScenarioCase& c, std::ostream* os) { *os << c.name; }
};

class BadScenarioRun : public ::testing::TestWithParam<BadScenarioCase> {};

TEST_P(BadScenarioRun, StopsBeforeTheFirstStepNamingFileAndLine) {
    SimFolder f;
    f.write("bad.scn", GetParam().scenario);
    f.write("root/config/vessels/Broken.cfg", "module = NoSuchModule\n");
    f.write("root/config/vessels/Empty.cfg", "# no module line, and so no mass either\n");
    f.write("root/config/vessels/Lumpy.cfg", "mass = 100\npmi = 1 2\n");
    RunResult r = f.run("run bad.scn --root root");
    expect_one_message(r, f.path() + "/bad.scn:" + GetParam().message);
    EXPECT_EQ(r.out.find(" hud "), std::string::npos);
    EXPECT_EQ(r.out.find("0.050"), std::string::npos) << "a step ran: " << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Run, BadScenarioRun,
    ::testing::ValuesIn(std::vector<BadScenarioCase>{
        {"UnknownLine", "vessel A VEK2\nend\nfly\n", "3: unknown line \"fly\""},
        {"MissingEnd", "vessel A VEK2\n  GEAR 1 1\n", "1: vessel block \"A\" has no \"end\""},
        {"MalformedHostLine", "vessel A VEK2\n  landed Moon x 0 0\nend\n", "2: \"landed\" needs"},
        {"UnknownClass", "vessel A NoSuch\nend\n", "1: unknown vessel class \"NoSuch\": no "},
        {"ModuleThatDoesNotLoad", "vessel A Broken\nend\n", "1: "},
        {"ClassWithoutModuleOrMass", "vessel A Empty\nend\n", "1: "},
        {"BadFigureOfAClassWithoutModule", "vessel A Lumpy\nend\n", "1: "},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Run, WithTheSoundAddOnMissingBadInputStillGetsItsOneMessage) {
    SimFolder f;
    std::filesystem::remove(f.root() + "/modules/OrbiterSound.so");
    std::filesystem::remove(f.root() + "/modules/OrbiterSound.dll");
    f.write("bad.scn", "vessel A NoSuch\nend\n");
    f.write("good.scn", "vessel A VEK2\nend\n");
    RunResult bad = f.run("run bad.scn --root root");
    expect_one_message(bad, f.path() + "/bad.scn:1: unknown vessel class");
    // Once the input is known good, the warning is given.
    RunResult good = f.run("run good.scn --root root --dt 1");
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.err.rfind("vek2sim: warning: no sound: ", 0), 0u) << good.err;
}

TEST(Run, MissingClassConfigAndModuleAreNamed) {
    SimFolder f;
    f.write("a.scn", "vessel A NoSuch\nend\n");
    f.write("b.scn", "vessel B Broken\nend\n");
    f.write("root/config/vessels/Broken.cfg", "module = NoSuchModule\n");
    RunResult a = f.run("run a.scn --root root");
    EXPECT_NE(a.err.find(NO_SUCH_CLASS_FILE), std::string::npos) << a.err;
    RunResult b = f.run("run b.scn --root root");
    EXPECT_NE(b.err.find("Broken.cfg:1: module \"NoSuchModule\" does not load"), std::string::npos)
        << b.err;
    EXPECT_NE(b.err.find(NO_SUCH_MODULE_FILE), std::string::npos) << b.err;
}

TEST(Run, BadScriptStopsTheRunBeforeAnythingIsMade) {
    SimFolder f;
    f.write("s.script", "step 2\nkey G\njump\n");
    RunResult r = f.run("run --root root --script s.script");
    expect_one_message(r, f.path() + "/s.script:3: unknown command \"jump\"");
    EXPECT_EQ(r.out, "");
}

TEST(Run, AScriptThatWouldRunForHoursIsRefusedBeforeAnythingIsMade) {
    SimFolder f;
    f.write("s.script", "step\nwait 1e12\n");
    RunResult r = f.run("run --root root --script s.script");
    expect_one_message(r, f.path() + "/s.script:2: the script would run");
    EXPECT_EQ(r.out, "");
}

TEST(Run, InputThatIsNotTextIsRefusedNamingFileAndLine) {
    SimFolder f;
    // 14 + 12 + 4 characters; the NUL is the 9th of line 2. ("nul.scn" would be a device on
    // Windows.)
    f.write("with_nul.scn", std::string("vessel A VEK2\n  GEAR 1\0 1\nend\n", 30));
    f.write("long.script", "step\n" + std::string(5000, 's') + "\n");
    f.write("bom.scn", "\xEF\xBB\xBFvessel A VEK2\nend\n");
    struct Case {
        const char* args;
        std::string message;  // after the folder
    };
    std::vector<Case> cases = {
        {"run with_nul.scn --root root", "/with_nul.scn:2: a NUL byte at character 9"},
        {"run bom.scn --root root --script long.script",
         "/long.script:2: line longer than 4096 characters"},
    };
    for (const Case& c : cases) {
        RunResult r = f.run(c.args);
        expect_one_message(r, f.path() + c.message);
        EXPECT_EQ(r.out, "") << c.args;
    }
    RunResult bom = f.run("run bom.scn --root root --dt 1");
    EXPECT_EQ(bom.status, 0) << bom.err;
    EXPECT_TRUE(has_line(bom, "0.000 created A VEK2")) << bom.out;
}

#ifndef _WIN32
// Devices that never end: refused as no regular file before a byte is read, rather than filling
// the memory.
TEST(Run, AnEndlessDeviceIsRefusedAsNoFile_OnPosixSystems) {
    SimFolder f;
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"run /dev/zero --root root",
         "/dev/zero: cannot read the scenario: it is a character device, not a regular file"},
        {"run --root root --script /dev/urandom",
         "/dev/urandom: cannot read the script: it is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        RunResult r = f.run(c.args);
        expect_one_message(r, c.message);
        EXPECT_EQ(r.out, "") << c.args;
    }
}
#endif

TEST(Run, FailedExpectationsAreReportedAndGiveExitOne) {
    SimFolder f;
    f.write("s.script",
            "step\nexpect vessel VEK2-1\nexpect novessel VEK2-1\nexpect hud something\n"
            "expect debug\nexpect vessel Ghost\nstep\n");
    RunResult r = f.run("run --root root --script s.script --save end.scn");
    EXPECT_EQ(r.status, 1);
    const std::string at = "vek2sim: " + f.path() + "/s.script:";
    EXPECT_NE(r.err.find(at + "3: expected no vessel \"VEK2-1\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(at + "4: expected the HUD to show \"something\""), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(at + "6: expected a vessel \"Ghost\""), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(":2:"), std::string::npos);
    EXPECT_EQ(r.err.find(":5:"), std::string::npos);
    EXPECT_NE(f.read("end.scn").find("saved at 0.100 s"), std::string::npos)
        << "the run went on after the failures";
}

// Every line is checked before the first step: a bad one anywhere stops the run before anything
// is made, flown or saved, with its one message, whatever comes before it.
TEST(Run, ABadScriptLineStopsTheRunBeforeTheFirstStepAndTheFirstSave) {
    SimFolder f;
    struct Case {
        const char* line;     // line 4 of the script
        const char* message;  // after "FILE:4: "
    };
    const Case cases[] = {
        {"step 1 11", "\"step\" length \"11\" is not a number of seconds from 0 to 10"},
        {"step 1 1e300", "\"step\" length \"1e300\""},
        {"step many", "\"step\" count \"many\" is not a whole number"},
        {"wait inf", "\"wait\" needs a number of seconds (0 or more)"},
        {"key F1", "unknown key \"F1\""},
        {"focus", "\"focus\" needs one vessel name"},
        {"cancel now", "\"cancel\" takes nothing after it"},
        {"thrust VEK2-1 warp 1", "unknown thruster group \"warp\""},
        {"thrust VEK2-1 main 1.5", "thrust level \"1.5\" is not a number from 0 to 1"},
        {"control VEK2-1 flap nan", "control level \"nan\" is not a number from -1 to 1"},
        {"control VEK2-1 wing 0", "unknown control surface \"wing\""},
        {"place Ghost VEK2-1 0 0 1e300",
         "\"place\" coordinate \"1e300\" is not a number of metres"},
        {"dock VEK2-1 0 VEK2-1 0", "\"dock\" cannot dock VEK2-1 to itself"},
        {"undock VEK2-1 -1", "\"undock\" port \"-1\" is not a port number"},
        {"print", "\"print\" needs one vessel name"},
        {"save", "\"save\" needs one file name"},
        {"expect crew VEK2-1 some", "\"expect crew\" needs a vessel and a number of crew"},
        {"expect state VEK2-1 alt < inf", "\"expect state\" value \"inf\" is not a number"},
        {"expect state VEK2-1 status = falling", "\"expect state\" takes the status as"},
        {"expect fuel VEK2-1", "unknown expectation \"expect fuel VEK2-1\""},
    };
    for (const Case& c : cases) {
        f.write("s.script", std::string("step\nsave early.scn\nstep\n") + c.line + "\nstep\n");
        RunResult r = f.run("run --root root --script s.script --save end.scn");
        expect_one_message(r, f.path() + "/s.script:4: " + c.message);
        EXPECT_EQ(r.out, "") << c.line;
        EXPECT_FALSE(f.exists("early.scn")) << c.line;
        EXPECT_FALSE(f.exists("end.scn")) << c.line;
    }
}

// Vessels come and go during a run, so one that a command names is looked for when the command
// runs: missing then, the command fails at its line as an expectation does, and the run goes on.
TEST(Run, ACommandOnAVesselMissingWhenItRunsFailsAtItsLineAndTheRunGoesOn) {
    SimFolder f;
    struct Case {
        const char* line;     // line 2 of the script
        const char* message;  // after "FILE:2: "
    };
    const Case cases[] = {
        {"focus Ghost", "no vessel \"Ghost\" to focus on"},
        {"thrust Ghost main 1", "no vessel \"Ghost\" to thrust"},
        {"control Ghost elevator 0.5", "no vessel \"Ghost\" to control"},
        {"place Ghost VEK2-1 0 0 10", "no vessel \"Ghost\" to place"},
        {"place VEK2-1 Ghost 0 0 10", "no vessel \"Ghost\" to place VEK2-1 by"},
        {"dock Ghost 0 VEK2-1 0", "no vessel \"Ghost\" to dock"},
        {"dock VEK2-1 0 Ghost 0", "no vessel \"Ghost\" to dock to VEK2-1"},
        {"undock Ghost 0", "no vessel \"Ghost\" to undock"},
        {"print Ghost", "no vessel \"Ghost\" to print"},
        {"expect crew Ghost 0", "expected 0 crew aboard \"Ghost\", there is no such vessel"},
        {"expect state Ghost alt > 0", "expected alt of \"Ghost\", there is no such vessel"},
        {"expect saved Ghost GEAR 0 0.0000",
         "expected \"GEAR 0 0.0000\" in the saved block of \"Ghost\""},
    };
    for (const Case& c : cases) {
        // 0.05 s steps: the save at the end shows the two steps after the failure were run.
        f.write("s.script", std::string("step\n") + c.line + "\nstep 2\nprint VEK2-1\n");
        RunResult r = f.run("run --root root --script s.script --save end.scn");
        EXPECT_EQ(r.status, 1) << c.line << ": " << r.err;
        EXPECT_EQ(r.err.rfind("vek2sim: " + f.path() + "/s.script:2: " + c.message, 0), 0u)
            << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "more than one line: " << r.err;
        EXPECT_NE(r.out.find("0.150 state VEK2-1 landed"), std::string::npos)
            << c.line << ": " << r.out;
        EXPECT_NE(f.read("end.scn").find("saved at 0.150 s"), std::string::npos) << c.line;
    }
}

// The VEK2 opens each box of its add-crew dialog during the step after the key or the answer
// that asks for it: an answer straight after the key fails, saying so, and the run goes on.
TEST(Run, AnAnswerBeforeTheBoxOpensSaysThatAStepComesFirst) {
    SimFolder f;
    f.write("s.script",
            "key M\ntype Cyd Ro\nstep\ntype Cyd Ro\nstep\ntype 35\nstep\ntype Sci\nstep\n"
            "expect crew VEK2-1 1\n");
    RunResult r = f.run("run --root root --script s.script");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "vek2sim: " + f.path() +
                         "/s.script:2: no input box is open to type \"Cyd Ro\" into (a box opens "
                         "during the step after the key or the answer that asks for it: put a "
                         "\"step\" before this line)\n");
}

TEST(Run, SavesTheScenarioFromTheScriptAndAtTheEnd) {
    SimFolder f;
    f.write(
        "two.scn",
        "vessel VEK2-1 VEK2\n  landed Moon 10 20 30\nend\nvessel VEK2-2 VEK2\nend\nfocus VEK2-2\n");
    f.write("s.script", "step 3\nsave mid.scn\nstep\n");
    RunResult r = f.run("run two.scn --root root --script s.script --save end.scn --dt 0.1");
    ASSERT_EQ(r.status, 0) << r.err;
    // Each block: the simulator's own line, then the vessel's, all parts closed and unarmed.
    const std::string vessel_lines =
        "  GEAR 0 0.0000\n  RAMP 0 0.0000\n  LAND 0 0.0000\n  ENGINESTART 0 \n";
    const std::string expected_blocks =
        "vessel VEK2-1 VEK2\n  landed Moon 10.000000 20.000000 30.000000\n  prop 0 60000.000\n" +
        vessel_lines +
        "end\nvessel VEK2-2 VEK2\n  landed Moon 0.000000 0.000000 0.000000\n  prop 0 60000.000\n" +
        vessel_lines + "end\nfocus VEK2-2\n";
    std::string mid = f.read("mid.scn");
    EXPECT_NE(mid.find("0.300 s"), std::string::npos) << mid;
    EXPECT_NE(mid.find(expected_blocks), std::string::npos) << mid;
    std::string end = f.read("end.scn");
    EXPECT_NE(end.find("0.400 s"), std::string::npos) << end;

    // The saved scenario runs again and saves the same vessels.
    RunResult again = f.run("run end.scn --root root --script s.script --save again.scn --dt 0.1");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(f.read("again.scn").find(expected_blocks), std::string::npos);
}

TEST(Run, TheThreadCountLeavesTheLogAndTheSavedScenariosAlike) {
    // 200 VEK2: 100 landed on the Moon's equator, 96 in a circular orbit 10 km up firing their
    // main engines or hover engines at half, a docked pair in the orbit, and F at rest 8 m above
    // the ground, which comes down within the run.
    SimFolder f;
    const double r = 1737.4e3 + 10e3, speed = std::sqrt(4.9048695e12 / r);
    std::string scn, script;
    char line[200];
    for (int i = 0; i < 100; ++i) {
        std::snprintf(line, sizeof line, "vessel L%d VEK2\n  landed Moon %.2f 0 90\nend\n", i,
                      0.01 * i);
        scn += line;
    }
    auto orbit = [&](const std::string& name, double a) {
        std::snprintf(
            line, sizeof line,
            "vessel %s VEK2\n  body Moon\n  pos %.3f 0 %.3f\n  vel %.6f 0 %.6f\n  att 0 0 90\n",
            name.c_str(), r * std::cos(a), r * std::sin(a), -speed * std::sin(a),
            speed * std::cos(a));
        return std::string(line);
    };
    for (int i = 0; i < 96; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "O%d", i);
        scn += orbit(name, 1e-4 * i) + "end\n";
        script += std::string("thrust ") + name + (i % 2 ? " main" : " hover") + " 0.5\n";
    }
    scn += orbit("D1", 0.1) + "  dock 0 D2 0\nend\n" + orbit("D2", 0.1) + "end\n";
    scn += "vessel F VEK2\n  pos 0 1737408 0\n  vel 0 0 0\nend\n";
    script += "thrust D1 main 1\nwait 3\nprint F\nsave mid.scn\nwait 1\n";
    f.write("many.scn", scn);
    f.write("many.script", script);

    struct Flight {
        RunResult run;
        std::string mid, end;
    };
    auto fly = [&](const std::string& threads) {
        Flight out;
        out.run = f.run(
            "run many.scn --root root --script many.script --dt 0.05 --save end.scn --no-sound" +
            threads);
        out.mid = f.read("mid.scn");
        out.end = f.read("end.scn");
        return out;
    };
    const Flight one = fly(" --threads 1");
    ASSERT_EQ(one.run.status, 0) << one.run.err;
    EXPECT_EQ(one.run.err, "");
    // F came down (touchdown or crash), the pair is still docked.
    EXPECT_TRUE(one.run.out.find(" touchdown F ") != std::string::npos ||
                one.run.out.find(" crash F ") != std::string::npos);
    EXPECT_NE(one.run.out.find("state F landed"), std::string::npos);
    EXPECT_NE(one.end.find("  dock 0 D2 0\n"), std::string::npos);
    // Threads the world picks by itself (200 vessels: more than one where there is more than one
    // processor), two and five.
    for (const std::string threads : {"", " --threads 2", " --threads 5"}) {
        const Flight many = fly(threads);
        EXPECT_EQ(many.run.status, 0) << threads << ": " << many.run.err;
        EXPECT_TRUE(many.run.out == one.run.out) << "the log differs with" << threads;
        EXPECT_TRUE(many.mid == one.mid) << "the scenario saved mid-run differs with" << threads;
        EXPECT_TRUE(many.end == one.end) << "the scenario saved at the end differs with" << threads;
    }
}

TEST(Run, ASaveOverAReadOnlyFileIsRefusedAndLeavesItAsItWas) {
    SimFolder f;
    f.write("s.script", "save kept.scn\n");
    f.write("none.script", "step\n");
    struct Case {
        const char* args;
        int status;  // the end's save is the run's output; the script's, a command that failed
        const char* message;  // after the folder
    };
    const Case cases[] = {
        {"run --root root --script none.script --save kept.scn", 2,
         "/kept.scn: cannot write the scenario: the file is read-only"},
        {"run --root root --script s.script", 1, "/s.script:1: cannot write "},
    };
    for (const Case& c : cases) {
        f.write("kept.scn", "kept\n");
        std::filesystem::permissions(f.path() + "/kept.scn",
                                     std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
        RunResult r = f.run(c.args);
        std::filesystem::permissions(
            f.path() + "/kept.scn",
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        EXPECT_EQ(r.err.rfind("vek2sim: " + f.path() + c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "more than one line: " << r.err;
        EXPECT_NE(r.err.find("the file is read-only"), std::string::npos) << r.err;
        EXPECT_EQ(f.read("kept.scn"), "kept\n") << c.args;
    }
}

// A --save that cannot be written is bad input before the first step, as --telemetry is: not
// found after the whole run has flown. The check leaves no file behind.
TEST(Run, ASaveThatCannotBeWrittenStopsTheRunBeforeTheFirstStep) {
    SimFolder f;
    f.write("s.script", "step 100\n");
    std::filesystem::create_directory(f.path() + "/folder");
    std::filesystem::create_directory(f.path() + "/locked");
    struct Case {
        const char* save;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"nowhere/end.scn",
         "its folder is missing or may not be written: no such file or directory"},
#ifndef _WIN32
        {"folder", "it is a folder"},
#endif
    };
    // A folder that may not be written, unless the tests run as the superuser, who may.
    std::filesystem::permissions(f.path() + "/locked", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
    f.write("locked/probe", "");
    if (!f.exists("locked/probe"))
        cases.push_back(
            {"locked/end.scn", "its folder is missing or may not be written: permission denied"});
    for (const Case& c : cases) {
        RunResult r = f.run(std::string("run --root root --script s.script --save ") + c.save);
        expect_one_message(r, f.path() + "/" + c.save + ": cannot write the scenario: " + c.reason);
        EXPECT_EQ(r.out, "") << c.save << ": the run began";
    }
    std::filesystem::permissions(f.path() + "/locked", std::filesystem::perms::owner_all);
    EXPECT_FALSE(f.exists("nowhere"));
    EXPECT_TRUE(std::filesystem::is_empty(f.path() + "/folder"));
    // A scenario that then turns out bad leaves no file where the save was checked.
    f.write("bad.scn", "vessel A NoSuch\nend\n");
    RunResult bad = f.run("run bad.scn --root root --save end.scn");
    expect_one_message(bad, f.path() + "/bad.scn:1: unknown vessel class");
    EXPECT_FALSE(f.exists("end.scn"));
}

// A place within MAX_PLACE_DISTANCE of REF can put a vessel beyond MAX_DISTANCE (1e15 m): A
// flies 1e15 - 5e8 m from the Moon's centre, so 1e9 m further along x is 1.0000005e15 m. The
// command fails at its line, B stays landed, the run goes on and its save loads again.
TEST(Run, APlaceBeyondTheBoundsFailsAtItsLineAndTheVesselStaysWhereItWas) {
    SimFolder f;
    f.write("far.scn",
            "vessel A VEK2\n  pos 999999500000000 0 0\n  vel 0 0 0\n  att 0 0 0\nend\n"
            "vessel B VEK2\nend\n");
    f.write("far.script", "step\nplace B A 1e9 0 0\nexpect state B status = landed\nstep\n");
    RunResult r = f.run("run far.scn --root root --script far.script --save end.scn");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "vek2sim: " + f.path() +
                         "/far.script:2: cannot place B there: B would be 1.0000005e+15 m from the "
                         "centre of Moon; a vessel may be 1e+15 m from it at most\n");
    EXPECT_EQ(r.out.find(" fault "), std::string::npos) << r.out;
    EXPECT_NE(f.read("end.scn").find("vessel B VEK2\n  landed Moon 0.000000 0.000000 0.000000\n"),
              std::string::npos)
        << f.read("end.scn");
    // Numbers that are out of range alone are bad input at their line before the run.
    f.write("wide.script", "step\nplace B A 2e9 0 0\n");
    RunResult wide = f.run("run far.scn --root root --script wide.script");
    expect_one_message(wide, f.path() + "/wide.script:2: \"place\" coordinate \"2e9\"");
}

// Every byte outside printable ASCII in what is shown.
bool all_printable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F &&
                             static_cast<unsigned char>(c) < 0x80);
    });
}

// ESC, BEL and bytes above 127 from the input files reach neither the terminal nor the log as
// they are: "\x1B]0;...\x07" would retitle the terminal. Each is shown as \xHH.
TEST(Run, ControlAndNonAsciiBytesFromTheInputAreShownEscaped) {
    SimFolder f;
    // A vessel named "Café" (UTF-8), an unknown key holding the terminal's title sequence, a crew
    // line that the crew manager refuses (age 141) with an ESC in the name, and a typed name with
    // an ESC and a BEL.
    f.write(
        "odd.scn",
        "vessel Caf\xC3\xA9 VEK2\n  W\x1B]0;pwn\x07X 1\n  UMMUCREW -Old\x1BMan-141-65-74\nend\n");
    f.write("odd.script", "key M\nstep\ntype Bo\x1BNg\x07\nstep\n");
    RunResult r = f.run("run odd.scn --root root --script odd.script");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(all_printable(r.out)) << r.out;
    EXPECT_TRUE(all_printable(r.err)) << r.err;
    const std::string at = "vek2sim: " + f.path() + "/odd.scn:";
    EXPECT_EQ(r.err, at +
                         "2: warning: Caf\\xC3\\xA9 does not read \"W\\x1B]0;pwn\\x07X 1\"; line "
                         "passed over\n" +
                         at +
                         "3: warning: Caf\\xC3\\xA9 does not read \"UMMUCREW "
                         "-Old\\x1BMan-141-65-74\"; line passed over\n");
    EXPECT_TRUE(has_line(r, "0.000 created Caf\\xC3\\xA9 VEK2")) << r.out;
    EXPECT_TRUE(has_line(r, "0.050 type Caf\\xC3\\xA9 Bo\\x1BNg\\x07")) << r.out;

    // Bad input names its line escaped too: a script line, a scenario line.
    f.write("bell.script", "step\n\x07ring\n");
    RunResult bell = f.run("run odd.scn --root root --script bell.script");
    expect_one_message(bell, f.path() + "/bell.script:2: unknown command \"\\x07ring\"");
    f.write("clear.scn", "vessel A VEK2\nend\n\x1B[2J\n");
    RunResult clear = f.run("run clear.scn --root root");
    expect_one_message(clear, f.path() + "/clear.scn:3: unknown line \"\\x1B[2J\"");
}

// A refused crew line of 4,000 characters is echoed with its first 200 and "...", not whole.
TEST(Run, ALongRefusedCrewLineIsEchoedCut) {
    SimFolder f;
    // "UMMUCREW -" (10) and 3,990 letters of name: 4,000 characters, then the age 141 that the
    // crew manager refuses.
    const std::string line = "UMMUCREW -" + std::string(3990, 'N') + "-141-65-74";
    f.write("long.scn", "vessel A VEK2\n  " + line + "\nend\n");
    RunResult r = f.run("run long.scn --root root --dt 1 --save saved.scn");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "vek2sim: " + f.path() + "/long.scn:2: warning: A does not read \"" +
                         line.substr(0, 200) + "...\"; line passed over\n");
    // The line itself is kept whole, to be saved back.
    EXPECT_NE(f.read("saved.scn").find("  " + line + "\n"), std::string::npos);
}

TEST(Run, BareScenarioNameIsLookedUpInTheRootAndTenSecondsRunWithoutAScript) {
    SimFolder f;
    f.write("root/scenarios/short.scn", "vessel X VEK2\nend\n");
    RunResult r = f.run("run short --root root --dt 0.5");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has_line(r, "0.000 created X VEK2")) << r.out;
    f.write("s.script", "");
    RunResult timed = f.run("run short --root root --dt 0.5 --save out.scn");
    EXPECT_NE(f.read("out.scn").find("saved at 10.000 s"), std::string::npos) << f.read("out.scn");
}

// A bare name runs the script of the same name beside its scenario; --script takes its place;
// a scenario named by its path runs only what --script names.
TEST(Run, ABareScenarioNameRunsItsOwnScriptUnlessAnotherIsGiven) {
    SimFolder f;
    f.write("root/scenarios/paired.scn", "vessel X VEK2\nend\n");
    f.write("root/scenarios/paired.script", "step 3\n");
    f.write("other.script", "step 5\n");
    struct Case {
        const char* args;   // before "--root root --save out.scn"
        const char* saved;  // the saved scenario's time: steps of 0.05 s
    };
    const Case cases[] = {
        {"run paired", "saved at 0.150 s"},                        // its own, 3 steps
        {"run PAIRED", "saved at 0.150 s"},                        // letter case ignored
        {"run paired --script other.script", "saved at 0.250 s"},  // 5 steps
        {"run root/scenarios/paired.scn", "saved at 10.000 s"},    // the 10 s run
        {"run root/scenarios/paired.scn --script other.script", "saved at 0.250 s"},
    };
    for (const Case& c : cases) {
        RunResult r = f.run(std::string(c.args) + " --root root --save out.scn");
        ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
        EXPECT_NE(f.read("out.scn").find(c.saved), std::string::npos)
            << c.args << ": " << f.read("out.scn");
    }
}

TEST(Run, TelemetryHasOneRowPerVesselPerIntervalAndAFileItCannotWriteIsBadInput) {
    SimFolder f;
    f.write("two.scn", "vessel A VEK2\nend\nvessel B VEK2\n  landed Moon 1 0 0\nend\n");
    f.write("s.script", "wait 1\n");
    RunResult r =
        f.run("run two.scn --root root --script s.script --dt 0.1 --telemetry t.csv --every 0.5");
    ASSERT_EQ(r.status, 0) << r.err;
    // Rows at 0, 0.5 and 1 s for A and for B, after the header.
    const std::string csv = f.read("t.csv");
    std::vector<std::string> rows;
    for (size_t start = 0, end; start < csv.size(); start = end + 1) {
        end = csv.find('\n', start);
        rows.push_back(csv.substr(start, csv.find(',', csv.find(',', start) + 1) - start));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"t,vessel", "0.000,A", "0.000,B", "0.500,A",
                                              "0.500,B", "1.000,A", "1.000,B"}))
        << csv;
    // Without --every, a row every 0.1 s: 11 per vessel in 1 s.
    r = f.run("run two.scn --root root --script s.script --dt 0.05 --telemetry t.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string every_tenth = f.read("t.csv");
    EXPECT_EQ(std::count(every_tenth.begin(), every_tenth.end(), '\n'), 1 + 11 * 2) << every_tenth;

    // A file that cannot be made is bad input before the first step, with the reason.
    std::filesystem::create_directory(f.path() + "/folder");
    const std::pair<const char*, const char*> unwritable[] = {
        {"nowhere/t.csv", "its folder is missing: no such file or directory"},
        {"folder", "it is a folder"},
    };
    for (const auto& [file, reason] : unwritable) {
        r = f.run(std::string("run two.scn --root root --script s.script --telemetry ") + file);
        expect_one_message(r, f.path() + "/" + file + ": cannot write the telemetry: " + reason);
        EXPECT_EQ(r.out, "") << file;
    }
}

TEST(Run, UnknownLinesOfAVesselAreWarnedAboutButTheVesselsOwnKeysAreNot) {
    SimFolder f;
    f.write("w.scn", "vessel A VEK2\n  GEAR 1 1.0\n  WIBBLE 3\nend\n");
    RunResult r = f.run("run w.scn --root root --dt 1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "vek2sim: " + f.path() +
                         "/w.scn:3: warning: A does not read \"WIBBLE 3\"; line passed over\n");
    EXPECT_EQ(r.out.find("WIBBLE"), std::string::npos);
}

// Warnings wait until the scenario has loaded: bad input further on gets its one message alone;
// good input gets the warnings, in the order they came.
TEST(Run, WarningsWaitUntilTheInputIsKnownGood) {
    SimFolder f;
    std::filesystem::remove(f.root() + "/modules/OrbiterSound.so");
    std::filesystem::remove(f.root() + "/modules/OrbiterSound.dll");
    const std::string first = "vessel A VEK2\n  WIBBLE 3\nend\n";
    f.write("bad_class.scn", first + "vessel B NoSuch\nend\n");
    f.write("bad_line.scn", first + "vessel B VEK2\n  landed Moon x 0 0\nend\n");
    f.write("bad_dock.scn", first + "vessel B VEK2\n  dock 0 Ghost 0\nend\n");
    f.write("good.scn", first + "vessel B VEK2\n  WOBBLE\nend\n");
    struct Case {
        const char* scenario;
        const char* message;  // after the folder
    };
    const Case cases[] = {
        {"bad_class.scn", "/bad_class.scn:4: unknown vessel class \"NoSuch\""},
        {"bad_line.scn", "/bad_line.scn:5: \"landed\" needs"},
        {"bad_dock.scn", "/bad_dock.scn:5: no vessel \"Ghost\""},
    };
    for (const Case& c : cases) {
        RunResult r = f.run(std::string("run ") + c.scenario + " --root root");
        expect_one_message(r, f.path() + c.message);
    }
    RunResult good = f.run("run good.scn --root root --dt 1");
    EXPECT_EQ(good.status, 0) << good.err;
    const std::string at = "vek2sim: " + f.path() + "/good.scn:";
    std::vector<std::string> warnings;
    for (size_t start = 0, end; start < good.err.size(); start = end + 1) {
        end = good.err.find('\n', start);
        warnings.push_back(good.err.substr(start, end - start));
    }
    ASSERT_EQ(warnings.size(), 3u) << good.err;
    EXPECT_EQ(warnings[0].rfind("vek2sim: warning: no sound: ", 0), 0u) << good.err;
    EXPECT_EQ(warnings[1], at + "2: warning: A does not read \"WIBBLE 3\"; line passed over");
    EXPECT_EQ(warnings[2], at + "5: warning: B does not read \"WOBBLE\"; line passed over");
}

TEST(Run, BadCommandLinesAreRefused) {
    SimFolder f;
    f.write("one.scn", "vessel X VEK2\nend\n");
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"", "no command given"},
        {"fly", "unknown command \"fly\""},
        {"run --root root --dt 0", "--dt \"0\" is not a step length"},
        {"run --root root --dt", "--dt needs a value"},
        {"run --root root --dt 10.5",
         "--dt \"10.5\" is not a step length in seconds above 0 and at most 10"},
        {"run --root root --dt 1e300",
         "--dt \"1e300\" is not a step length in seconds above 0 and at most 10"},
        {"run --root root --dt nan", "--dt \"nan\" is not a step length"},
        // 10 s / 1e-12 s = 1e13 steps, beyond the 10 million a run may take.
        {"run one.scn --root root --dt 1e-12",
         "--dt 1e-12: the 10 s run would take 10000000000000 steps"},
        {"run --root root --warp 10", "unknown option --warp"},
        {"run a.scn b.scn --root root", "more than one scenario given"},
        {"run --root root --telemetry t.csv --every 0",
         "--every \"0\" is not a number of seconds above 0"},
        {"run --root root --every 1", "--every needs --telemetry"},
        {"run --root root --threads 0", "--threads \"0\" is not a number of threads from 1 to 64"},
        {"run --root root --threads 65",
         "--threads \"65\" is not a number of threads from 1 to 64"},
        {"run --root root --threads two", "--threads \"two\" is not a number of threads"},
        {"run --root root --threads 1.5", "--threads \"1.5\" is not a number of threads"},
        {"run --root root --threads", "--threads needs a value"},
        {"run --root root --telemetry no/such/t.csv", ""},
        {"run missing.scn --root root", ""},
        {"run --root nowhere", ""},
    };
    for (const Case& c : cases) {
        RunResult r = f.run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err.rfind(std::string("vek2sim: ") + c.message, 0), 0u)
            << c.args << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
    // A simulator folder that is not there is named with the reason.
    RunResult lost = f.run("run one.scn --root nowhere");
    expect_one_message(lost, f.path() + "/nowhere: cannot enter the simulator folder: " +
                                 "no such file or directory");
    // The longest step is taken.
    RunResult longest = f.run("run one.scn --root root --dt 10");
    EXPECT_EQ(longest.status, 0) << longest.err;
}

TEST(Run, AnEmptyFileNameIsBadInputNotNone) {
    // An empty --save would save nothing and an empty --script fly the default flight, both
    // without a word; the arguments go to the process as given, so empty ones can be passed.
    SimFolder f;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"run", "--root", "root", "--save", ""}, "--save needs a value, not an empty one"},
        {{"run", "--root", "root", "--script", ""}, "--script needs a value, not an empty one"},
        {{"run", "--root", "", "--no-sound"}, "--root needs a value, not an empty one"},
        {{"run", "--root", "root", "--telemetry", ""},
         "--telemetry needs a value, not an empty one"},
        {{"run", "", "--root", "root"}, "an empty scenario name"},
    };
    for (const Case& c : cases) {
        const vek2test::ProcessResult p = vek2test::run_process(VEK2SIM_PATH, c.args, f.path());
        EXPECT_EQ(p.status, 2) << c.message << ": " << p.err;
        EXPECT_EQ(p.err.rfind(std::string("vek2sim: ") + c.message + "\n", 0), 0u) << p.err;
        EXPECT_EQ(p.out, "") << c.message;
    }
}

// ---- Lines that nobody takes --------------------------------------------------------------

// How many times `part` appears in `text`.
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The vessel blocks of a saved scenario, without its first line (which says when it was saved).
std::string blocks_of(const std::string& saved) {
    const size_t at = saved.find("vessel ");
    return at == std::string::npos ? std::string() : saved.substr(at);
}

// The warning for a line of VEK2-1's block in `file` that nobody took.
std::string passed_over(const std::string& file, int line, const std::string& text) {
    return "vek2sim: " + file + ":" + std::to_string(line) + ": warning: VEK2-1 does not read \"" +
           text + "\"; line passed over\n";
}

// A line of a vessel's block that neither its module nor the simulator takes is passed over
// with a warning and saved back at the end of its block, after the module's lines. Without the
// crew add-on the crew manager is not set up, so its UMMUCREW lines are such lines: a scenario
// opened and saved on a machine without the add-on used to lose its crew. Saved there twice, the
// block holds every line once; opened where the add-on is, the crew is aboard, and the save
// writes each member once (from the crew manager), the unknown line still after it.
TEST(Run, LinesThatNobodyTakesAreSavedBackSoTheCrewOutlivesAMachineWithoutTheCrewAddon) {
    const std::string ann = "UMMUCREW Capt-Ann_Lee-41-65-74";
    const std::string bo = "UMMUCREW -Bo_Ng-30-70-80";
    SimFolder bare;
    std::filesystem::remove(bare.root() + "/modules/UMmu.so");
    std::filesystem::remove(bare.root() + "/modules/UMmu.dll");
    bare.write("crew.scn", "vessel VEK2-1 VEK2\n  landed Moon 0 0 0\n  " + ann +
                               "\n  WIBBLE 3  x\n  " + bo + "\nend\n");
    bare.write("bare.script", "expect crew VEK2-1 0\nexpect saved VEK2-1 " + ann + "\nstep\n");
    // Landed at 0 0 0 with a full tank and every part closed, then the lines nobody took, in
    // their order; the blanks inside a line are kept.
    const std::string own_lines =
        "vessel VEK2-1 VEK2\n  landed Moon 0.000000 0.000000 0.000000\n  prop 0 60000.000\n"
        "  GEAR 0 0.0000\n  RAMP 0 0.0000\n  LAND 0 0.0000\n  ENGINESTART 0 \n";
    const std::string kept_block =
        own_lines + "  " + ann + "\n  WIBBLE 3  x\n  " + bo + "\nend\nfocus VEK2-1\n";

    RunResult r = bare.run("run crew.scn --root root --script bare.script --save saved.scn");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // One warning for each line passed over, at load.
    const std::string scenario = bare.path() + "/crew.scn";
    EXPECT_EQ(r.err, passed_over(scenario, 3, ann) + passed_over(scenario, 4, "WIBBLE 3  x") +
                         passed_over(scenario, 5, bo));
    const std::string saved = bare.read("saved.scn");
    EXPECT_EQ(blocks_of(saved), kept_block) << saved;

    // Loaded and saved again without the add-on: the same lines, none doubled.
    r = bare.run("run saved.scn --root root --script bare.script --save resaved.scn");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(count_of(r.err, "line passed over"), 3u) << r.err;
    EXPECT_EQ(blocks_of(bare.read("resaved.scn")), kept_block);

    // On a machine with the add-on the crew manager takes both, once.
    SimFolder whole;
    whole.write("saved.scn", saved);
    whole.write("whole.script", "expect crew VEK2-1 2\nstep\n");
    r = whole.run("run saved.scn --root root --script whole.script --save again.scn");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // Line 11 of the save: its first line, its time, the vessel line, the six lines of the
    // simulator and the module, the first crew line, then the unknown one.
    EXPECT_EQ(r.err, passed_over(whole.path() + "/saved.scn", 11, "WIBBLE 3  x"));
    EXPECT_EQ(blocks_of(whole.read("again.scn")),
              own_lines + "  " + ann + "\n  " + bo + "\n  WIBBLE 3  x\nend\nfocus VEK2-1\n");
}

// A kept line as long as a scenario line may be (4096 characters) is saved without the block's
// two blanks of indent, which would make it too long to load again.
TEST(Run, AKeptLineOfTheLongestLengthIsSavedSoThatItLoadsAgain) {
    SimFolder f;
    const std::string line = "WIBBLE " + std::string(4089, 'x');  // 7 + 4089 = 4096 characters
    f.write("long.scn", "vessel A VEK2\n" + line + "\nend\n");
    RunResult r = f.run("run long.scn --root root --dt 1 --save saved.scn");
    ASSERT_EQ(r.status, 0) << r.err;
    r = f.run("run saved.scn --root root --dt 1 --save again.scn");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(r.err, "line passed over"), 1u) << r.err;
    EXPECT_EQ(count_of(f.read("again.scn"), "\n" + line + "\nend\n"), 1u);
}

// A carriage return inside a kept line is saved as it was: made a blank, it split "body\rX Earth"
// (one word that nobody reads, then "Earth") into a body line of three words, and the save did
// not load again.
TEST(Run, AKeptLineKeepsTheCarriageReturnInsideIt) {
    SimFolder f;
    f.write("cr.scn", "vessel A VEK2\n  body\rX Earth\nend\n");
    RunResult r = f.run("run cr.scn --root root --dt 1 --save saved.scn");
    ASSERT_EQ(r.status, 0) << r.err;
    r = f.run("run saved.scn --root root --dt 1 --save again.scn");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(f.read("again.scn"), "\n  body\rX Earth\nend\n"), 1u);
}

// With the crew add-on, a crew line that the crew manager refuses (an age beyond 140, a member
// beyond the 15 seats) is passed over and kept as text; loaded again it is refused again, so a
// load and a save neither lose nor double anyone, however often they are repeated.
TEST(Run, CrewLinesTheCrewManagerRefusesAreKeptAsTextAndRefusedAgain) {
    SimFolder f;
    std::vector<std::string> lines = {"UMMUCREW -Old_Man-141-65-74"};
    for (int i = 1; i <= 16; ++i)
        lines.push_back("UMMUCREW -Crew_" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                        "-30-70-80");
    std::string scenario = "vessel VEK2-1 VEK2\n";
    for (const std::string& l : lines) scenario += "  " + l + "\n";
    f.write("full.scn", scenario + "end\n");
    f.write("s.script", "expect crew VEK2-1 15\nstep\n");

    // Loaded from the first scenario and saved; that save loaded and saved again.
    std::string previous;
    for (const auto& [from, to] : {std::pair{"full", "saved"}, std::pair{"saved", "again"}}) {
        const std::string name = from;
        RunResult r =
            f.run("run " + name + ".scn --root root --script s.script --save " + to + ".scn");
        ASSERT_EQ(r.status, 0) << name << ": " << r.err << r.out;
        // Refused: the first line (age 141) and the 16th member (no seat left).
        EXPECT_EQ(count_of(r.err, "line passed over"), 2u) << name << ": " << r.err;
        EXPECT_EQ(count_of(r.err, lines[0]), 1u) << name << ": " << r.err;
        EXPECT_EQ(count_of(r.err, lines[16]), 1u) << name << ": " << r.err;
        const std::string saved = f.read(std::string(to) + ".scn");
        for (const std::string& l : lines)
            EXPECT_EQ(count_of(saved, "  " + l + "\n"), 1u) << name << ": " << l << " in\n"
                                                            << saved;
        // The 15 aboard first (from the crew manager), then the two kept lines in their order.
        EXPECT_NE(saved.find("  " + lines[15] + "\n  " + lines[0] + "\n  " + lines[16] + "\nend\n"),
                  std::string::npos)
            << name << ":\n"
            << saved;
        if (!previous.empty()) {
            EXPECT_EQ(blocks_of(saved), previous) << name;
        }
        previous = blocks_of(saved);
    }
}

}  // namespace
