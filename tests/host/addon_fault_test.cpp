// vek2sim with its add-ons broken: the sound add-on or the crew add-on missing, or loaded but
// without one of its entry points, leaves the VEK2 flying, answering its keys and keeping its
// crew; and a module file cut short is bad input (exit 2, one line), not a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/sim_run.h"
#include "support/module_suffix.h"

namespace fs = std::filesystem;

namespace {

// The names of a comma-separated list.
std::vector<std::string> split_names(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        if (end > start) names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string content_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Two crew aboard a landed VEK2.
constexpr const char* SCENARIO =
    "vessel VEK2-1 VEK2\n"
    "  landed Moon 0 0 0\n"
    "  UMMUCREW Capt-Ann_Lee-41-65-74\n"
    "  UMMUCREW -Bo_Ng-30-70-80\n"
    "end\n";
// The keys and steps that every case flies: G lowers the gear with its sound (0.3 of its stroke
// a second: down in 3.33 s); D opens the airlock and E sends the captain out on EVA.
constexpr const char* SCRIPT =
    "key G\n"
    "wait 4\n"
    "expect saved VEK2-1 GEAR 1 1.0000\n"
    "key D\n"
    "key E\n"
    "step\n"
    "wait 1\n";

// The module file of an add-on in the copy's simulator folder.
fs::path module_in(const vek2test::SimFolder& f, const std::string& addon) {
    return fs::path(f.root()) / "modules" / (addon + MODULE_SUFFIX);
}

// Flies the scenario with the script and `expectations` after it, the add-on's module file
// replaced by `variant` (a variant's name), removed ("missing"), cut to half its length ("cut
// short") or left as it is ("whole").
vek2test::RunResult fly_with(const std::string& addon, const std::string& variant,
                             const std::string& expectations) {
    vek2test::SimFolder f;
    f.write("flight.scn", SCENARIO);
    f.write("flight.script", std::string(SCRIPT) + expectations);
    const fs::path module = module_in(f, addon);
    if (variant == "missing") {
        fs::remove(module);
    } else if (variant == "cut short") {
        const std::string whole = content_of(module);
        std::ofstream(module, std::ios::binary | std::ios::trunc)
            << whole.substr(0, whole.size() / 2);
    } else if (variant != "whole") {
        fs::copy_file(fs::path(ADDON_VARIANTS_DIR) / variant / (addon + MODULE_SUFFIX), module,
                      fs::copy_options::overwrite_existing);
    }
    return f.run("run flight.scn --root root --script flight.script");
}

// ---- The sound add-on -----------------------------------------------------------------------

// Without any one of its required entry points, or without GetVesselSoundID3, the sound client
// does not connect and the vessel plays nothing; without one of the three 3-D entry points it
// plays in 2-D. Missing altogether or cut short, the add-on costs one warning. In every case the
// vessel answers its keys and flies the whole script.
TEST(AddonFaults, TheVesselWorksWithoutTheSoundAddonOrAnyOfItsEntryPoints) {
    struct Case {
        std::string variant;
        bool plays;
    };
    std::vector<Case> cases = {{"whole", true}, {"missing", false}, {"cut short", false}};
    for (const std::string& entry : split_names(SOUND_ENTRY_POINTS)) {
        const bool three_d = entry.find("3d") != std::string::npos;
        cases.push_back({"OrbiterSound_without_" + entry, three_d});
    }
    for (const Case& c : cases) {
        const vek2test::RunResult r = fly_with("OrbiterSound", c.variant,
                                               "expect crew VEK2-1 1\n"
                                               "expect vessel UMmu_Capt-Ann_Lee\n");
        EXPECT_EQ(r.status, 0) << c.variant << ":\n" << r.err << r.out;
        EXPECT_TRUE(has(r.out, "hud VEK2-1 EVA OK - Ann Lee left the ship")) << c.variant << ":\n"
                                                                             << r.out;
        // The gear's sound, slot 51, played when G was pressed.
        EXPECT_EQ(has(r.out, " sound VEK2-1 play 51 "), c.plays) << c.variant << ":\n" << r.out;
        if (c.variant == "missing" || c.variant == "cut short") {
            EXPECT_TRUE(has(r.err, "vek2sim: warning: no sound: ")) << r.err;
            EXPECT_EQ(has(r.err, "the module file is cut short"), c.variant == "cut short")
                << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        } else {
            EXPECT_EQ(r.err, "") << c.variant;
        }
    }
}

// ---- The crew add-on ------------------------------------------------------------------------

// The crew add-on is there when its module file is; without ovcInit or ovcExit the simulator
// cannot make its crew vessel, so the EVA is not made and the captain stays aboard (a warning
// names the module's missing entry point); without the entry points the simulator does not call
// (the version and the date) the EVA goes out as with the whole add-on. A module file cut short
// does not load, and the EVA is not made either. Missing altogether, the
// crew system is not set up: the crew lines are passed over with a warning each, the debug line
// says so and the crew keys say that the add-on must be installed again, as they do. In every
// case the vessel answers its keys and flies the whole script.
TEST(AddonFaults, TheVesselWorksWithoutTheCrewAddonOrAnyOfItsEntryPoints) {
    struct Case {
        std::string variant;
        std::string expectations;
        std::vector<std::string> messages;  // a part of each line on standard error, in order
    };
    constexpr const char* WENT_OUT = "expect crew VEK2-1 1\nexpect vessel UMmu_Capt-Ann_Lee\n";
    constexpr const char* STAYED =
        "expect crew VEK2-1 2\nexpect novessel UMmu_Capt-Ann_Lee\nexpect hud Misc error with UMMU "
        "install it again\n";
    std::vector<Case> cases = {
        {"whole", WENT_OUT, {}},
        {"missing",
         "expect crew VEK2-1 0\n"
         "expect novessel UMmu_Capt-Ann_Lee\n"
         "expect hud Misc error with UMMU install it again\n"
         "expect debug VEK2 ERROR UMMU 2.0 not properly initialised in your code.\n",
         {"flight.scn:3: warning: VEK2-1 does not read \"UMMUCREW Capt-Ann_Lee-41-65-74\"",
          "flight.scn:4: warning: VEK2-1 does not read \"UMMUCREW -Bo_Ng-30-70-80\""}},
    };
    // Cut short, the module file is there but does not load: the crew vessel is not made.
    cases.push_back({"cut short", STAYED, {"the module file is cut short"}});
    for (const std::string& entry : split_names(CREW_ENTRY_POINTS)) {
        if (entry == "ovcInit" || entry == "ovcExit") {
            cases.push_back(
                {"UMmu_without_" + entry, STAYED, {"module \"UMmu\" exports no " + entry}});
        } else {
            cases.push_back({"UMmu_without_" + entry, WENT_OUT, {}});
        }
    }
    for (const Case& c : cases) {
        const vek2test::RunResult r = fly_with("UMmu", c.variant, c.expectations);
        EXPECT_EQ(r.status, 0) << c.variant << ":\n" << r.err << r.out;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'),
                  static_cast<long>(c.messages.size()))
            << c.variant << ": " << r.err;
        std::size_t at = 0;
        for (const std::string& message : c.messages) {
            at = r.err.find(message, at);
            EXPECT_NE(at, std::string::npos) << c.variant << ": " << message << " in\n" << r.err;
            if (at == std::string::npos) break;
        }
    }
}

// ---- Module files cut short -------------------------------------------------------------------

// The vessel's module cut short (a copy that stopped part way) stopped vek2sim in the dynamic
// loader with SIGBUS. It is bad input now: exit 2 and one message naming the module file.
TEST(AddonFaults, AVesselModuleCutShortIsBadInputNamingTheFile) {
    struct Case {
        const char* what;
        std::size_t size;  // bytes kept; 0: all but the last one, 1: half
    };
    // 64 bytes: the header of a 64-bit ELF file, a PE file's MS-DOS header. 4096: a page, within
    // the first segment that the loader maps, where the crash came from.
    const Case cases[] = {
        {"header only", 64}, {"first page", 4096}, {"half", 1}, {"one byte short", 0}};
    for (const Case& c : cases) {
        vek2test::SimFolder f;
        f.write("flight.scn", SCENARIO);
        const fs::path module = module_in(f, "VEK1A");
        const std::string whole = content_of(module);
        ASSERT_GT(whole.size(), 4096u);
        const std::size_t size = c.size == 0   ? whole.size() - 1
                                 : c.size == 1 ? whole.size() / 2
                                               : c.size;
        std::ofstream(module, std::ios::binary | std::ios::trunc) << whole.substr(0, size);
        const vek2test::RunResult r = f.run("run flight.scn --root root --no-sound");
        EXPECT_EQ(r.status, 2) << c.what << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        EXPECT_TRUE(has(r.err, std::string("VEK1A") + MODULE_SUFFIX)) << c.what << ": " << r.err;
        EXPECT_TRUE(has(r.err, "the module file is cut short")) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.what;
    }
}

}  // namespace
