// The sound client: finds the sound add-on when it is loaded, resolves its entry points by name,
// keeps the wave folder, and writes what goes wrong to the sound log.
//
// All state is module-wide: every vessel of the module shares the add-on's entry points and the
// wave folder. The simulator is single-threaded, so plain statics suffice.
//
// The client reaches the add-on exactly when the latest connect succeeded: every connect first
// forgets what an earlier one resolved, so a failed connect never leaves a half-resolved set
// behind. The look-up of the add-on and its entry points is made once and kept while no module
// is loaded into or unloaded from the process (the add-on may have been loaded, unloaded or
// replaced since); every connect then takes its outcome, logs what it logged and asks the add-on
// for the vessel's id, as a look-up of its own would.
#include "host/sound_client.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/ascii.h"
#include "host/platform/platform.h"
#include "host/sound_addon_api.h"

namespace {

// --- The add-on's entry points ---------------------------------------------------------------

constexpr const char* ADDON_MODULE = "OrbiterSound.dll";

// What a successful connect resolved. All required pointers are set together or none is.
struct AddonEntries {
    sound_addon::LoadVesselWaveOBSound3 load_wave = nullptr;
    sound_addon::PlayVesselWaveOBSound3 play_wave = nullptr;
    sound_addon::PlayVesselExclusiveWaveOBSound3 play_exclusive_wave = nullptr;
    sound_addon::StopVesselWave3 stop_wave = nullptr;
    sound_addon::IsPlayingVesselWave3 is_playing_wave = nullptr;
    sound_addon::IsPlayingRadioVesselWave is_playing_radio = nullptr;
    sound_addon::SoundOption3 sound_option = nullptr;
    sound_addon::SetFrequency set_frequency = nullptr;
    sound_addon::ReplaceStockOBSound3 replace_stock_sound = nullptr;
    // The 3-D set: all three, or none (the add-on then plays in 2-D).
    sound_addon::LoadVesselWave3dOBSound4 load_wave_3d = nullptr;
    sound_addon::Set3dWaveParametersOBSound4 set_3d_parameters = nullptr;
    sound_addon::IsOrbiterSound3dOBSound4 is_3d = nullptr;
};

AddonEntries g_addon;

// --- The wave folder -------------------------------------------------------------------------

// Room for the wave folder and for a folder-joined wave name, characters with the terminator.
constexpr std::size_t FOLDER_SIZE = 256;
constexpr std::size_t WAVE_PATH_SIZE = 512;

constexpr const char* FOLDER_PREFIX = "Sound\\_CustomVesselsSounds\\";

char g_folder[FOLDER_SIZE] = {};  // empty: no folder, wave names are used as given

// --- The sound log ---------------------------------------------------------------------------

constexpr const char* LOG_FILE = "OrbiterSound_Log.txt";
constexpr const char* LOG_HEADER =
    "Orbiter Sound Log Started\n"
    "*****************************\n"  // 29 asterisks
    "\n";
constexpr const char* LOG_RULE = "--------------------------------------\n";  // 38 hyphens
// Entries written per run; later ones are dropped so that a fault repeated every step cannot
// fill the disk.
constexpr int MAX_LOG_ENTRIES = 101;

int g_log_entries = 0;

constexpr const char* ERR01_NULL_HANDLE =
    "ERR01= Vessel->ConnectToOrbiterSoundDLL: A vessel passed a NULL handle to this function";
constexpr const char* ERR01_NOT_LOADED =
    "ERR01= Vessel->ConnectToOrbiterSoundDLL: Unable to connect to OrbiterSound - not installed or "
    "activated";
constexpr const char* ERR02_MISSING_ROUTINES =
    "ERR02= ConnectToOrbiterSoundDLL (4.0 SDK): Unable to find routines. Missing or outdated "
    "OrbiterSound (<3.0?)";
constexpr const char* ERR03_NO_ID = "ERR03= unable to connect to GetMyID, Older OrbiterSound.dll ?";
constexpr const char* ERR04_NO_3D =
    "ERR04= Error finding OrbiterSound 4.0 (3d) function. Reverting to OrbiterSound 3.5 function "
    "(2d).";
constexpr const char* FOLDER_NO_STRING = "SetMyDefaultWaveDirectory - No string";
constexpr const char* FOLDER_NO_PREFIX =
    "SetMyDefaultWaveDirectory - Missing 'Sound\\_CustomVesselsSounds\\' at start";

// Appends one entry to the sound log, starting the file with its header when it does not exist
// yet. A log that cannot be opened is passed over; such an entry is not counted, so the limit
// applies to entries actually written.
void log_entry(const char* message) {
    if (g_log_entries >= MAX_LOG_ENTRIES) return;
    const bool fresh = !platform::file_exists(LOG_FILE);
    // Binary, so that lines end in "\n" on every platform.
    std::FILE* file = platform::open_file(LOG_FILE, "ab");
    if (file == nullptr) return;
    if (fresh) std::fputs(LOG_HEADER, file);
    std::fputs(LOG_RULE, file);
    std::fputs(message, file);
    std::fputs("\n\n", file);
    std::fclose(file);
    ++g_log_entries;
}

// --- Helpers ---------------------------------------------------------------------------------

// Resolves an entry point of the add-on by name into a pointer of its own type; false (and
// `entry` null) when the add-on does not export it.
template <typename Entry>
bool resolve(platform::ModuleHandle module, const char* name, Entry& entry) {
    entry = reinterpret_cast<Entry>(platform::resolve_symbol(module, name));
    return entry != nullptr;
}

bool valid_id(int id) {
    return id >= 0 && id <= 59;
}
bool valid_slot(int slot) {
    return slot >= 1 && slot <= 60;
}
bool valid_option(int option) {
    return option >= 1 && option <= 24;
}

// What a look-up of the add-on found: its entry points when it is usable, and the entries it
// logs (a warning for a usable add-on, the reason for an unusable one), in their order.
struct Lookup {
    std::uint64_t epoch = 0;  // the loader's count when it was made; 0: none made
    AddonEntries entries;
    sound_addon::GetVesselSoundID3 get_id = nullptr;  // null: the add-on cannot be used
    const char* warning = nullptr;
    const char* error = nullptr;
};

Lookup g_lookup;

Lookup look_up_addon() {
    Lookup found;
    platform::ModuleHandle module = platform::find_loaded_module(ADDON_MODULE);
    if (module == nullptr) {
        found.error = ERR01_NOT_LOADED;
        return found;
    }

    AddonEntries& entries = found.entries;
    bool required = true;
    required &= resolve(module, "LoadVesselWaveOBSound3", entries.load_wave);
    required &= resolve(module, "PlayVesselWaveOBSound3", entries.play_wave);
    required &= resolve(module, "PlayVesselExclusiveWaveOBSound3", entries.play_exclusive_wave);
    required &= resolve(module, "StopVesselWave3", entries.stop_wave);
    required &= resolve(module, "IsPlayingVesselWave3", entries.is_playing_wave);
    required &= resolve(module, "IsPlayingRadioVesselWave", entries.is_playing_radio);
    required &= resolve(module, "SoundOption3", entries.sound_option);
    required &= resolve(module, "SetFrequency", entries.set_frequency);
    required &= resolve(module, "ReplaceStockOBSound3", entries.replace_stock_sound);
    if (!required) {
        found.entries = AddonEntries{};
        found.error = ERR02_MISSING_ROUTINES;
        return found;
    }

    bool with_3d = true;
    with_3d &= resolve(module, "LoadVesselWave3dOBSound4", entries.load_wave_3d);
    with_3d &= resolve(module, "Set3dWaveParametersOBSound4", entries.set_3d_parameters);
    with_3d &= resolve(module, "IsOrbiterSound3dOBSound4", entries.is_3d);
    if (!with_3d) {
        // An incomplete 3-D set is no use: all three go, and the add-on is used in 2-D.
        entries.load_wave_3d = nullptr;
        entries.set_3d_parameters = nullptr;
        entries.is_3d = nullptr;
        found.warning = ERR04_NO_3D;
    }

    if (!resolve(module, "GetVesselSoundID3", found.get_id)) {
        found.entries = AddonEntries{};
        found.error = ERR03_NO_ID;
    }
    return found;
}

}  // namespace

int ConnectToOrbiterSoundDLL(OBJHANDLE hVessel) {
    // A null handle is the caller's fault: the vessels already connected keep their link.
    if (hVessel == nullptr) {
        log_entry(ERR01_NULL_HANDLE);
        return -1;
    }
    g_addon = AddonEntries{};
    // The loader's count is 0 where it keeps none: then every connect looks the add-on up.
    const std::uint64_t epoch = platform::module_epoch();
    if (epoch == 0 || epoch != g_lookup.epoch) {
        g_lookup = look_up_addon();
        g_lookup.epoch = epoch;
    }
    if (g_lookup.warning != nullptr) log_entry(g_lookup.warning);
    if (g_lookup.error != nullptr) {
        log_entry(g_lookup.error);
        return -1;
    }
    g_addon = g_lookup.entries;
    // The add-on's answer is passed on as it is: -1 when it has no id left for this vessel,
    // which keeps the connection for the vessels that have one.
    return g_lookup.get_id(hVessel);
}

bool SetMyDefaultWaveDirectory(const char* folder) {
    g_folder[0] = '\0';
    if (folder == nullptr || folder[0] == '\0') {
        log_entry(FOLDER_NO_STRING);
        return false;
    }
    // The prefix as spelt here (as vessels write it) is settled by one plain comparison; any
    // other spelling is compared ignoring case.
    if (std::strncmp(folder, FOLDER_PREFIX, std::char_traits<char>::length(FOLDER_PREFIX)) != 0 &&
        !ascii::starts_with_ignoring_case(folder, FOLDER_PREFIX)) {
        log_entry(FOLDER_NO_PREFIX);
        return false;
    }
    // A folder longer than the buffer is cut to fit; the terminator always stays.
    std::size_t length = 0;
    while (length < sizeof g_folder - 1 && folder[length] != '\0') ++length;
    std::memcpy(g_folder, folder, length);
    g_folder[length] = '\0';
    return true;
}

int RequestLoadVesselWave(int id, int slot, const char* file_name, int kind) {
    if (!valid_id(id) || !valid_slot(slot) || file_name == nullptr) return 0;
    if (g_addon.load_wave == nullptr) return 0;
    // The folder, a backslash unless it ends in one, and the wave's name. A name that does not
    // fit would be cut and name some other file: such a wave is not loaded at all.
    char path[WAVE_PATH_SIZE];
    std::size_t length = 0;
    const auto append = [&path, &length](const char* text) {
        for (; *text != '\0'; ++text) {
            if (length + 1 >= sizeof path) return false;
            path[length++] = *text;
        }
        return true;
    };
    if (g_folder[0] != '\0') {
        if (!append(g_folder)) return 0;
        if (g_folder[std::strlen(g_folder) - 1] != '\\' && !append("\\")) return 0;
    }
    if (!append(file_name)) return 0;
    path[length] = '\0';
    return g_addon.load_wave(id, slot, path, kind) ? 1 : 0;
}

int SoundOptionOnOff(int id, int option, int on) {
    if (!valid_id(id) || !valid_option(option) || g_addon.sound_option == nullptr) return 0;
    return g_addon.sound_option(id, option, on) ? 1 : 0;
}

int IsPlaying(int id, int slot) {
    if (!valid_id(id) || !valid_slot(slot) || g_addon.is_playing_wave == nullptr) return 0;
    return g_addon.is_playing_wave(id, slot) ? 1 : 0;
}

int StopVesselWave(int id, int slot) {
    if (!valid_id(id) || !valid_slot(slot) || g_addon.stop_wave == nullptr) return 0;
    return g_addon.stop_wave(id, slot) ? 1 : 0;
}

int PlayVesselWave(int id, int slot, int loop, int volume, int frequency) {
    if (!valid_id(id) || !valid_slot(slot) || g_addon.play_wave == nullptr) return 0;
    return g_addon.play_wave(id, slot, loop, volume, frequency) ? 1 : 0;
}

namespace sound_client_detail {
void reset() {
    g_addon = AddonEntries{};
    g_lookup = Lookup{};
    g_folder[0] = '\0';
    g_log_entries = 0;
}
}  // namespace sound_client_detail
