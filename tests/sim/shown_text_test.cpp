// What the simulator shows of texts from outside: bytes outside printable ASCII escaped as \xHH,
// texts longer than 200 bytes cut with "...", in messages, in the flight log and on the HUD line
// the log reports; and the check of a --save file before a run flies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/platform/faults.h"
#include "host/platform/platform.h"
#include "sim/app/session.h"
#include "sim/core/display.h"
#include "sim/core/flight_log.h"
#include "sim/core/text.h"
#include "sim/core/vessel.h"
#include "support/temp_folder.h"

namespace {

using vek2sim::shown;

TEST(Shown, PrintableAsciiPassesAndEveryOtherByteIsEscaped) {
    struct Case {
        const char* what;
        std::string text;
        std::string wanted;
    };
    const Case cases[] = {
        {"printable ASCII, backslash and quote included", "A-z 0~9 \\ \" # |", "A-z 0~9 \\ \" # |"},
        {"the terminal's title sequence", "\x1B]0;pwn\x07", "\\x1B]0;pwn\\x07"},
        {"tab, carriage return, line feed", "a\tb\rc\nd", "a\\x09b\\x0Dc\\x0Ad"},
        {"NUL and DEL", std::string("a\0b\x7F", 4), "a\\x00b\\x7F"},
        {"UTF-8 for e acute, and the top byte", "caf\xC3\xA9 \xFF", "caf\\xC3\\xA9 \\xFF"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.text), c.wanted) << c.what;
}

TEST(Format, WritesTextsOfAnyLengthWhole) {
    // Around the 256 bytes that are written at once, and well past them.
    for (const size_t n : {0, 1, 254, 255, 256, 257, 5000}) {
        const std::string word(n, 'w');
        EXPECT_EQ(vek2sim::format("[%s] %d", word.c_str(), 7), "[" + word + "] 7") << n;
    }
}

TEST(Shown, ALongTextIsCutAfterItsFirst200BytesAndAnEscapeIsNeverSplit) {
    const std::string exact(200, 'x');
    EXPECT_EQ(shown(exact), exact);
    EXPECT_EQ(shown(exact + "y"), exact + "...");
    // 199 letters, then ESC as byte 200 and more: the escape is whole, then the cut.
    EXPECT_EQ(shown(std::string(199, 'x') + "\x1B" + "zz"), std::string(199, 'x') + "\\x1B...");
    EXPECT_EQ(shown(std::string(4000, 'x'), vek2sim::WHOLE_TEXT), std::string(4000, 'x'));
    EXPECT_EQ(shown("abcdef", 3), "abc...");
}

TEST(Shown, TheFlightLogWritesEveryLineEscaped) {
    vek2sim::FlightLog log(nullptr, true);
    log.event(1, "created", "Caf\xC3\xA9 VEK2");
    log.event(2, "type", "VEK2-1 Ann\x1B[2JLee");
    EXPECT_EQ(log.captured_lines(), (std::vector<std::string>{"1.000 created Caf\\xC3\\xA9 VEK2",
                                                              "2.000 type VEK2-1 Ann\\x1B[2JLee"}));
}

// What a module draws is kept whole for `expect hud`; the log reports it escaped and cut.
TEST(Shown, TheHudAndTheDebugLineAreLoggedEscapedAndCutWhileTheDisplayKeepsThemWhole) {
    vek2sim::FlightLog log(nullptr, true);
    vek2sim::Display display;
    vek2sim::Vessel focus;
    const std::string drawn = "EVA OK - Bo\x07Ng left the ship " + std::string(300, '=');
    display.begin_hud();
    ASSERT_TRUE(display.text_out(display.hud_dc(), drawn.c_str(), static_cast<int>(drawn.size())));
    display.end_hud();
    std::snprintf(display.debug, sizeof display.debug, "ERROR \x1B[31m");
    display.report(log, 0, &focus, "VEK2-1");
    EXPECT_EQ(display.hud_text, drawn);
    // The first 200 bytes of the HUD text: the 29 of "EVA OK - Bo?Ng left the ship " (9 + 2 + the
    // BEL + 2 + 15), then 171 of the "=" run.
    EXPECT_EQ(log.captured(),
              (std::vector<std::string>{
                  "debug ERROR \\x1B[31m",
                  "hud VEK2-1 EVA OK - Bo\\x07Ng left the ship " + std::string(171, '=') + "..."}));
}

// ---- The --save check ---------------------------------------------------------------------

class SaveCheck : public ::testing::Test {
protected:
    ~SaveCheck() override { platform::clear_faults(); }
    // The folder's entries, to show that the check left nothing.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder.path()))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string at(const std::string& name) const { return folder.path() + "/" + name; }

    vek2test::TempFolder folder;
};

TEST_F(SaveCheck, WhatTheSaveCouldNotWriteIsFoundAndNothingIsLeftBehind) {
    folder.write("old.scn", "old\n");
    std::filesystem::create_directory(at("sub"));
    struct Case {
        const char* what;
        std::string path;
        bool writable;
        const char* reason;  // the start of it
    };
    const Case cases[] = {
        {"a new file", at("new.scn"), true, ""},
        {"a file that is there", at("old.scn"), true, ""},
        {"a missing folder", at("nowhere/new.scn"), false,
         "its folder is missing or may not be written: no such file or directory"},
#ifndef _WIN32
        // Windows opens no folder as a file, and says only that access is denied.
        {"a folder", at("sub"), false, "it is a folder"},
#endif
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(vek2sim::check_writable(c.path, reason), c.writable) << c.what << ": " << reason;
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.what << ": " << reason;
        EXPECT_EQ(entries(), (std::vector<std::string>{"old.scn", "sub"})) << c.what;
        EXPECT_EQ(folder.read("old.scn"), "old\n") << c.what;
    }
}

// A folder that may not be written, as a fault on opening: the superuser may write any folder,
// and the tests may run as the superuser.
TEST_F(SaveCheck, AFolderThatMayNotBeWrittenIsFoundForANewFileAndForOneThatIsThere) {
    folder.write("old.scn", "old\n");
    for (const char* name : {"new.scn", "old.scn"}) {
        platform::clear_faults();
        platform::inject_fault({platform::FaultKind::OPEN, 0, name});
        std::string reason;
        EXPECT_FALSE(vek2sim::check_writable(at(name), reason)) << name;
        EXPECT_EQ(reason, "its folder is missing or may not be written: permission denied") << name;
        EXPECT_EQ(platform::faults_struck(), 1) << name;
        EXPECT_EQ(entries(), std::vector<std::string>{"old.scn"}) << name;
    }
}

}  // namespace
