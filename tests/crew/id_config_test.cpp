// The function-code table: built from the names of the ID-configuration files, with the built-in
// codes below 14 entries, and the suit mesh that a member's function code chooses.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "crew_fixture.h"

namespace {

using crewtest::CrewVessel;
using crewtest::CrewWorld;

const std::string ID_FOLDER = "config/UMMUIdConfig/";

// The entries 1 and on as "code/description/mesh".
std::set<std::string> loaded_entries() {
    std::set<std::string> out;
    const crew::CrewModuleData& m = crew::module_data();
    for (int i = 1; i < m.crew_id_count; ++i) {
        const crew::CrewIdEntry& e = m.crew_id_table[i];
        out.insert(std::string(e.code) + "/" + e.description + "/" + e.mesh);
    }
    return out;
}

// The mesh that a member of that function code leaves in.
std::string mesh_for(const crew::CrewManager& c, const char* code) {
    c.select_eva_mesh(code);
    return crew::module_data().eva_mesh_selected;
}

TEST(CrewIdConfig, WithoutAFolderTheTableHoldsThePassengerAndTheSixteenBuiltInCodes) {
    CrewWorld sim;
    CrewVessel& v = sim.set_up_ship("Ship");
    const crew::CrewModuleData& m = crew::module_data();
    ASSERT_EQ(m.crew_id_count, 17);
    EXPECT_STREQ(m.crew_id_table[0].code, "");
    EXPECT_STREQ(m.crew_id_table[0].description, "passenger");
    EXPECT_STREQ(m.crew_id_table[0].mesh, "ummu/ummu");
    EXPECT_STREQ(m.crew_id_table[1].code, "Capt");
    EXPECT_STREQ(m.crew_id_table[16].code, "Spe");
    EXPECT_STREQ(m.crew_id_table[16].description, "mission specialist");

    struct Case {
        const char* code;
        const char* mesh;
    };
    const Case cases[] = {
        {"Capt", "ummu/ummup"},   {"Ast", "ummu/ummu"},      {"Sec", "ummu/ummuSEC"},
        {"Vip", "ummu/ummuVIP"},  {"Sci", "ummu/ummuSCI"},   {"Bio", "ummu/ummuSCI"},
        {"Doc", "ummu/ummuMED"},  {"Geo", "ummu/ummuSCI"},   {"Exo", "ummu/ummuSCI"},
        {"Clim", "ummu/ummuSCI"}, {"APhy", "ummu/ummuSCI"},  {"Chem", "ummu/ummuSCI"},
        {"Eng", "ummu/ummuTECH"}, {"Min", "ummu/ummuTECH"},  {"Tech", "ummu/ummuTECH"},
        {"Spe", "ummu/ummuTECH"}, {"tech", "ummu/ummuTECH"},  // letter case ignored
        {"Pax", "ummu/ummu"},                                 // offered by the dialog, but no code
        {"Crew", "ummu/ummu"},    {"", "ummu/ummu"},          // entry 0 never matches
        {"Te", "ummu/ummu"},                                  // whole codes only
    };
    for (const Case& k : cases) EXPECT_EQ(mesh_for(v.crew, k.code), k.mesh) << k.code;
}

TEST(CrewIdConfig, FileNamesGiveMeshDescriptionAndCodeOrAreSkipped) {
    CrewWorld sim;
    const char* files[] = {
        "ummuTECH-technician-Tech.cfg",             // mesh ummu/ummuTECH, code Tech
        "ummuABCDEFGHIJKLMN-long-Ab.cfg",           // 18 characters before the first "-"
        "ummuABCDEFGHIJKLMNO-long-Ac.cfg",          // 19: skipped
        "readme.cfg",                               // no "-": skipped
        "ummuA-onlyone.cfg",                        // no second "-": skipped
        "ummuB-code-X.cfg",                         // code of 1 character: skipped
        "ummuC-code-ABCDE.cfg",                     // code of 5 characters: skipped
        "ummuD-abcdefghijklmnopqrstuvwxyz-Dd.cfg",  // description cut to 24 characters
        "ummuE--Ee.cfg",                            // an empty description is kept
        "ummuF-two-Ff.x.cfg",                       // the code ends at the first "."
        "ummuG-not-Gg.txt",                         // not a .cfg file
    };
    for (const char* f : files) sim.folder.write(ID_FOLDER + f, "not read");
    sim.set_up_ship("Ship");
    const std::set<std::string> loaded = loaded_entries();
    const std::set<std::string> expected_files = {
        "Tech/technician/ummu/ummuTECH",
        "Ab/long/ummu/ummuABCDEFGHIJKLMN",
        "Dd/abcdefghijklmnopqrstuvwx/ummu/ummuD",
        "Ee//ummu/ummuE",
        "Ff/two/ummu/ummuF",
    };
    // Five usable files: the 16 built-in codes follow them.
    EXPECT_EQ(crew::module_data().crew_id_count, 1 + 5 + 16);
    for (const std::string& e : expected_files) EXPECT_EQ(loaded.count(e), 1u) << e;
    EXPECT_EQ(loaded.count("Capt/pilot/ummu/ummup"), 1u);
}

// The folder listing took the "*" of "*.cfg" for a character when the name held a "*" there, so
// a file whose name starts with "*" was passed over. Such names exist where the file system
// allows them (not on Windows).
TEST(CrewIdConfig, AFileNameStartingWithAStarIsReadLikeAnyOther) {
    CrewWorld sim;
    sim.folder.write(ID_FOLDER + "*mH-star-Hh.cfg", "");
    if (!platform::file_exists("config\\UMMUIdConfig\\*mH-star-Hh.cfg"))
        GTEST_SKIP() << "this file system holds no name with a \"*\"";
    sim.set_up_ship("Ship");
    EXPECT_EQ(loaded_entries().count("Hh/star/ummu/*mH"), 1u);
    EXPECT_EQ(crew::module_data().crew_id_count, 1 + 1 + 16);
}

TEST(CrewIdConfig, BuiltInCodesAreAppendedOnlyBelowFourteenEntriesAndLoadedCodesWin) {
    struct Case {
        int files;
        int entries;  // 1 + files, and 16 more while that is 14 or less
    };
    const Case cases[] = {{0, 17}, {13, 30}, {14, 15}};
    for (const Case& k : cases) {
        CrewWorld sim;
        // The first file gives Capt its own mesh; the others are codes of no meaning.
        for (int i = 0; i < k.files; ++i)
            sim.folder.write(
                ID_FOLDER + (i == 0 ? std::string("ummuOWN-pilot-Capt.cfg")
                                    : crewtest::numbered("ummuX-d-C", 100 + i, ".cfg")),
                "");
        CrewVessel& v = sim.set_up_ship("Ship");
        EXPECT_EQ(crew::module_data().crew_id_count, k.entries) << k.files << " files";
        EXPECT_EQ(mesh_for(v.crew, "Capt"), k.files > 0 ? "ummu/ummuOWN" : "ummu/ummup")
            << k.files << " files";
        EXPECT_EQ(mesh_for(v.crew, "Doc"), k.files < 14 ? "ummu/ummuMED" : "ummu/ummu")
            << k.files << " files";
    }
}

TEST(CrewIdConfig, LoadingStopsAt253Entries) {
    CrewWorld sim;
    for (int i = 0; i < 300; ++i)
        sim.folder.write(crewtest::numbered(ID_FOLDER + "ummuX-d-", 1000 + i, ".cfg"), "");
    sim.set_up_ship("Ship");
    EXPECT_EQ(crew::module_data().crew_id_count, 253);
}

TEST(CrewIdConfig, SuitMeshOverrideWinsOverTheFunctionCode) {
    CrewWorld sim;
    CrewVessel& v = sim.set_up_ship("Ship");
    ASSERT_EQ(v.crew.set_eva_mesh("mmu"), 1);
    EXPECT_EQ(mesh_for(v.crew, "Capt"), "mmu");
    EXPECT_EQ(mesh_for(v.crew, ""), "mmu");
    // The override text itself, in any case, hands the choice back to the code.
    ASSERT_EQ(v.crew.set_eva_mesh("umMU\\ummu"), 1);
    EXPECT_EQ(mesh_for(v.crew, "Capt"), "ummu/ummup");
    // Only the first 150 characters are kept; the selection is cut to its 200-character field.
    const std::string long_mesh(300, 'm');
    ASSERT_EQ(v.crew.set_eva_mesh(long_mesh.c_str()), 1);
    EXPECT_EQ(mesh_for(v.crew, "Capt"), std::string(150, 'm'));
    EXPECT_EQ(v.crew.set_eva_mesh(nullptr), 0);
}

}  // namespace
