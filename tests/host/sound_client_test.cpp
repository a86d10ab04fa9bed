// The sound client: connecting to the add-on and each way that fails, the sound log's format and
// limit, the wave folder rule, and the ranges outside which no call reaches the add-on.
#include "host/sound_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/platform/platform.h"
#include "sound_fixture.h"

namespace {

using soundtest::log_entry;
using soundtest::log_header;
using soundtest::SoundFixture;
using soundtest::VEK2_FOLDER;

// The expected texts are spelled out in full because the tests compare the whole log, so a changed
// character in the client's wording fails them.
const std::string ERR01_NULL =
    "ERR01= Vessel->ConnectToOrbiterSoundDLL: A vessel passed a NULL handle to this function";
// Shares its ERR01 number with the null handle text, yet the effect differs: this failure cuts the
// client's link to the add-on, while a null handle leaves an existing link alone.
const std::string ERR01_NOT_LOADED =
    "ERR01= Vessel->ConnectToOrbiterSoundDLL: Unable to connect to OrbiterSound - not installed "
    "or activated";
// Logged when the add-on is loaded but lacks a required entry point; the connect then gives -1,
// just as with no add-on.
const std::string ERR02 =
    "ERR02= ConnectToOrbiterSoundDLL (4.0 SDK): Unable to find routines. Missing or outdated "
    "OrbiterSound (<3.0?)";
const std::string ERR03 = "ERR03= unable to connect to GetMyID, Older OrbiterSound.dll ?";
// A notice rather than a failure: the connect that logs it still returns an id, and later calls
// reach the add-on.
const std::string ERR04 =
    "ERR04= Error finding OrbiterSound 4.0 (3d) function. Reverting to OrbiterSound 3.5 function "
    "(2d).";
// Expected for a null folder and for an empty one alike.
const std::string NO_STRING = "SetMyDefaultWaveDirectory - No string";
// Each doubled backslash is a single one in the log. The prefix includes its closing backslash, so
// a folder that stops just short of it gets this message too.
const std::string NO_PREFIX =
    "SetMyDefaultWaveDirectory - Missing 'Sound\\_CustomVesselsSounds\\' at start";

// --- Connecting ------------------------------------------------------------------------------

struct ConnectCase {
    // Also becomes the test's name through the generator below, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    const char* addon;  // path of the add-on loaded first, or null for none
    bool null_handle;   // the vessel passes a null handle
    int id;             // what the connect returns
    std::string log;    // the whole sound log afterwards ("" when no file is made)
    bool reaches;       // later calls reach the add-on
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failing case is shown as raw bytes.
void PrintTo(const ConnectCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds no set-up of its own, since each case picks which build of the add-on is loaded, if any,
// before it connects.
class Connect : public SoundFixture, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(Connect, ReturnsTheIdOrLogsWhyNot) {
    const ConnectCase& c = GetParam();
    if (c.addon != nullptr) load_addon(c.addon);
    OBJHANDLE v = vessel("V-1");
    EXPECT_EQ(ConnectToOrbiterSoundDLL(c.null_handle ? nullptr : v), c.id);
    EXPECT_EQ(log_text(), c.log);
    // The file itself is checked as well as its text: a connect with nothing to report must not
    // leave even an empty log behind.
    EXPECT_EQ(sim.folder.exists(soundtest::LOG_FILE), !c.log.empty());

    // Whether the client may use the add-on now shows in a call that the add-on prints.
    const std::size_t before = sound_events().size();
    // Id 0 and option 5 are within the client's ranges whatever the connect returned, so a 0 here
    // comes from the missing link and not from a range check.
    EXPECT_EQ(SoundOptionOnOff(0, 5, 1), c.reaches ? 1 : 0);
    EXPECT_EQ(sound_events_since(before), c.reaches
                                              ? std::vector<std::string>{"sound V-1 option 5 1"}
                                              : std::vector<std::string>{});
}

// The cases separate what stops a connect from what only limits it: a missing required or id entry
// gives -1, missing 3D entries give id 0 and a log entry. NullHandle reaches nothing because no
// earlier connect had set up a link, although the add-on is loaded.
INSTANTIATE_TEST_SUITE_P(
    Sound, Connect,
    ::testing::Values(ConnectCase{"Connected", SOUND_ADDON_PATH, false, 0, "", true},
                      ConnectCase{"NullHandle", SOUND_ADDON_PATH, true, -1,
                                  log_header() + log_entry(ERR01_NULL), false},
                      ConnectCase{"AddonNotLoaded", nullptr, false, -1,
                                  log_header() + log_entry(ERR01_NOT_LOADED), false},
                      ConnectCase{"RequiredEntryMissing", SOUND_ADDON_NO_FREQUENCY_PATH, false, -1,
                                  log_header() + log_entry(ERR02), false},
                      ConnectCase{"ThreeDEntriesMissing", SOUND_ADDON_NO_3D_PATH, false, 0,
                                  log_header() + log_entry(ERR04), true},
                      ConnectCase{"IdEntryMissing", SOUND_ADDON_NO_ID_PATH, false, -1,
                                  log_header() + log_entry(ERR03), false}),
    [](const ::testing::TestParamInfo<ConnectCase>& info) { return info.param.name; });

using SoundClient = SoundFixture;

// An entry point kept from the add-on's earlier load would be called in a module that is gone.
TEST_F(SoundClient, ConnectAfterTheAddonIsUnloadedLeavesNoEntryPointBehind) {
    load_addon(SOUND_ADDON_PATH);
    OBJHANDLE v = vessel("V-1");
    // This connect has to succeed, or the client would hold no entry points that could go stale.
    ASSERT_EQ(ConnectToOrbiterSoundDLL(v), 0);
    unload_addon();
    // Confirms that the module is really gone. If something still held it, stale entry points
    // would go on working and the checks below would prove nothing.
    ASSERT_EQ(platform::find_loaded_module("OrbiterSound.dll"), nullptr);

    EXPECT_EQ(ConnectToOrbiterSoundDLL(v), -1);
    // This call and the four after it use an id, slot and option that are in range, so each 0
    // shows the link is cut.
    EXPECT_EQ(RequestLoadVesselWave(0, 51, "gear.wav", 2), 0);
    EXPECT_EQ(SoundOptionOnOff(0, 5, 1), 0);
    EXPECT_EQ(PlayVesselWave(0, 51, 0, 255, 0), 0);
    EXPECT_EQ(IsPlaying(0, 51), 0);
    EXPECT_EQ(StopVesselWave(0, 51), 0);
    // One entry only: the failed connect logs, while the calls made without a link return 0
    // silently.
    EXPECT_EQ(log_text(), log_header() + log_entry(ERR01_NOT_LOADED));
}

// The add-on is looked up once while no module comes or goes; every later connect still logs
// what that look-up logged and gets its own id, and one that fails still cuts the link.
TEST_F(SoundClient, ConnectsAfterTheFirstLogAndConnectAsItDid) {
    // The build without 3D entries suits this test because its connects succeed and still log, so
    // both the ids and the repeated entries can be seen.
    load_addon(SOUND_ADDON_NO_3D_PATH);
    EXPECT_EQ(ConnectToOrbiterSoundDLL(vessel("V-1")), 0);
    EXPECT_EQ(ConnectToOrbiterSoundDLL(vessel("V-2")), 1);
    EXPECT_EQ(ConnectToOrbiterSoundDLL(vessel("V-3")), 2);
    EXPECT_EQ(log_text(), log_header() + log_entry(ERR04) + log_entry(ERR04) + log_entry(ERR04));
    // Uses the last id given out, 2, to show that repeated connects keep the link working.
    EXPECT_EQ(SoundOptionOnOff(2, 6, 1), 1);

    unload_addon();
    // Swapping the modules must make the client drop what it remembered; otherwise V-4 would
    // connect and log ERR04 again.
    load_addon(SOUND_ADDON_NO_FREQUENCY_PATH);
    EXPECT_EQ(ConnectToOrbiterSoundDLL(vessel("V-4")), -1);
    EXPECT_EQ(ConnectToOrbiterSoundDLL(vessel("V-5")), -1);
    // Id 0 belonged to V-1 and worked before the swap, but the link is shared by all vessels, so
    // the failed connects cut it for V-1 too.
    EXPECT_EQ(SoundOptionOnOff(0, 6, 1), 0);
    EXPECT_EQ(log_text(), log_header() + log_entry(ERR04) + log_entry(ERR04) + log_entry(ERR04) +
                              log_entry(ERR02) + log_entry(ERR02));
}

TEST_F(SoundClient, NullHandleLeavesConnectedVesselsConnected) {
    load_addon(SOUND_ADDON_PATH);
    ASSERT_EQ(ConnectToOrbiterSoundDLL(vessel("V-1")), 0);
    EXPECT_EQ(ConnectToOrbiterSoundDLL(nullptr), -1);
    // A null handle is turned away without touching the link, so one vessel's bad call does not
    // silence the others.
    EXPECT_EQ(SoundOptionOnOff(0, 6, 1), 1);
    EXPECT_EQ(log_text(), log_header() + log_entry(ERR01_NULL));
}

TEST_F(SoundClient, LaterConnectFindsAnAddonLoadedSince) {
    OBJHANDLE v = vessel("V-1");
    // Fails with no add-on loaded. That result must not outlive the load that follows, or the
    // second connect would fail as well.
    EXPECT_EQ(ConnectToOrbiterSoundDLL(v), -1);
    load_addon(SOUND_ADDON_PATH);
    EXPECT_EQ(ConnectToOrbiterSoundDLL(v), 0);
    EXPECT_EQ(SoundOptionOnOff(0, 6, 1), 1);
    // Only the second connect appears, since the first had no add-on to reach.
    EXPECT_EQ(sound_events(),
              (std::vector<std::string>{"sound V-1 connect 0", "sound V-1 option 6 1"}));
}

// --- The sound log ---------------------------------------------------------------------------

TEST_F(SoundClient, LogStartsWithItsHeaderOnceAndAppendsEachEntry) {
    EXPECT_EQ(ConnectToOrbiterSoundDLL(nullptr), -1);
    // Comes from a different function than the entry before it, showing that both write to one log
    // under one header.
    EXPECT_FALSE(SetMyDefaultWaveDirectory(""));
    EXPECT_EQ(log_text(), log_header() + log_entry(ERR01_NULL) + log_entry(NO_STRING));
}

TEST_F(SoundClient, LogOfAnEarlierRunIsAppendedToWithoutASecondHeader) {
    const std::string earlier = log_header() + log_entry(ERR01_NULL);
    // Planted before the client writes anything, so it has to notice the existing file rather than
    // rely on this being its first entry.
    sim.folder.write(soundtest::LOG_FILE, earlier);
    EXPECT_FALSE(SetMyDefaultWaveDirectory(nullptr));
    EXPECT_EQ(log_text(), earlier + log_entry(NO_STRING));
}

TEST_F(SoundClient, LogTakesAtMost101EntriesPerRun) {
    // Four more than the limit: 105 calls leave 101 entries, and the last 4 are dropped. The
    // header does not count towards the 101.
    for (int i = 0; i < 105; ++i) SetMyDefaultWaveDirectory(nullptr);
    std::string expected = log_header();
    for (int i = 0; i < 101; ++i) expected += log_entry(NO_STRING);
    EXPECT_EQ(log_text(), expected);

    // A module loaded afresh starts counting again.
    sound_client_detail::reset();
    // The count is back at zero, but the file still exists, so one entry is added and no second
    // header.
    SetMyDefaultWaveDirectory(nullptr);
    EXPECT_EQ(log_text(), expected + log_entry(NO_STRING));
}

TEST_F(SoundClient, LogThatCannotBeOpenedIsPassedOverAndNotCounted) {
    // A directory with the log's name makes opening the file fail.
    std::filesystem::create_directory(sim.folder.path() + "/" + soundtest::LOG_FILE);
    // 120 attempts exceed the limit of 101, so if failed writes were counted, the entry expected
    // at the end would be missing.
    for (int i = 0; i < 120; ++i) EXPECT_EQ(ConnectToOrbiterSoundDLL(nullptr), -1);
    EXPECT_TRUE(std::filesystem::is_directory(sim.folder.path() + "/" + soundtest::LOG_FILE));

    // Entries that could not be written used none of the run's 101.
    std::filesystem::remove(sim.folder.path() + "/" + soundtest::LOG_FILE);
    // The header is expected here too: the failed attempts must not have marked it as written.
    EXPECT_EQ(ConnectToOrbiterSoundDLL(nullptr), -1);
    EXPECT_EQ(log_text(), log_header() + log_entry(ERR01_NULL));
}

// --- The wave folder -------------------------------------------------------------------------

struct FolderCase {
    const char* name;
    // May be null, which is one of the cases.
    const char* folder;
    bool accepted;
    std::string message;  // the log entry, "" for none
    // For a rejected folder this is the bare wave name, with neither the rejected folder nor the
    // earlier one in front.
    std::string path;     // what the add-on is given for "gear.wav"
};
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class WaveFolder : public SoundFixture, public ::testing::WithParamInterface<FolderCase> {};

// Each case follows an accepted folder, so a rejected one shows that the folder was unset.
TEST_P(WaveFolder, DecidesWhereWaveNamesAreLookedUp) {
    const FolderCase& c = GetParam();
    load_addon(SOUND_ADDON_PATH);
    const int id = ConnectToOrbiterSoundDLL(vessel("V-1"));
    ASSERT_EQ(id, 0);
    ASSERT_TRUE(SetMyDefaultWaveDirectory("Sound\\_CustomVesselsSounds\\Earlier"));

    // A rejection must also clear the folder set just above; keeping it would give
    // "Earlier\gear.wav" under the prefix in the check below.
    EXPECT_EQ(SetMyDefaultWaveDirectory(c.folder), c.accepted);
    EXPECT_EQ(log_text(), c.message.empty() ? "" : log_header() + log_entry(c.message));
    const std::size_t before = sound_events().size();
    // The load fails for want of a file, but the add-on prints the name it was given, which is all
    // this test needs.
    EXPECT_EQ(RequestLoadVesselWave(id, 51, "gear.wav", 2), 0);  // no such file here
    EXPECT_EQ(sound_events_since(before),
              (std::vector<std::string>{"sound V-1 load 51 " + c.path + " 2 missing"}));
}

// A separator is added only where the folder lacks one, so VEK2 with and without its final
// backslash gives the same path. The prefix is matched without regard to case, but the spelling
// passed in is kept.
INSTANTIATE_TEST_SUITE_P(
    Sound, WaveFolder,
    ::testing::Values(FolderCase{"VesselFolder", VEK2_FOLDER, true, "",
                                 "Sound\\_CustomVesselsSounds\\VEK2\\gear.wav"},
                      FolderCase{"EndingInABackslash", "Sound\\_CustomVesselsSounds\\VEK2\\", true,
                                 "", "Sound\\_CustomVesselsSounds\\VEK2\\gear.wav"},
                      FolderCase{"CaseIgnored", "sOUND\\_customVESSELSsounds\\vek2", true, "",
                                 "sOUND\\_customVESSELSsounds\\vek2\\gear.wav"},
                      FolderCase{"JustThePrefix", "Sound\\_CustomVesselsSounds\\", true, "",
                                 "Sound\\_CustomVesselsSounds\\gear.wav"},
                      FolderCase{"MissingPrefix", "VEK2", false, NO_PREFIX, "gear.wav"},
                      FolderCase{"PrefixWithoutItsBackslash", "Sound\\_CustomVesselsSounds", false,
                                 NO_PREFIX, "gear.wav"},
                      FolderCase{"ForwardSlashes", "Sound/_CustomVesselsSounds/VEK2", false,
                                 NO_PREFIX, "gear.wav"},
                      FolderCase{"Empty", "", false, NO_STRING, "gear.wav"},
                      FolderCase{"Null", nullptr, false, NO_STRING, "gear.wav"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

TEST_F(SoundClient, OverlongFolderIsCutAndOverlongWaveNameIsNotLoaded) {
    load_addon(SOUND_ADDON_PATH);
    const int id = ConnectToOrbiterSoundDLL(vessel("V-1"));
    // The folder keeps 255 characters: the prefix (27) and 228 of the 300 x.
    const std::string prefix = "Sound\\_CustomVesselsSounds\\";
    // The sums below rest on this length: 27 + 228 = 255.
    ASSERT_EQ(prefix.size(), 27u);
    // Cutting is not a rejection: the call still returns true and the shortened folder is used.
    EXPECT_TRUE(SetMyDefaultWaveDirectory((prefix + std::string(300, 'x')).c_str()));
    const std::string kept = prefix + std::string(228, 'x');

    std::size_t before = sound_events().size();
    EXPECT_EQ(RequestLoadVesselWave(id, 51, "gear.wav", 2), 0);
    EXPECT_EQ(sound_events_since(before),
              (std::vector<std::string>{"sound V-1 load 51 " + kept + "\\gear.wav 2 missing"}));

    // 255 + 1 + 300 characters do not fit a wave path of 511: cut, it would name another file.
    before = sound_events().size();
    // 556 characters in all. Both a refusal and a missing file give 0, so only the add-on's
    // printed lines tell them apart.
    EXPECT_EQ(RequestLoadVesselWave(id, 51, std::string(300, 'n').c_str(), 2), 0);
    EXPECT_EQ(sound_events_since(before), std::vector<std::string>{});
    // 255 + 1 + 255 = 511 characters fit exactly and reach the add-on; one more does not.
    before = sound_events().size();
    EXPECT_EQ(RequestLoadVesselWave(id, 51, std::string(255, 'n').c_str(), 2), 0);
    EXPECT_EQ(sound_events_since(before),
              (std::vector<std::string>{"sound V-1 load 51 " + kept + "\\" + std::string(255, 'n') +
                                        " 2 missing"}));
    before = sound_events().size();
    // 255 + 1 + 256 = 512, one over the limit, so the client stops the call itself.
    EXPECT_EQ(RequestLoadVesselWave(id, 51, std::string(256, 'n').c_str(), 2), 0);
    EXPECT_EQ(sound_events_since(before), std::vector<std::string>{});
}

// --- Ranges ----------------------------------------------------------------------------------

// Ids 0 to 59, slots 1 to 60 and options 1 to 24 reach the add-on; the values just outside
// reach nothing and give 0.
TEST_F(SoundClient, CallsOutsideTheRangesReachNothing) {
    load_addon(SOUND_ADDON_PATH);
    ASSERT_EQ(ConnectToOrbiterSoundDLL(vessel("V-1")), 0);
    ASSERT_TRUE(SetMyDefaultWaveDirectory(VEK2_FOLDER));

    struct RangeCase {
        const char* name;
        // Wrapped so that calls with different functions and arguments can share one table.
        std::function<int()> call;
        bool reaches;
    };
    // Reaching the add-on does not mean success: no vessel has id 59, yet the client passes that
    // call on because the id is in range.
    const RangeCase cases[] = {
        {"load id -1", [] { return RequestLoadVesselWave(-1, 51, "gear.wav", 2); }, false},
        {"load id 60", [] { return RequestLoadVesselWave(60, 51, "gear.wav", 2); }, false},
        {"load slot 0", [] { return RequestLoadVesselWave(0, 0, "gear.wav", 2); }, false},
        {"load slot 61", [] { return RequestLoadVesselWave(0, 61, "gear.wav", 2); }, false},
        {"load no name", [] { return RequestLoadVesselWave(0, 51, nullptr, 2); }, false},
        {"load slot 1", [] { return RequestLoadVesselWave(0, 1, "gear.wav", 2); }, true},
        {"load id 59 slot 60", [] { return RequestLoadVesselWave(59, 60, "gear.wav", 2); }, true},
        {"option id -1", [] { return SoundOptionOnOff(-1, 5, 1); }, false},
        {"option id 60", [] { return SoundOptionOnOff(60, 5, 1); }, false},
        {"option 0", [] { return SoundOptionOnOff(0, 0, 1); }, false},
        {"option 25", [] { return SoundOptionOnOff(0, 25, 1); }, false},
        {"option 1", [] { return SoundOptionOnOff(0, 1, 1); }, true},
        {"option 24", [] { return SoundOptionOnOff(0, 24, 0); }, true},
        {"isplaying id -1", [] { return IsPlaying(-1, 51); }, false},
        {"isplaying id 60", [] { return IsPlaying(60, 51); }, false},
        {"isplaying slot 0", [] { return IsPlaying(0, 0); }, false},
        {"isplaying slot 61", [] { return IsPlaying(0, 61); }, false},
        {"isplaying slot 60", [] { return IsPlaying(0, 60); }, true},
        {"stop id -1", [] { return StopVesselWave(-1, 51); }, false},
        {"stop id 60", [] { return StopVesselWave(60, 51); }, false},
        {"stop slot 0", [] { return StopVesselWave(0, 0); }, false},
        {"stop slot 61", [] { return StopVesselWave(0, 61); }, false},
        {"stop slot 1", [] { return StopVesselWave(0, 1); }, true},
        {"play id -1", [] { return PlayVesselWave(-1, 51, 0, 255, 0); }, false},
        {"play id 60", [] { return PlayVesselWave(60, 51, 0, 255, 0); }, false},
        {"play slot 0", [] { return PlayVesselWave(0, 0, 0, 255, 0); }, false},
        {"play slot 61", [] { return PlayVesselWave(0, 61, 0, 255, 0); }, false},
        {"play slot 60", [] { return PlayVesselWave(0, 60, 0, 255, 0); }, true},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken afresh for each case, so the count covers that case's call alone.
        const std::size_t before = sound_events().size();
        const int result = c.call();
        const std::size_t reached = sound_events_since(before).size();
        if (c.reaches) {
            // The result is left unchecked here because it depends on the add-on; the loads, for
            // instance, find no file. Exactly one printed line shows the call was passed on once.
            EXPECT_EQ(reached, 1u);
        } else {
            // Outside the ranges both parts matter: the caller gets 0, and the add-on prints
            // nothing.
            EXPECT_EQ(result, 0);
            EXPECT_EQ(reached, 0u);
        }
    }
}

}  // namespace
