// The stand-in sound add-on, reached through the sound client in the real simulator: what it is
// given and prints, how long waves play in simulation time, unreadable waves, and vessel ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/platform/platform.h"
#include "host/sound_addon_api.h"
#include "host/sound_client.h"
#include "sound_fixture.h"

namespace {

using soundtest::SoundFixture;
using soundtest::VEK2_FOLDER;
using soundtest::wave_bytes;

// Where a wave of the vessel's folder lies below the working folder, and how the client names it.
const std::string WAVE_DIR = "Sound/_CustomVesselsSounds/VEK2/";
const std::string WAVE_HOST_DIR = "Sound\\_CustomVesselsSounds\\VEK2\\";

std::string shipped_wave(const std::string& name) {
    std::string bytes;
    platform::read_file((std::string(VEK2_TEST_ROOT "/") + WAVE_DIR + name).c_str(), bytes);
    return bytes;
}

// A vessel connected to the stand-in add-on with the VEK2 wave folder.
class SoundAddon : public SoundFixture {
protected:
    void SetUp() override {
        load_addon(SOUND_ADDON_PATH);
        ASSERT_EQ(ConnectToOrbiterSoundDLL(vessel("V-1")), 0);
        ASSERT_TRUE(SetMyDefaultWaveDirectory(VEK2_FOLDER));
    }
    void write_wave(const std::string& name, const std::string& bytes) {
        sim.folder.write(WAVE_DIR + name, bytes);
    }
    // An entry point of the loaded add-on, by name.
    template <typename Entry>
    Entry entry(const char* name) {
        return reinterpret_cast<Entry>(platform::resolve_symbol(addon, name));
    }
};

TEST_F(SoundAddon, VesselCallsReachItWithTheFolderJoinedName) {
    write_wave("gear.wav", shipped_wave("gear.wav"));
    EXPECT_EQ(RequestLoadVesselWave(0, 51, "gear.wav", 2), 1);
    EXPECT_EQ(SoundOptionOnOff(0, 5, 1), 1);
    EXPECT_EQ(PlayVesselWave(0, 51, 0, 255, 0), 1);
    EXPECT_EQ(IsPlaying(0, 51), 1);
    EXPECT_EQ(StopVesselWave(0, 51), 1);
    EXPECT_EQ(IsPlaying(0, 51), 0);
    EXPECT_EQ(sound_events(), (std::vector<std::string>{
                                  "sound V-1 connect 0",
                                  "sound V-1 load 51 " + WAVE_HOST_DIR + "gear.wav 2",
                                  "sound V-1 option 5 1",
                                  "sound V-1 play 51 0 255 0",
                                  "sound V-1 isplaying 51",
                                  "sound V-1 stop 51",
                                  "sound V-1 isplaying 51",
                              }));
}

// --- Wave lengths ----------------------------------------------------------------------------

struct LengthCase {
    const char* name;
    const char* shipped;  // a wave of the simulator folder, or null for `bytes`
    std::string bytes;
    int frequency;   // Hz it is played at, 0 for its own
    double seconds;  // how long it plays
};
void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

class WaveLength : public SoundAddon, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(WaveLength, PlaysForItsLengthInSimulationTime) {
    const LengthCase& c = GetParam();
    write_wave("w.wav", c.shipped ? shipped_wave(c.shipped) : c.bytes);
    ASSERT_EQ(RequestLoadVesselWave(0, 51, "w.wav", 2), 1);
    ASSERT_EQ(PlayVesselWave(0, 51, 0, 255, c.frequency), 1);
    sim.world.step(0.9 * c.seconds);
    EXPECT_EQ(IsPlaying(0, 51), 1) << "at 0.9 of its length";
    sim.world.step(0.2 * c.seconds);
    EXPECT_EQ(IsPlaying(0, 51), 0) << "at 1.1 of its length";
    // It plays again when asked, from the time it is asked.
    ASSERT_EQ(PlayVesselWave(0, 51, 0, 255, c.frequency), 1);
    sim.world.step(0.9 * c.seconds);
    EXPECT_EQ(IsPlaying(0, 51), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sound, WaveLength,
    ::testing::Values(
        LengthCase{"ShippedGear", "gear.wav", "", 0, 2.0},
        LengthCase{"ShippedLand", "LAND.wav", "", 0, 1.5},
        // 8000 bytes at 8000 bytes per second (8 kHz, 1 channel, 1 byte)
        LengthCase{"EightBitMono", nullptr, wave_bytes(8000, 1, 8, 8000), 0, 1.0},
        // 44100 bytes at 22050 x 2 channels x 2 bytes = 88200 bytes per second
        LengthCase{"SixteenBitStereo", nullptr, wave_bytes(22050, 2, 16, 44100), 0, 0.5},
        // an odd-sized chunk with its pad byte before the data: 4000 bytes at 8000 per second
        LengthCase{"ChunkBeforeTheData", nullptr, wave_bytes(8000, 1, 8, 4000, -1, true), 0, 0.5},
        // the data chunk declares 2 s but the file holds 4000 bytes: 0.5 s
        LengthCase{"CutShort", nullptr, wave_bytes(8000, 1, 8, 4000, 16000), 0, 0.5},
        // 1 s of 8 kHz played at 16 kHz: 1 x 8000 / 16000 = 0.5 s
        LengthCase{"PlayedAtTwiceItsRate", nullptr, wave_bytes(8000, 1, 8, 8000), 16000, 0.5}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

TEST_F(SoundAddon, LoopingWavePlaysUntilStopped) {
    write_wave("w.wav", wave_bytes(8000, 1, 8, 8000));  // 1 s
    ASSERT_EQ(RequestLoadVesselWave(0, 51, "w.wav", 2), 1);
    ASSERT_EQ(PlayVesselWave(0, 51, 1, 255, 0), 1);
    for (int i = 0; i < 50; ++i) sim.world.step(0.1);  // 5 s
    EXPECT_EQ(IsPlaying(0, 51), 1);
    EXPECT_EQ(StopVesselWave(0, 51), 1);
    EXPECT_EQ(IsPlaying(0, 51), 0);
}

// --- Waves that cannot be loaded -------------------------------------------------------------

struct UnreadableCase {
    const char* name;
    const char* bytes;  // the file, or null for no file
    std::size_t size;
};
void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

const char NOT_RIFF[] = "this is not a wave file at all";
const char SHORT_HEADER[] = "RIFF\x24\x00\x00\x00WAV";
// A data chunk with no format chunk before it.
const char DATA_FIRST[] = "RIFF\x10\x00\x00\x00WAVEdata\x04\x00\x00\x00\x80\x80\x80\x80";
// A format chunk of 8 bytes, too small for the rates.
const char SMALL_FORMAT[] =
    "RIFF\x1c\x00\x00\x00WAVEfmt \x08\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00"
    "data\x00\x00\x00\x00";
// A format chunk that says 0 bytes per second.
const char ZERO_RATE[] =
    "RIFF\x28\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00"
    "\x00\x00\x00\x00\x01\x00\x08\x00"
    "data\x04\x00\x00\x00\x80\x80\x80\x80";
// A format chunk that claims 2 GiB (0x80000010 bytes) in a file of 48, a data chunk right after
// its 16 bytes of rates: the chunk runs past the end of the file, so no data chunk follows it.
// (A seek offset is a long: on Windows the 2 GiB turned negative, nothing was skipped, and the
// data chunk inside the claimed format chunk was read.)
const char HUGE_FORMAT[] =
    "RIFF\x28\x00\x00\x00WAVEfmt \x10\x00\x00\x80\x01\x00\x01\x00\x40\x1f\x00\x00"
    "\x40\x1f\x00\x00\x01\x00\x08\x00"
    "data\x04\x00\x00\x00\x80\x80\x80\x80";

class UnreadableWave : public SoundAddon, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableWave, IsNotLoadedAndDoesNotPlay) {
    const UnreadableCase& c = GetParam();
    if (c.bytes != nullptr) write_wave("w.wav", std::string(c.bytes, c.size));
    const std::size_t before = sound_events().size();
    EXPECT_EQ(RequestLoadVesselWave(0, 51, "w.wav", 2), 0);
    EXPECT_EQ(PlayVesselWave(0, 51, 0, 255, 0), 0);
    EXPECT_EQ(IsPlaying(0, 51), 0);
    EXPECT_EQ(
        sound_events_since(before),
        (std::vector<std::string>{"sound V-1 load 51 " + WAVE_HOST_DIR + "w.wav 2 missing",
                                  "sound V-1 play 51 0 255 0 missing", "sound V-1 isplaying 51"}));
}

#define UNREADABLE(name, bytes)        \
    UnreadableCase {                   \
        name, bytes, sizeof(bytes) - 1 \
    }
INSTANTIATE_TEST_SUITE_P(
    Sound, UnreadableWave,
    ::testing::Values(UnreadableCase{"Missing", nullptr, 0}, UnreadableCase{"EmptyFile", "", 0},
                      UNREADABLE("NotRiff", NOT_RIFF), UNREADABLE("ShortHeader", SHORT_HEADER),
                      UNREADABLE("DataBeforeFormat", DATA_FIRST),
                      UNREADABLE("FormatTooSmall", SMALL_FORMAT),
                      UNREADABLE("ZeroByteRate", ZERO_RATE),
                      UNREADABLE("FormatChunkBeyondTheFile", HUGE_FORMAT)),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });
#undef UNREADABLE

// A slot whose reload failed does not go on playing the wave it held.
TEST_F(SoundAddon, FailedReloadEmptiesTheSlot) {
    write_wave("w.wav", wave_bytes(8000, 1, 8, 8000));
    ASSERT_EQ(RequestLoadVesselWave(0, 51, "w.wav", 2), 1);
    ASSERT_EQ(PlayVesselWave(0, 51, 1, 255, 0), 1);
    EXPECT_EQ(RequestLoadVesselWave(0, 51, "gone.wav", 2), 0);
    EXPECT_EQ(IsPlaying(0, 51), 0);
    EXPECT_EQ(PlayVesselWave(0, 51, 1, 255, 0), 0);
}

// --- Vessel ids ------------------------------------------------------------------------------

TEST_F(SoundAddon, EachVesselHasItsOwnIdAndWaves) {
    OBJHANDLE first = oapiGetObjectByName("V-1");
    EXPECT_EQ(ConnectToOrbiterSoundDLL(vessel("V-2")), 1);
    EXPECT_EQ(ConnectToOrbiterSoundDLL(first), 0);  // the same vessel keeps its id

    write_wave("w.wav", wave_bytes(8000, 1, 8, 8000));
    ASSERT_EQ(RequestLoadVesselWave(0, 51, "w.wav", 2), 1);
    ASSERT_EQ(PlayVesselWave(0, 51, 1, 255, 0), 1);
    EXPECT_EQ(IsPlaying(1, 51), 0);
    EXPECT_EQ(PlayVesselWave(1, 51, 1, 255, 0), 0);  // nothing loaded for V-2
    const std::vector<std::string> events = sound_events();
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
              (std::vector<std::string>{"sound V-1 connect 0", "sound V-2 connect 1",
                                        "sound V-1 connect 0"}));
    EXPECT_EQ(events.back(), "sound V-2 play 51 1 255 0 missing");
}

TEST_F(SoundAddon, SixtyIdsAreSharedOutAndADeletedVesselsIdIsGivenAgain) {
    for (int i = 2; i <= 60; ++i) {
        EXPECT_EQ(ConnectToOrbiterSoundDLL(vessel("V-" + std::to_string(i))), i - 1);
    }
    OBJHANDLE late = vessel("V-61");
    EXPECT_EQ(ConnectToOrbiterSoundDLL(late), -1);
    EXPECT_EQ(sound_events().back(), "sound V-61 connect -1");

    // V-6 has id 5 and a wave, then goes.
    write_wave("w.wav", wave_bytes(8000, 1, 8, 8000));
    ASSERT_EQ(RequestLoadVesselWave(5, 51, "w.wav", 2), 1);
    ASSERT_TRUE(sim.world.delete_vessel(*sim.world.find("V-6")));
    EXPECT_EQ(ConnectToOrbiterSoundDLL(late), 5);
    EXPECT_EQ(PlayVesselWave(5, 51, 0, 255, 0), 0);  // V-6's wave went with it
    EXPECT_EQ(sound_events().back(), "sound V-61 play 51 0 255 0 missing");
}

// --- Waves shared between vessels -------------------------------------------------------------

// Each vessel of a class loads the same waves, and the add-on reads a file once for all of them
// until the file changes on disk. Whether it read the file again shows in how long the wave
// plays: the file is rewritten with a wave of another length but the same size, and its
// modification time set back, so that to the add-on it has not changed.
class SharedWave : public SoundAddon {
protected:
    // 8,000 bytes at 8 kHz, 8-bit mono: 1 s; the same bytes at 4 kHz: 2 s, in a file as large.
    const std::string one_second = wave_bytes(8000, 1, 8, 8000);
    const std::string two_seconds = wave_bytes(4000, 1, 8, 8000);

    std::filesystem::path file() const { return sim.folder.path() + "/" + WAVE_DIR + "w.wav"; }
    // Writes the wave file and gives it modification time `stamp`.
    void rewrite(const std::string& bytes, std::filesystem::file_time_type stamp) {
        write_wave("w.wav", bytes);
        std::filesystem::last_write_time(file(), stamp);
    }
    // The seconds the wave loaded into a vessel's slot plays: 1 or 2 (still playing at 1.5 s).
    int seconds_played(int id) {
        EXPECT_EQ(PlayVesselWave(id, 51, 0, 255, 0), 1);
        sim.world.step(1.5);
        const int seconds = IsPlaying(id, 51) ? 2 : 1;
        StopVesselWave(id, 51);
        return seconds;
    }
};

TEST_F(SharedWave, IsReadOnceForAllVessels) {
    ASSERT_EQ(ConnectToOrbiterSoundDLL(vessel("V-2")), 1);
    write_wave("w.wav", one_second);
    const auto stamp = std::filesystem::last_write_time(file());
    ASSERT_EQ(RequestLoadVesselWave(0, 51, "w.wav", 2), 1);
    rewrite(two_seconds, stamp);
    ASSERT_EQ(RequestLoadVesselWave(1, 51, "w.wav", 2), 1);
    EXPECT_EQ(seconds_played(0), 1);
    EXPECT_EQ(seconds_played(1), 1) << "V-2's load read the file again";
    // The log shows each load as before.
    const std::vector<std::string> events = sound_events();
    EXPECT_EQ(
        std::count(events.begin(), events.end(), "sound V-2 load 51 " + WAVE_HOST_DIR + "w.wav 2"),
        1);
}

TEST_F(SharedWave, IsReadAgainOnceItsFileChanged) {
    struct Case {
        const char* name;
        std::string first;  // what the file holds at the first load
        std::string then;   // what it holds at the second
        bool later;         // the second with a later modification time; else the same
        int seconds;        // how long the wave of the second load plays
    };
    const Case cases[] = {
        {"a later modification time", one_second, two_seconds, true, 2},
        // 16,000 bytes at 8 kHz: 2 s, in a larger file.
        {"another size", one_second, wave_bytes(8000, 1, 8, 16000), false, 2},
        // A read that failed is not kept: the same size and time read well the next time.
        {"first a file that is no wave", std::string(one_second.size(), 'x'), one_second, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        rewrite(c.first, stamp);
        const bool first_is_wave = c.first.compare(0, 4, "RIFF") == 0;
        ASSERT_EQ(RequestLoadVesselWave(0, 51, "w.wav", 2), first_is_wave ? 1 : 0);
        rewrite(c.then, c.later ? stamp + std::chrono::seconds(10) : stamp);
        ASSERT_EQ(RequestLoadVesselWave(0, 51, "w.wav", 2), 1);
        EXPECT_EQ(seconds_played(0), c.seconds);
    }
}

// --- Entry points the client does not use, and calls from outside the client -------------------

TEST_F(SoundAddon, EveryEntryPointPrintsItsCall) {
    write_wave("a.wav", wave_bytes(8000, 1, 8, 8000));  // 1 s
    write_wave("b.wav", wave_bytes(8000, 1, 8, 8000));
    const std::string a = WAVE_HOST_DIR + "a.wav", b = WAVE_HOST_DIR + "b.wav";
    auto play = entry<sound_addon::PlayVesselWaveOBSound3>("PlayVesselWaveOBSound3");
    auto exclusive =
        entry<sound_addon::PlayVesselExclusiveWaveOBSound3>("PlayVesselExclusiveWaveOBSound3");
    auto playing = entry<sound_addon::IsPlayingVesselWave3>("IsPlayingVesselWave3");
    auto radio = entry<sound_addon::IsPlayingRadioVesselWave>("IsPlayingRadioVesselWave");
    auto frequency = entry<sound_addon::SetFrequency>("SetFrequency");
    auto replace = entry<sound_addon::ReplaceStockOBSound3>("ReplaceStockOBSound3");
    auto load3d = entry<sound_addon::LoadVesselWave3dOBSound4>("LoadVesselWave3dOBSound4");
    auto params3d = entry<sound_addon::Set3dWaveParametersOBSound4>("Set3dWaveParametersOBSound4");
    auto is3d = entry<sound_addon::IsOrbiterSound3dOBSound4>("IsOrbiterSound3dOBSound4");
    ASSERT_TRUE(play && exclusive && playing && radio && frequency && replace && load3d &&
                params3d && is3d);

    const std::size_t before = sound_events().size();
    EXPECT_EQ(load3d(0, 1, a.c_str(), 2, 5.0), 1);
    EXPECT_EQ(RequestLoadVesselWave(0, 2, "b.wav", 2), 1);
    EXPECT_EQ(params3d(0, 1, 1.0, 100.0), 1);
    EXPECT_EQ(play(0, 1, 1, 255, 0), 1);
    EXPECT_EQ(exclusive(0, 2, 0, 200, 0), 1);  // stops slot 1
    EXPECT_EQ(playing(0, 1), 0);
    // b (1 s at 8 kHz) has 0.5 s of wave left at 0.5 s; at 16 kHz that takes 0.25 s: it ends at
    // 0.75 s.
    sim.world.step(0.5);
    EXPECT_EQ(frequency(0, 2, 16000), 1);
    sim.world.step(0.2);
    EXPECT_EQ(playing(0, 2), 1);
    sim.world.step(0.1);
    EXPECT_EQ(playing(0, 2), 0);
    EXPECT_EQ(radio(0), 0);
    EXPECT_EQ(replace(0, 3, a.c_str()), 1);
    EXPECT_EQ(replace(0, 3, "nowhere.wav"), 0);
    EXPECT_EQ(is3d(), 0);
    EXPECT_EQ(sound_events_since(before), (std::vector<std::string>{
                                              "sound V-1 load3d 1 " + a + " 2 5",
                                              "sound V-1 load 2 " + b + " 2",
                                              "sound V-1 3dparams 1 1 100",
                                              "sound V-1 play 1 1 255 0",
                                              "sound V-1 playexclusive 2 0 200 0",
                                              "sound V-1 isplaying 1",
                                              "sound V-1 frequency 2 16000",
                                              "sound V-1 isplaying 2",
                                              "sound V-1 isplaying 2",
                                              "sound V-1 isplayingradio",
                                              "sound V-1 replace 3 " + a,
                                              "sound V-1 replace 3 nowhere.wav missing",
                                              "sound is3d",
                                          }));
}

// The add-on is called by any module, not only through the client's checks.
TEST_F(SoundAddon, GuardsItsOwnRanges) {
    write_wave("w.wav", wave_bytes(8000, 1, 8, 8000));
    auto load = entry<sound_addon::LoadVesselWaveOBSound3>("LoadVesselWaveOBSound3");
    auto play = entry<sound_addon::PlayVesselWaveOBSound3>("PlayVesselWaveOBSound3");
    auto stop = entry<sound_addon::StopVesselWave3>("StopVesselWave3");
    auto playing = entry<sound_addon::IsPlayingVesselWave3>("IsPlayingVesselWave3");
    auto option = entry<sound_addon::SoundOption3>("SoundOption3");
    auto frequency = entry<sound_addon::SetFrequency>("SetFrequency");
    auto params3d = entry<sound_addon::Set3dWaveParametersOBSound4>("Set3dWaveParametersOBSound4");
    auto replace = entry<sound_addon::ReplaceStockOBSound3>("ReplaceStockOBSound3");
    auto get_id = entry<sound_addon::GetVesselSoundID3>("GetVesselSoundID3");
    ASSERT_TRUE(load && play && stop && playing && option && frequency && params3d && replace &&
                get_id);
    const std::string w = WAVE_HOST_DIR + "w.wav";

    struct GuardCase {
        const char* name;
        std::function<int()> call;
    };
    const GuardCase cases[] = {
        {"load id -1", [&] { return load(-1, 51, w.c_str(), 2); }},
        {"load id 60", [&] { return load(60, 51, w.c_str(), 2); }},
        {"load id of no vessel", [&] { return load(7, 51, w.c_str(), 2); }},
        {"load slot 0", [&] { return load(0, 0, w.c_str(), 2); }},
        {"load slot 61", [&] { return load(0, 61, w.c_str(), 2); }},
        {"load no name", [&] { return load(0, 51, nullptr, 2); }},
        {"play id INT_MIN", [&] { return play(INT_MIN, 51, 0, 255, 0); }},
        {"play slot INT_MAX", [&] { return play(0, INT_MAX, 0, 255, 0); }},
        {"stop slot -1", [&] { return stop(0, -1); }},
        {"isplaying id 60", [&] { return playing(60, 1); }},
        {"option 0", [&] { return option(0, 0, 1); }},
        {"option 25", [&] { return option(0, 25, 1); }},
        {"option id 60", [&] { return option(60, 1, 1); }},
        {"frequency slot 61", [&] { return frequency(0, 61, 8000); }},
        {"3dparams slot 0", [&] { return params3d(0, 0, 1.0, 2.0); }},
        {"replace stock -1", [&] { return replace(0, -1, w.c_str()); }},
        {"replace id 60", [&] { return replace(60, 1, w.c_str()); }},
        {"id for no vessel", [&] { return get_id(nullptr) + 1; }},  // -1: no id
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = sound_events().size();
        EXPECT_EQ(c.call(), 0);
        const std::vector<std::string> printed = sound_events_since(before);
        ASSERT_EQ(printed.size(), 1u);
        const std::string& line = printed.front();
        const bool refused = line.size() >= 8 && line.compare(line.size() - 8, 8, " refused") == 0;
        EXPECT_TRUE(refused || line == "sound connect -1") << line;
    }
}

}  // namespace
