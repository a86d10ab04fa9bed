// The stand-in sound add-on "OrbiterSound": the library that the sound client connects to.
//
// The simulator is headless, so nothing is heard. What the add-on keeps is what a vessel can ask
// about: which vessel has which sound id, which slots hold a wave, and until what simulation time
// each wave plays, from the length in the wave file's RIFF/WAVE header. Every call is printed as
// a "sound" event in the flight log, under the name of the vessel that the id belongs to, with a
// word appended when the call was not done ("refused": bad id or slot; "missing": no such wave).
//
// For tests, the same source builds variants that leave entry points out:
//   OBSOUND_WITHOUT_SETFREQUENCY   no SetFrequency (one of the required entry points)
//   OBSOUND_WITHOUT_3D             none of the three 3-D entry points
//   OBSOUND_WITHOUT_GETID          no GetVesselSoundID3
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "host/addon.h"
#include "host/oapi.h"
#include "host/platform/platform.h"
#include "host/types.h"

namespace {

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr int ID_COUNT = 60;           // vessel sound ids 0 to 59
constexpr int SLOT_COUNT = 60;         // wave slots 1 to 60 of each id
constexpr int OPTION_COUNT = 24;       // sound options 1 to 24 of each id
constexpr int STOCK_SOUND_COUNT = 64;  // stock sounds a vessel may replace, 0 to 63

// One wave slot of a vessel.
struct Wave {
    bool loaded = false;
    double seconds = 0;   // length at the wave's own sample rate
    int sample_rate = 0;  // Hz, from the file
    int frequency = 0;    // Hz it plays at; 0: its own sample rate
    bool playing = false;
    bool loop = false;  // a looping wave plays until it is stopped
    double until = 0;   // simulation time at which a wave that does not loop ends, seconds
};

// What the add-on holds for one vessel sound id.
struct VesselSound {
    OBJHANDLE vessel = nullptr;  // null: the id is free
    Wave waves[SLOT_COUNT + 1];  // index 0 unused: slots count from 1
    bool options[OPTION_COUNT + 1] = {};
};

VesselSound g_sounds[ID_COUNT];

bool valid_id(int id) {
    return id >= 0 && id < ID_COUNT;
}
bool valid_slot(int slot) {
    return slot >= 1 && slot <= SLOT_COUNT;
}
bool connected(int id) {
    return valid_id(id) && g_sounds[id].vessel != nullptr;
}

// The vessel that an id belongs to, for the flight log; null for an id that is not connected.
OBJHANDLE vessel_of(int id) {
    return connected(id) ? g_sounds[id].vessel : nullptr;
}

// Prints one "sound" event; `result` is appended after a space when it is not null.
void report(OBJHANDLE vessel, const char* result, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

void report(OBJHANDLE vessel, const char* result, const char* format, ...) {
    // Formatting the line is most of a call's cost; a log that goes nowhere needs none.
    if (!vek2simLogWanted()) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length >= 0 && result != nullptr) {
        const std::size_t used = std::strlen(text);
        std::snprintf(text + used, sizeof text - used, " %s", result);
    }
    vek2simLogEvent(vessel, "sound", text);
}

// The wave slot for an id and slot, or null when either is out of range or the id is free.
Wave* wave_at(int id, int slot) {
    if (!connected(id) || !valid_slot(slot)) return nullptr;
    return &g_sounds[id].waves[slot];
}

// --- Wave files ------------------------------------------------------------------------------

std::uint32_t little_endian_32(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint32_t little_endian_16(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8;
}

// What a wave file's header tells.
struct WaveInfo {
    double seconds = 0;
    int sample_rate = 0;
};

// Reads the length of a RIFF/WAVE file: the "fmt " chunk gives the byte rate and sample rate,
// the "data" chunk the number of bytes (as much of it as the file holds). False when the file
// cannot be opened or is not such a file.
bool read_wave_info(std::FILE* file, WaveInfo& info) {
    unsigned char riff[12];
    if (std::fread(riff, 1, sizeof riff, file) != sizeof riff) return false;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return false;

    // The bytes the file holds, so that a chunk claiming more than is left can be refused before
    // any seek: a seek offset is a long, which on Windows holds 31 bits, and a larger size turned
    // negative there would move back in the file and read on where Linux stops.
    const long first_chunk = std::ftell(file);
    if (first_chunk < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
    const long file_end = std::ftell(file);
    if (file_end < first_chunk || std::fseek(file, first_chunk, SEEK_SET) != 0) return false;
    // Moves on by `bytes` (a chunk's rest and its pad byte); false when the file ends before.
    const auto skip = [&](std::uint64_t bytes) {
        const long at = std::ftell(file);
        if (at < 0 || bytes > static_cast<std::uint64_t>(file_end - at)) return false;
        return bytes == 0 || std::fseek(file, static_cast<long>(bytes), SEEK_CUR) == 0;
    };

    std::uint32_t byte_rate = 0, sample_rate = 0;
    bool have_format = false;
    // A bound on the chunks looked at, so that a damaged file cannot keep the loop going.
    for (int chunk = 0; chunk < 64; ++chunk) {
        unsigned char header[8];
        if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
        const std::uint32_t size = little_endian_32(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            unsigned char format[16];
            if (size < sizeof format || std::fread(format, 1, sizeof format, file) != sizeof format)
                return false;
            sample_rate = little_endian_32(format + 4);
            byte_rate = little_endian_32(format + 8);
            if (sample_rate == 0 || byte_rate == 0 || little_endian_16(format + 12) == 0)
                return false;
            have_format = true;
            // The rest of the chunk, and its pad byte when the size is odd.
            if (!skip(std::uint64_t{size} - sizeof format + (size & 1))) return false;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!have_format) return false;
            // A file cut short plays only what it holds.
            const long start = std::ftell(file);
            if (start < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
            const long end = std::ftell(file);
            if (end < start) return false;
            const std::uint64_t held = static_cast<std::uint64_t>(end - start);
            const std::uint64_t bytes = size < held ? size : held;
            info.seconds = static_cast<double>(bytes) / byte_rate;
            info.sample_rate =
                static_cast<int>(sample_rate > 0x7fffffffu ? 0x7fffffffu : sample_rate);
            return true;
        } else if (!skip(std::uint64_t{size} + (size & 1))) {
            return false;
        }
    }
    return false;
}

// A wave file read before, and the size and modification time it had then.
struct CachedWave {
    platform::FileStamp stamp;
    WaveInfo info;
};

// Waves read so far, by their absolute native path: each vessel of a class loads the same
// files, and they are read once in the process. A file that changed on disk since (its size or
// modification time) is read again, so that a wave a user replaces is the one that plays; a
// file that failed to read is not kept.
std::map<std::string, CachedWave> g_waves;

// The header of a wave file named as the simulator names files; false when it is missing or
// unreadable.
bool wave_file_info(const char* path, WaveInfo& info) {
    if (path == nullptr || path[0] == '\0') return false;
    std::string native = platform::absolute_path(platform::native_path(path));
    platform::FileStamp stamp;
    const bool known = platform::file_stamp(native, stamp);
    const auto cached = g_waves.find(native);
    if (known && cached != g_waves.end() && cached->second.stamp == stamp) {
        info = cached->second.info;
        return true;
    }

    std::FILE* file = platform::open_file(path, "rb");
    bool ok = file != nullptr && read_wave_info(file, info);
    if (file != nullptr) std::fclose(file);
    if (ok && known) {
        g_waves[std::move(native)] = CachedWave{stamp, info};
    } else if (cached != g_waves.end()) {
        g_waves.erase(cached);
    }
    return ok;
}

// The seconds a wave takes at the frequency it plays at.
double play_seconds(const Wave& w) {
    if (w.frequency <= 0 || w.sample_rate <= 0) return w.seconds;
    return w.seconds * w.sample_rate / w.frequency;
}

bool is_playing(Wave& w) {
    if (w.playing && !w.loop && oapiGetSimTime() >= w.until) w.playing = false;
    return w.playing;
}

void start(Wave& w, int loop, int frequency) {
    w.frequency = frequency > 0 ? frequency : 0;
    w.loop = loop != 0;
    w.playing = true;
    w.until = oapiGetSimTime() + play_seconds(w);
}

// Loads a wave into a slot; shared by the 2-D and 3-D loads.
BOOL load(int id, int slot, const char* path) {
    Wave* w = wave_at(id, slot);
    if (w == nullptr) return FALSE;
    WaveInfo info;
    if (!wave_file_info(path, info)) {
        // A failed load empties the slot: it does not go on playing the wave it held before.
        *w = Wave{};
        return FALSE;
    }
    *w = Wave{};
    w->loaded = true;
    w->seconds = info.seconds;
    w->sample_rate = info.sample_rate;
    return TRUE;
}

const char* text_or_empty(const char* text) {
    return text != nullptr ? text : "";
}

// Plays a wave; `exclusive` first stops every other wave of the vessel.
BOOL play(int id, int slot, int loop, int frequency, bool exclusive) {
    Wave* w = wave_at(id, slot);
    if (w == nullptr || !w->loaded) return FALSE;
    if (exclusive) {
        for (Wave& other : g_sounds[id].waves) other.playing = false;
    }
    start(*w, loop, frequency);
    return TRUE;
}

// Why a load was not done: a bad id, slot or name, or a file that is no wave.
const char* load_failure(int id, int slot, const char* path) {
    return wave_at(id, slot) == nullptr || path == nullptr ? "refused" : "missing";
}

// Why a call on a slot was not done: a bad id or slot, or a slot without a wave.
const char* slot_failure(int id, int slot) {
    const Wave* w = wave_at(id, slot);
    if (w == nullptr) return "refused";
    return w->loaded ? nullptr : "missing";
}

}  // namespace

#ifndef OBSOUND_WITHOUT_GETID
namespace {
// Ids given to a vessel so far: an id is never free again once given (it only passes from a
// vessel that is gone to a new one).
int g_taken = 0;
// Whether the last look for an id whose vessel is gone found every one of them alive, and the
// host's vessel stamp then: while the stamp stays, they all still are, and the look (a name
// asked for each of the 60 ids) is not made again for every vessel past the 60th.
bool g_all_alive = false;
unsigned long long g_all_alive_stamp = 0;
}  // namespace

/// The sound id of a vessel: the same for the same handle, a free one for a new vessel; -1 for a
/// null handle or when all 60 are taken by vessels that still exist.
DLLCLBK int GetVesselSoundID3(OBJHANDLE vessel) {
    int id = -1;
    if (vessel != nullptr) {
        for (int i = 0; i < ID_COUNT && id < 0; ++i) {
            if (g_sounds[i].vessel == vessel) id = i;
        }
        for (int i = 0; i < ID_COUNT && id < 0 && g_taken < ID_COUNT; ++i) {
            if (g_sounds[i].vessel == nullptr) id = i;
        }
        // The add-on hears nothing of deleted vessels: when every id is taken, one whose vessel
        // no longer exists (its handle has no name) is given to the new vessel.
        if (id < 0) {
            const unsigned long long stamp = vek2simVesselStamp();
            if (!g_all_alive || stamp != g_all_alive_stamp) {
                for (int i = 0; i < ID_COUNT && id < 0; ++i) {
                    char name[8] = {};
                    oapiGetObjectName(g_sounds[i].vessel, name, sizeof name);
                    if (name[0] == '\0') id = i;
                }
                g_all_alive = id < 0;
                g_all_alive_stamp = stamp;
            }
        }
        if (id >= 0 && g_sounds[id].vessel != vessel) {
            if (g_sounds[id].vessel == nullptr) ++g_taken;
            g_sounds[id] = VesselSound{};
            g_sounds[id].vessel = vessel;
        }
    }
    report(vessel, nullptr, "connect %d", id);
    return id;
}
#endif

DLLCLBK BOOL LoadVesselWaveOBSound3(int id, int slot, const char* path, int kind) {
    const BOOL done = load(id, slot, path);
    report(vessel_of(id), done ? nullptr : load_failure(id, slot, path), "load %d %s %d", slot,
           text_or_empty(path), kind);
    return done;
}

DLLCLBK BOOL PlayVesselWaveOBSound3(int id, int slot, int loop, int volume, int frequency) {
    const BOOL done = play(id, slot, loop, frequency, false);
    report(vessel_of(id), done ? nullptr : slot_failure(id, slot), "play %d %d %d %d", slot, loop,
           volume, frequency);
    return done;
}

DLLCLBK BOOL PlayVesselExclusiveWaveOBSound3(int id, int slot, int loop, int volume,
                                             int frequency) {
    const BOOL done = play(id, slot, loop, frequency, true);
    report(vessel_of(id), done ? nullptr : slot_failure(id, slot), "playexclusive %d %d %d %d",
           slot, loop, volume, frequency);
    return done;
}

DLLCLBK BOOL StopVesselWave3(int id, int slot) {
    Wave* w = wave_at(id, slot);
    const BOOL done = w != nullptr && w->loaded;
    if (done) w->playing = false;
    report(vessel_of(id), done ? nullptr : slot_failure(id, slot), "stop %d", slot);
    return done;
}

DLLCLBK BOOL IsPlayingVesselWave3(int id, int slot) {
    Wave* w = wave_at(id, slot);
    const BOOL playing = w != nullptr && is_playing(*w);
    report(vessel_of(id), w == nullptr ? "refused" : nullptr, "isplaying %d", slot);
    return playing;
}

/// The stand-in has no radio: no radio wave ever plays.
DLLCLBK BOOL IsPlayingRadioVesselWave(int id) {
    report(vessel_of(id), connected(id) ? nullptr : "refused", "isplayingradio");
    return FALSE;
}

DLLCLBK BOOL SoundOption3(int id, int option, BOOL on) {
    const BOOL done = connected(id) && option >= 1 && option <= OPTION_COUNT;
    if (done) g_sounds[id].options[option] = on != 0;
    report(vessel_of(id), done ? nullptr : "refused", "option %d %d", option, on);
    return done;
}

#ifndef OBSOUND_WITHOUT_SETFREQUENCY
/// Changes the frequency of a wave; one that is playing plays the rest of it at the new one.
DLLCLBK BOOL SetFrequency(int id, int slot, int frequency) {
    Wave* w = wave_at(id, slot);
    const BOOL done = w != nullptr && w->loaded;
    if (done) {
        if (is_playing(*w) && !w->loop) {
            const double before = play_seconds(*w);
            w->frequency = frequency > 0 ? frequency : 0;
            const double after = play_seconds(*w);
            const double now = oapiGetSimTime();
            if (before > 0) w->until = now + (w->until - now) * after / before;
        } else {
            w->frequency = frequency > 0 ? frequency : 0;
        }
    }
    report(vessel_of(id), done ? nullptr : slot_failure(id, slot), "frequency %d %d", slot,
           frequency);
    return done;
}
#endif

/// Replaces one of the simulator's stock sounds for this vessel with a wave file; only checked
/// here, since the headless simulator has no stock sounds to play.
DLLCLBK BOOL ReplaceStockOBSound3(int id, int stock_sound, const char* path) {
    const bool valid = connected(id) && stock_sound >= 0 && stock_sound < STOCK_SOUND_COUNT;
    WaveInfo info;
    const BOOL done = valid && wave_file_info(path, info);
    report(vessel_of(id), done ? nullptr : (valid ? "missing" : "refused"), "replace %d %s",
           stock_sound, text_or_empty(path));
    return done;
}

#ifndef OBSOUND_WITHOUT_3D
DLLCLBK BOOL LoadVesselWave3dOBSound4(int id, int slot, const char* path, int kind,
                                      double min_distance) {
    const BOOL done = load(id, slot, path);
    report(vessel_of(id), done ? nullptr : load_failure(id, slot, path), "load3d %d %s %d %g", slot,
           text_or_empty(path), kind, min_distance);
    return done;
}

DLLCLBK BOOL Set3dWaveParametersOBSound4(int id, int slot, double min_distance,
                                         double max_distance) {
    const bool distances = min_distance >= 0 && max_distance >= min_distance;
    const char* failure = distances ? slot_failure(id, slot) : "refused";
    report(vessel_of(id), failure, "3dparams %d %g %g", slot, min_distance, max_distance);
    return failure == nullptr ? TRUE : FALSE;
}

/// The headless stand-in mixes nothing in 3-D.
DLLCLBK BOOL IsOrbiterSound3dOBSound4() {
    report(nullptr, nullptr, "is3d");
    return FALSE;
}
#endif
