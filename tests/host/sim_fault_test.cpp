// The simulator under faults injected into its platform layer: vek2sim's command line runs in
// this process, in a copy of the built simulator folder, so that a full disk, a failing rename
// or a read that fails midway reaches the very reads and saves that a user's run makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/platform/faults.h"
#include "host/platform/platform.h"
#include "sim/app/cli.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using platform::FaultKind;

namespace {

// Two crew aboard a landed VEK2: a save holds the host's lines, the vessel's and the crew's.
constexpr const char* SCENARIO =
    "vessel VEK2-1 VEK2\n"
    "  landed Moon 23.47 0.67 90\n"
    "  UMMUCREW Capt-Ann_Lee-41-65-74\n"
    "  UMMUCREW -Bo_Ng-30-70-80\n"
    "end\n";
// A step, a save from the script at line 2, another step.
constexpr const char* SCRIPT = "step\nsave script_saved.scn\nstep\n";
// What a save that fails must leave as it was.
constexpr const char* PREVIOUS = "# the scenario saved before\nvessel VEK2-1 VEK2\nend\n";

struct RunResult {
    int status = -1;
    std::string out;  ///< the flight log
    std::string err;  ///< the messages
};

std::string content_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines of a text.
long line_count(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

// A working folder with a copy of the built simulator folder as "root", the scenario and the
// script; no fault is left armed after a test.
class SimFaults : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(VEK2_TEST_ROOT, fs::path(folder_.path()) / "root", fs::copy_options::recursive);
        folder_.write("flight.scn", SCENARIO);
        folder_.write("flight.script", SCRIPT);
    }
    void TearDown() override { platform::clear_faults(); }

    // "vek2sim run ARGS" in this process, from the test's folder, which the run leaves for the
    // simulator folder and which is entered again afterwards.
    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"vek2sim", "run"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        RunResult r;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        r.status = vek2sim::main_command(static_cast<int>(argv.size()), argv.data());
        r.err = ::testing::internal::GetCapturedStderr();
        r.out = ::testing::internal::GetCapturedStdout();
        platform::set_working_folder(folder_.path());
        return r;
    }

    // The names in the test's folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A file of the test's folder as the simulator names a path given on its command line: joined
    // to the folder it was started in with "/".
    std::string path_of(const std::string& name) const { return folder_.path() + "/" + name; }

    vek2test::TempFolder folder_;
};

// What a fault is, for the failure messages.
std::string describe(FaultKind kind, std::size_t at_byte) {
    switch (kind) {
        case FaultKind::OPEN:
            return "open";
        case FaultKind::READ:
            return "read at byte " + std::to_string(at_byte);
        case FaultKind::WRITE:
            return "write at byte " + std::to_string(at_byte);
        case FaultKind::RENAME:
            return "rename";
    }
    return "?";
}

// ---- Saves --------------------------------------------------------------------------------

// The disk fills at any byte of the scenario that --save writes, or the rename that puts it in
// place fails, or its scratch file cannot be made: the file saved before stays whole, no
// scratch file is left, and the run ends with exit 2 and one message naming the file and why.
TEST_F(SimFaults, ASaveByTheCommandLineThatFailsLeavesThePreviousFileWholeAndSaysSo) {
    const std::vector<std::string> args = {"flight.scn",    "--root",     "root",   "--script",
                                           "flight.script", "--no-sound", "--save", "final.scn"};
    const RunResult clean = run(args);
    ASSERT_EQ(clean.status, 0) << clean.err;
    const std::string saved = content_of(path_of("final.scn"));
    ASSERT_NE(saved.find("UMMUCREW Capt-Ann_Lee-41-65-74"), std::string::npos) << saved;
    const std::vector<std::string> files = entries();

    struct Case {
        FaultKind kind;
        std::size_t at_byte;
        std::string reason;
    };
    std::vector<Case> cases;
    for (std::size_t n = 0; n < saved.size(); ++n)
        cases.push_back({FaultKind::WRITE, n, "writing it failed: no space left on device"});
    cases.push_back(
        {FaultKind::RENAME, 0, "the old file cannot be replaced: device or resource busy"});
    cases.push_back(
        {FaultKind::OPEN, 0, "its folder is missing or may not be written: permission denied"});
    for (const Case& c : cases) {
        const std::string what = describe(c.kind, c.at_byte);
        folder_.write("final.scn", PREVIOUS);
        platform::clear_faults();
        platform::inject_fault({c.kind, c.at_byte, "final.scn"});
        const RunResult r = run(args);
        ASSERT_EQ(platform::faults_struck(), 1) << what;
        ASSERT_EQ(r.status, 2) << what << ": " << r.err;
        ASSERT_EQ(r.err, "vek2sim: " + path_of("final.scn") +
                             ": cannot write the scenario: " + c.reason + "\n")
            << what;
        ASSERT_EQ(content_of(path_of("final.scn")), PREVIOUS) << what;
        ASSERT_EQ(entries(), files) << what << ": a scratch file is left";
    }
}

// The same faults on a save of the script: the message names the script line and the file, the
// run ends with exit 1, and the file saved before stays whole.
TEST_F(SimFaults, ASaveByTheScriptThatFailsLeavesThePreviousFileWholeAndSaysSo) {
    const std::vector<std::string> args = {"flight.scn", "--root",        "root",
                                           "--script",   "flight.script", "--no-sound"};
    const RunResult clean = run(args);
    ASSERT_EQ(clean.status, 0) << clean.err;
    const std::size_t size = content_of(path_of("script_saved.scn")).size();
    ASSERT_GT(size, 100u);
    const std::vector<std::string> files = entries();

    struct Case {
        FaultKind kind;
        std::size_t at_byte;
        std::string reason;
    };
    const Case cases[] = {
        {FaultKind::WRITE, 0, "writing it failed: no space left on device"},
        {FaultKind::WRITE, size / 2, "writing it failed: no space left on device"},
        {FaultKind::WRITE, size - 1, "writing it failed: no space left on device"},
        {FaultKind::RENAME, 0, "the old file cannot be replaced: device or resource busy"},
        {FaultKind::OPEN, 0, "its folder is missing or may not be written: permission denied"},
    };
    for (const Case& c : cases) {
        const std::string what = describe(c.kind, c.at_byte);
        folder_.write("script_saved.scn", PREVIOUS);
        platform::clear_faults();
        platform::inject_fault({c.kind, c.at_byte, "script_saved.scn"});
        const RunResult r = run(args);
        EXPECT_EQ(platform::faults_struck(), 1) << what;
        // A save that fails while the run flies is reported at its line, as any command that
        // cannot be carried out: the run flies on and ends with exit 1.
        EXPECT_EQ(r.status, 1) << what << ": " << r.err;
        EXPECT_EQ(r.err, "vek2sim: " + path_of("flight.script") + ":2: cannot write " +
                             path_of("script_saved.scn") + ": " + c.reason + "\n")
            << what;
        EXPECT_EQ(content_of(path_of("script_saved.scn")), PREVIOUS) << what;
        EXPECT_EQ(entries(), files) << what << ": a scratch file is left";
    }
}

// ---- Reads --------------------------------------------------------------------------------

// A read that fails midway through the scenario, the script, the vessel's class config or the
// bodies table stops the run before anything flies, with one message naming the file and the
// reason: never half a file taken for the whole.
TEST_F(SimFaults, AReadThatFailsMidwayStopsTheRunWithOneMessageNamingTheFile) {
    const std::vector<std::string> args = {"flight.scn", "--root",        "root",
                                           "--script",   "flight.script", "--no-sound"};
    struct Case {
        std::string file;  // as the message names it
        std::string name_part;
        std::size_t size;
    };
    // The simulator names its own files relative to the simulator folder.
    const fs::path root = fs::path(folder_.path()) / "root";
    const Case inputs[] = {
        {path_of("flight.scn"), "flight.scn", content_of(path_of("flight.scn")).size()},
        {path_of("flight.script"), "flight.script", content_of(path_of("flight.script")).size()},
        {platform::native_path("config\\vessels\\VEK2.cfg"), "VEK2.cfg",
         content_of(root / "config" / "vessels" / "VEK2.cfg").size()},
        {platform::native_path("config\\bodies.cfg"), "bodies.cfg",
         content_of(root / "config" / "bodies.cfg").size()},
    };
    for (const Case& input : inputs) {
        ASSERT_GT(input.size, 0u) << input.file;
        for (std::size_t n = 0; n < input.size; ++n) {
            const std::string what = input.name_part + " read at byte " + std::to_string(n);
            platform::clear_faults();
            platform::inject_fault({FaultKind::READ, n, input.name_part});
            const RunResult r = run(args);
            ASSERT_EQ(platform::faults_struck(), 1) << what;
            ASSERT_EQ(r.status, 2) << what << ": " << r.err;
            ASSERT_EQ(line_count(r.err), 1) << what << ": " << r.err;
            ASSERT_NE(r.err.find(input.file), std::string::npos) << what << ": " << r.err;
            ASSERT_NE(r.err.find("cannot read"), std::string::npos) << what << ": " << r.err;
            // The fault fails as a failing device does (EIO), and the message gives its reason.
            ASSERT_NE(r.err.find("reading it failed: input/output error"), std::string::npos)
                << what << ": " << r.err;
            ASSERT_EQ(r.out, "") << what << ": the run flew";
        }
    }
}

// ---- Windows' device names ----------------------------------------------------------------

// On Windows "nul.scn" or "AUX.txt" is a device whatever its case and extension: a scenario read
// from it would be the device's bytes, a save to it lost without a word. The simulator refuses
// them there with one message naming the file (exit 2); elsewhere they are files like any other.
TEST_F(SimFaults, DeviceNamesAreBadInputOnWindowsAndFilesElsewhere) {
    struct Case {
        std::string scenario;  // read from
        std::string save;      // written to
        std::string refused;   // on Windows: the file the message names
    };
    const Case cases[] = {
        {"nul.scn", "saved.scn", "nul.scn"},
        {"flight.scn", "AUX.txt", "AUX.txt"},
        {"flight.scn", "Com1.Save.scn", "Com1.Save.scn"},
    };
    for (const Case& c : cases) {
        folder_.write(c.scenario, SCENARIO);
        const RunResult r = run({c.scenario, "--root", "root", "--script", "flight.script",
                                 "--no-sound", "--save", c.save});
#ifdef _WIN32
        EXPECT_EQ(r.status, 2) << c.refused << ": " << r.err;
        EXPECT_EQ(line_count(r.err), 1) << c.refused << ": " << r.err;
        EXPECT_NE(r.err.find(path_of(c.refused)), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("is the name of a Windows device, not of a file"), std::string::npos)
            << r.err;
#else
        EXPECT_EQ(r.status, 0) << c.refused << ": " << r.err;
        EXPECT_NE(content_of(path_of(c.save)).find("UMMUCREW Capt-Ann_Lee-41-65-74"),
                  std::string::npos)
            << c.save;
#endif
    }
}

}  // namespace
