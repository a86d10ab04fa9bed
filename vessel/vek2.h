// VEK2: a large landing craft. One object of this class exists per vessel of the class; the
// simulator makes it through ovcInit and drives it through the VESSEL2 callbacks.
#pragma once

#include "animation/vek2_animations.h"
#include "crew/add_crew_dialog.h"
#include "crew/crew_manager.h"
#include "flight/class_caps.h"
#include "host/sdk.h"

/// State of a moving part (gear, ramp, legs), stored as a plain int: values outside 0 to 3 can
/// come from a scenario.
using DoorStatus = int;
constexpr DoorStatus DOOR_CLOSED = 0;   ///< at rest at position 0
constexpr DoorStatus DOOR_OPEN = 1;     ///< at rest at position 1
constexpr DoorStatus DOOR_CLOSING = 2;  ///< moving toward 0
constexpr DoorStatus DOOR_OPENING = 3;  ///< moving toward 1

// The main mesh has the gear down on the touchdown plane and its animation folds it up into the
// hull: the gear extended (1) is the animation at rest (0), retracted (0) fully moved (1).

/// The state of anim_gear that shows the gear at position `gear_proc`.
constexpr double gear_animation_state(double gear_proc) {
    return 1.0 - gear_proc;
}

class VEK2 final : public VESSEL2 {
public:
    /// Builds the vessel with its moving parts closed and its engines not armed.
    VEK2(OBJHANDLE hVessel, int flightmodel);

    /// Connects the vessel to the sound service and sets up its waves and options.
    void clbkPostCreation() override;
    /// Hands the simulator the vessel's physical definition and keeps the handles; `cfg` is unused.
    void clbkSetClassCaps(FILEHANDLE cfg) override;
    /// Writes the simulator's own scenario lines, then GEAR, RAMP, LAND and ENGINESTART.
    void clbkSaveState(FILEHANDLE scn) override;
    /// Reads the vessel's scenario block: its own four keys (letter case ignored), every line
    /// also handed to the simulator; then shows the gear, ramp and legs where they were loaded.
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override;
    /// After every time step of `simdt` seconds: runs the vessel's step phases in order.
    void clbkPostStep(double simt, double simdt, double mjd) override;
    /// Draws the simulator's HUD, then the message line while it shows, counting its time down
    /// by the last step length.
    void clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC) override;
    /// A key press of the focus vessel: changes a moving part's status or the engines-armed
    /// switch; the step update moves things. 1 when the key was consumed, else 0.
    int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override;
    /// The crew's set-up at the end of class set-up: the manager with VEK2's airlock box (closed),
    /// EVA place and 15 seats, slot 0 selected, the add-crew dialog idle, and the welcome text.
    void setup_crew();
    /// The add-crew dialog: command 1 starts it (its first box opens on the next step); any
    /// other command moves it on by one step and posts the outcome once the member is added or
    /// refused.
    void add_crew_dialog(int command);
    /// Replaces the HUD message line with the printf-formatted text, cut after 255 characters,
    /// and shows it for 15 seconds of simulation time while the HUD is drawn. A text typed by
    /// a person is only ever an argument, never the format.
    void PostHudMessage(const char* format, ...) VEK2_PRINTF_LIKE(2, 3);

    flight::Vek2Handles handles;  ///< what class set-up made: tank, thrusters, pad meshes
    /// The animations, made by the constructor.
    animation::Vek2Animations animations;
    animation::PodTilts tilts;  ///< pod tilts, all 0 at construction

    char hud_message[256] = {};     ///< the HUD message line, zero-terminated
    double hud_message_time = 0.0;  ///< seconds of simulation time it still shows; 0: not shown

    DoorStatus gear_status;  ///< landing gear
    DoorStatus ramp_status;  ///< ramp, which is also the crew airlock
    DoorStatus land_status;  ///< landing legs

    double gear_proc;  ///< gear position, 0 retracted to 1 extended
    double ramp_proc;  ///< ramp position, 0 shut to 1 open
    double land_proc;  ///< legs position, 0 retracted to 1 extended

    /// The four streams of the extended gear have been added to th_main; they stay for the
    /// vessel's life, since the simulator cannot take a stream away.
    bool gear_streams_added = false;

    crew::CrewManager crew;        ///< the crew aboard, the airlock and the link to the crew add-on
    int crew_selected = 0;         ///< the crew slot that E, Escape and the selection keys act on
    crew::AddCrewDialog add_crew;  ///< the add-crew dialog's block

    int sound_id = -1;  ///< the vessel's id at the sound service; -1 when there is none
    int engine_on;      ///< engines-armed switch: 1 armed, 0 not armed
};
