// VEK2::clbkConsumeBufferedKey: the keys of the focus vessel. A key only changes a status or
// the engines-armed switch; the step update does the moving.
#include "host/sound_client.h"
#include "vessel/sound_slots.h"
#include "vessel/vek2.h"

namespace {

// How the gear sound plays: once, at full volume, at the wave's own frequency.
constexpr int GEAR_SOUND_LOOP = 0;
constexpr int GEAR_SOUND_VOLUME = 255;
constexpr int GEAR_SOUND_FREQUENCY = 0;

// A closed or closing part starts to open; any other status (open, opening, or a value outside
// 0 to 3 from a scenario) starts to close. The position is kept, so a press in mid-stroke
// reverses the part from where it is.
void toggle(DoorStatus& s) {
    s = s == DOOR_CLOSED || s == DOOR_CLOSING ? DOOR_OPENING : DOOR_CLOSING;
}

// Plays "gear.wav" from its start, stopping it first when it still plays.
void play_gear_sound(int sound_id) {
    if (IsPlaying(sound_id, vek2_sound::SLOT_GEAR)) StopVesselWave(sound_id, vek2_sound::SLOT_GEAR);
    PlayVesselWave(sound_id, vek2_sound::SLOT_GEAR, GEAR_SOUND_LOOP, GEAR_SOUND_VOLUME,
                   GEAR_SOUND_FREQUENCY);
}

}  // namespace

// G, J and K act with or without Shift or Control, and leave the key to the simulator too.
int VEK2::clbkConsumeBufferedKey(DWORD key, bool down, char* /*kstate*/) {
    if (!down) return 0;
    switch (key) {
        case OAPI_KEY_G:  // landing gear, with its sound
            toggle(gear_status);
            play_gear_sound(sound_id);
            return 0;
        case OAPI_KEY_J:  // landing legs, which move only while the gear is fully out
            toggle(land_status);
            return 0;
        case OAPI_KEY_K:  // engines-armed switch
            engine_on = engine_on == 0 ? 1 : 0;
            return 0;
        default:
            return 0;
    }
}
