// Faults injected into the platform layer's files, module files cut short, and Windows' device
// names: each leaves the files as they were and says why, never a half file taken or written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/platform/faults.h"
#include "host/platform/platform.h"
#include "support/module_suffix.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string content_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void make_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// The names in the working folder, sorted.
std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh working folder, and no fault left armed after a test.
class PlatformFaults : public ::testing::Test {
protected:
    void TearDown() override { platform::clear_faults(); }
    vek2test::TempFolder folder_;
};

// A saved scenario as the simulator writes one, its lines of every kind: the file that a full
// disk must not cost the user.
const std::string SAVED =
    "# vek2sim scenario, saved at 12.500 s of simulation time\n"
    "vessel VEK2-1 VEK2\n"
    "  landed Moon 23.47000000 0.67000000 90.00000000\n"
    "  propellant 0 1.00000000\n"
    "  GEAR 1 1.0000\n"
    "  UMMUCREW Capt-Ann_Lee-41-65-74\n"
    "  UMMUCREW -Bo_Ng-30-70-80\n"
    "end\n"
    "focus VEK2-1\n";

// ---- Writes -------------------------------------------------------------------------------

// A full disk at any byte of the new content, or a rename that fails once it is written: the
// old file stays whole, the scratch file goes, and the reason is given.
TEST_F(PlatformFaults, AWriteThatFailsAtAnyByteOrARenameThatFailsLeavesTheOldFileWhole) {
    const std::string old_content = "# the scenario saved before\nvessel A VEK2\nend\n";
    struct Case {
        platform::FaultKind kind;
        std::size_t at_byte;
        std::string reason;
    };
    std::vector<Case> cases;
    for (std::size_t n = 0; n < SAVED.size(); ++n)
        cases.push_back(
            {platform::FaultKind::WRITE, n, "writing it failed: no space left on device"});
    cases.push_back({platform::FaultKind::RENAME, 0,
                     "the old file cannot be replaced: device or resource busy"});
    cases.push_back({platform::FaultKind::OPEN, 0,
                     "its folder is missing or may not be written: permission denied"});
    for (const Case& c : cases) {
        make_file("saved.scn", old_content);
        platform::clear_faults();
        platform::inject_fault({c.kind, c.at_byte, "saved.scn"});
        std::string error;
        const std::string what = "fault " + std::to_string(static_cast<int>(c.kind)) + " at byte " +
                                 std::to_string(c.at_byte);
        ASSERT_FALSE(platform::write_file("saved.scn", SAVED, &error)) << what;
        EXPECT_EQ(platform::faults_struck(), 1) << what;
        EXPECT_EQ(error, c.reason) << what;
        ASSERT_EQ(content_of("saved.scn"), old_content) << what;
        ASSERT_EQ(entries(), std::vector<std::string>{"saved.scn"})
            << what << ": a scratch file is left";
    }
    // The fault spent, the same write goes through.
    ASSERT_TRUE(platform::write_file("saved.scn", SAVED));
    EXPECT_EQ(content_of("saved.scn"), SAVED);
}

// A new file that a full disk stops is not made at all: no half file under the new name.
TEST_F(PlatformFaults, AWriteThatFailsMakesNoNewFile) {
    for (std::size_t n : {std::size_t{0}, SAVED.size() / 2, SAVED.size() - 1}) {
        platform::inject_fault({platform::FaultKind::WRITE, n, ""});
        EXPECT_FALSE(platform::write_file("new.scn", SAVED)) << n;
        EXPECT_TRUE(entries().empty()) << n;
    }
}

// A fault strikes only the file it names and only once; others wait side by side.
TEST_F(PlatformFaults, AFaultStrikesItsOwnFileOnce) {
    platform::inject_fault({platform::FaultKind::WRITE, 3, "b.cfg"});
    platform::inject_fault({platform::FaultKind::OPEN, 0, "c.cfg"});
    EXPECT_TRUE(platform::write_file("a.cfg", "alpha"));
    EXPECT_EQ(platform::faults_struck(), 0);
    EXPECT_FALSE(platform::write_file("b.cfg", "bravo"));
    EXPECT_TRUE(platform::write_file("b.cfg", "bravo"));
    EXPECT_EQ(platform::open_file("c.cfg", "wb"), nullptr);
    EXPECT_EQ(platform::faults_struck(), 2);
    std::FILE* file = platform::open_file("c.cfg", "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // An open fault strikes the look at whether a file opens as it strikes the open.
    platform::inject_fault({platform::FaultKind::OPEN, 0, "c.cfg"});
    EXPECT_FALSE(platform::file_opens("c.cfg"));
    EXPECT_EQ(platform::faults_struck(), 3);
    EXPECT_TRUE(platform::file_opens("c.cfg"));
    platform::inject_fault({platform::FaultKind::OPEN, 0, ""});
    platform::clear_faults();
    EXPECT_TRUE(platform::write_file("d.cfg", "delta"));
    EXPECT_EQ(platform::faults_struck(), 0);
}

// ---- Reads --------------------------------------------------------------------------------

// A read that fails at any byte gives nothing but the reason: what arrived before is dropped.
// A fault past the file's end finds the whole file read.
TEST_F(PlatformFaults, AReadThatFailsMidwayGivesNoHalfFile) {
    make_file("flight.scn", SAVED);
    for (std::size_t n = 0; n < SAVED.size(); ++n) {
        platform::inject_fault({platform::FaultKind::READ, n, "flight.scn"});
        std::string read = "kept", error;
        ASSERT_FALSE(platform::read_file("flight.scn", read, SIZE_MAX, &error)) << n;
        EXPECT_EQ(read, "kept") << n;
        EXPECT_EQ(error, "reading it failed: input/output error") << n;
    }
    platform::inject_fault({platform::FaultKind::READ, SAVED.size() + 1, "flight.scn"});
    std::string read;
    ASSERT_TRUE(platform::read_file("flight.scn", read));
    EXPECT_EQ(read, SAVED);

    platform::inject_fault({platform::FaultKind::OPEN, 0, "flight.scn"});
    std::string error;
    EXPECT_FALSE(platform::read_file("flight.scn", read, SIZE_MAX, &error));
    EXPECT_EQ(error, "it cannot be opened: permission denied");
}

#ifdef __GLIBC__
// A stream that open_file gives fails where the fault says, as a failing device's would; only
// glibc lets the platform layer make such a stream.
TEST_F(PlatformFaults, AStreamReadFailsWhereTheFaultSays_WithGlibc) {
    make_file("record.cfg", std::string(104, 'r'));
    platform::inject_fault({platform::FaultKind::READ, 50, "record.cfg"});
    std::FILE* file = platform::open_file("record.cfg", "rb");
    ASSERT_NE(file, nullptr);
    char buffer[104];
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file), 50u);
    EXPECT_NE(std::ferror(file), 0);
    std::fclose(file);
}
#endif

// ---- Module files -------------------------------------------------------------------------

// A module file cut short (a copy or a download that stopped) passed the loader's first look and
// stopped the process with SIGBUS when its missing segments were touched. It is refused now with
// the reason, however far it got; the whole file still loads.
TEST_F(PlatformFaults, AModuleFileCutShortIsRefusedWithItsReason) {
    const std::string module =
        content_of(std::string(PLATFORM_TEST_MODULE_DIR) + "/platform_test_module" + MODULE_SUFFIX);
    ASSERT_GT(module.size(), 4096u);
    fs::create_directories("modules");
    struct Case {
        const char* what;
        std::size_t size;
    };
    // 64 bytes: the header of a 64-bit ELF file, a PE file's MS-DOS header. 4096: a page, within
    // the first segment that the loader maps.
    const Case cases[] = {{"header only", 64},
                          {"first page", 4096},
                          {"half", module.size() / 2},
                          {"one byte short", module.size() - 1}};
    for (const Case& c : cases) {
        const std::string file =
            std::string("modules/cut_") + std::to_string(c.size) + MODULE_SUFFIX;
        make_file(file, module.substr(0, c.size));
        const std::string host_name = "modules\\cut_" + std::to_string(c.size) + ".dll";
        std::string error;
        EXPECT_EQ(platform::load_module(host_name.c_str(), &error), nullptr) << c.what;
        EXPECT_NE(error.find(file.substr(file.find('/') + 1)), std::string::npos)
            << c.what << ": " << error;
        EXPECT_NE(error.find("the module file is cut short"), std::string::npos)
            << c.what << ": " << error;
    }
    make_file(std::string("modules/whole") + MODULE_SUFFIX, module);
    std::string error;
    platform::ModuleHandle whole = platform::load_module("modules\\whole.dll", &error);
    ASSERT_NE(whole, nullptr) << error;
    EXPECT_NE(platform::resolve_symbol(whole, "platform_test_module_answer"), nullptr);
    platform::unload_module(whole);

    platform::inject_fault({platform::FaultKind::OPEN, 0, "whole"});
    EXPECT_EQ(platform::load_module("modules\\whole.dll", &error), nullptr);
    EXPECT_NE(error.find("cannot open the file: permission denied"), std::string::npos) << error;
}

// ---- Windows' device names ----------------------------------------------------------------

// On Windows a name such as "nul.scn" is the device NUL, whatever the case, the extension or the
// folder: a save to it would be lost without a word. The platform refuses such names there, for
// reading and writing alike; elsewhere they are ordinary files.
TEST_F(PlatformFaults, DeviceNamesAreRefusedOnWindowsAndOrdinaryFilesElsewhere) {
    const char* const names[] = {"nul.scn",         "CON",      "aux.txt",
                                 "COM1.scn",        "lpt9",     "Prn.Save.scn",
                                 "sub\\nul\\a.scn", "nul .scn", "conin$"};
#ifndef _WIN32
    fs::create_directories("sub/nul");
#endif
    for (const char* name : names) {
        std::string error, read;
#ifdef _WIN32
        EXPECT_FALSE(platform::write_file(name, "data", &error)) << name;
        EXPECT_NE(error.find("is the name of a Windows device, not of a file"), std::string::npos)
            << name << ": " << error;
        error.clear();
        EXPECT_FALSE(platform::read_file(name, read, SIZE_MAX, &error)) << name;
        EXPECT_NE(error.find("is the name of a Windows device, not of a file"), std::string::npos)
            << name << ": " << error;
        EXPECT_EQ(platform::open_file(name, "rb"), nullptr) << name;
#else
        EXPECT_TRUE(platform::write_file(name, "data", &error)) << name << ": " << error;
        EXPECT_TRUE(platform::read_file(name, read, SIZE_MAX, &error)) << name << ": " << error;
        EXPECT_EQ(read, "data") << name;
#endif
    }
    // Names that only begin like a device are files everywhere.
    for (const char* name : {"null.scn", "console.txt", "com10.scn", "auxiliary", "lpt.scn"}) {
        std::string error, read;
        EXPECT_TRUE(platform::write_file(name, "data", &error)) << name << ": " << error;
        EXPECT_TRUE(platform::read_file(name, read, SIZE_MAX, &error)) << name << ": " << error;
    }
}

}  // namespace
