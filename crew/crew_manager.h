// The crew system of a vessel: a roster of named persons with age, pulse, weight and function;
// the vessel's airlock, advertised to the other vessels of the simulation through an attachment
// point "UMmu"; the places where members leave; and the link to the crew add-on, whose
// walking-astronaut vessels (class "UMmu") carry members outside. The crew's weight rides on the
// vessel's empty mass.
//
// Any vessel class can own a CrewManager by value: it knows no values of one vessel (airlock box,
// seats, EVA place); the vessel hands them over after init. Every operation returns an int result
// code and never throws; texts are fixed-size character arrays, every copy cut to its field.
#pragma once

#include "host/sdk.h"

namespace crew {

// --- Sizes of the records' fields, characters with the terminator ---------------------------

constexpr int ROSTER_SIZE = 100;          ///< members a roster can ever hold
constexpr int NAME_SIZE = 40;             ///< a member's name field
constexpr int NAME_CHARS = 25;            ///< characters of a name that are kept
constexpr int FUNCTION_SIZE = 8;          ///< a member's function code field
constexpr int FUNCTION_CHARS = 4;         ///< characters of a function code that are kept
constexpr int EVA_MESH_TEXT_SIZE = 204;   ///< the suit mesh override field
constexpr int EVA_MESH_TEXT_CHARS = 150;  ///< characters of the override that are kept
constexpr int LAST_NAME_SIZE = 50;        ///< the last-left and last-entered name fields
constexpr int NAME_LOOKUP_LIMIT =
    NAME_SIZE;  ///< a looked-up name this long or longer never matches
/// Characters of a crew vessel's name before a clash number: "UMmu_" and the longest label, an
/// escaped code of 4 bytes (12 characters), "--" and a name of 25.
constexpr int CREW_VESSEL_NAME_CHARS = 44;
/// Room for a crew or transfer vessel's name: those, a clash number and the terminator.
constexpr int CREW_VESSEL_NAME_SIZE = 48;

// --- Result codes ----------------------------------------------------------------------------

/// init: ready; the add-on module is missing; null handle or no vessel interface.
constexpr int INIT_READY = 1;
constexpr int INIT_NO_ADDON = -999;
constexpr int INIT_NO_VESSEL = -1;

/// eva_member and eject_member (eject only ever gives EVA_DONE, EVA_NOBODY, EVA_NO_SUCH_MEMBER
/// and EVA_FAILED).
constexpr int EVA_DONE = 1;                     ///< the member left on EVA
constexpr int EVA_TRANSFERRED = 2;              ///< the member crossed to the docked vessel
constexpr int EVA_NOBODY = 0;                   ///< nobody is aboard
constexpr int EVA_AIRLOCK_CLOSED = -1;          ///< the own airlock is closed
constexpr int EVA_PARTNER_AIRLOCK_CLOSED = -2;  ///< the docked vessel's airlocks are all closed
constexpr int EVA_PARTNER_FULL = -3;            ///< the docked vessel has no free seat
constexpr int EVA_NO_SUCH_MEMBER = -4;      ///< no name, too long a name, or nobody of that name
constexpr int EVA_PARTNER_NO_AIRLOCK = -5;  ///< the docked vessel has no crew airlock
constexpr int EVA_FAILED = -6;              ///< not set up, or the crew vessel was not made
/// A transfer waits to be picked up somewhere in the simulation: every transfer passes through
/// one file, which a second transfer would overwrite.
constexpr int EVA_TRANSFER_PENDING = -7;

/// CrewAirlock::spawn_crew_vessel.
constexpr int SPAWN_OUTSIDE = 1;                  ///< crew vessel made beside the own vessel
constexpr int SPAWN_TRANSFER = 2;                 ///< transfer vessel made at the docked vessel
constexpr int SPAWN_NOT_MADE = 0;                 ///< not made: its record not written whole, or
                                                  ///< the simulator did not make the vessel
constexpr int SPAWN_PARTNER_NO_AIRLOCK = -1;      ///< the docked vessel has no crew airlock
constexpr int SPAWN_PARTNER_AIRLOCK_CLOSED = -2;  ///< its crew airlocks are all closed
constexpr int SPAWN_NO_INTERFACE = -3;            ///< the airlock has no vessel interface
constexpr int SPAWN_TRANSFER_NO_INTERFACE = 3;    ///< the transfer vessel has no interface
constexpr int SPAWN_TRANSFER_PENDING = -4;        ///< another transfer waits to be picked up

/// CrewManager::process_entries.
constexpr int ENTRY_THROUGH_AIRLOCK = 1;  ///< a member came in through the airlock
constexpr int ENTRY_TRANSFERRED = 2;      ///< a member was transferred in from a docked vessel
/// A member sent to a vessel that has gone came back aboard (last_entered_name).
constexpr int ENTRY_RETURNED = 3;
/// A member sent to a vessel that has gone came back, found no seat free and is outside as a
/// crew vessel at the EVA place (last_eva_name).
constexpr int ENTRY_RETURNED_OUTSIDE = 4;
constexpr int ENTRY_NONE = 0;         ///< nothing happened
constexpr int ENTRY_NOT_SET_UP = -1;  ///< the manager is not set up

/// CrewAirlock::scan_for_crew.
constexpr int SCAN_CREW_VESSEL = 1;    ///< a crew vessel stands inside the airlock
constexpr int SCAN_TRANSFER = 2;       ///< a transfer vessel for this vessel, its record read
constexpr int SCAN_NONE = 0;           ///< nobody to take, or no scan this step
constexpr int SCAN_NO_INTERFACE = -3;  ///< no vessel handle or interface

/// What the debug line shows, once, when a transfer vessel meant for this vessel waits with a
/// transfer file that is missing or holds no record of the member it carries.
constexpr const char* TRANSFER_REFUSED_REPORT =
    "UMMU transfer waits: config\\UMmutmpT.cfg does not match the transfer vessel";

/// Simulation seconds between two entry scans.
constexpr double SCAN_INTERVAL = 0.25;

/// state_flags bits: init succeeded, airlock defined; set up when both are set.
constexpr int STATE_INITIALISED = 1;
constexpr int STATE_AIRLOCK_DEFINED = 2;
constexpr int STATE_SET_UP = STATE_INITIALISED | STATE_AIRLOCK_DEFINED;

/// One roster entry, 64 bytes.
struct CrewMember {
    char name[NAME_SIZE];               ///< at most 25 ASCII letters, digits and blanks
    int age;                            ///< years, 1 to 140
    int pulse;                          ///< beats per minute, 0 to 180
    double weight;                      ///< kg, a whole number from 5 to 300
    char function_code[FUNCTION_SIZE];  ///< at most 4 characters, may be empty
};
static_assert(sizeof(CrewMember) == 64, "a roster entry is 64 bytes");

/// The airlock record of a crew manager: its vessel, its box and what it advertises.
struct CrewAirlock {
    int dock_port = 0;                   ///< docking port whose partner is considered
    OBJHANDLE entered_vessel = nullptr;  ///< crew vessel found inside by the last entry scan
    VESSEL* vessel_iface = nullptr;  ///< the owning vessel's interface; null until init succeeds
    double scan_timer = 0;           ///< simulation seconds toward the next entry scan
    OBJHANDLE vessel = nullptr;      ///< the owning vessel
    ATTACHMENTHANDLE attachment = nullptr;  ///< the "UMmu" point, made by define
    int no_transfer = 0;  ///< 1 while an ejection runs: a docked partner is ignored
    int defined = 0;      ///< 1 once define has succeeded
    int state = 0;        ///< advertised airlock state: 1 open, 0 closed
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;  ///< the box, vessel frame, m
    char entered_name[CREW_VESSEL_NAME_SIZE] = {};         ///< name of the arriving crew vessel
    int entered_age = 0, entered_pulse = 0, entered_weight = 60;  ///< the arriving member's data
    int reserved = 1000;    ///< advertised as the rotation's y; roster updates set 0
    int free_seats = 1000;  ///< advertised free seats
    int eject_flag = 0;     ///< 1 while an ejection runs; written into the record
    /// 1 while a transfer vessel for this vessel waits with a record that was refused and
    /// reported; 0 again once it is taken or gone.
    int transfer_refused = 0;
    /// Simulation seconds toward the next look for transfer vessels whose receiver has gone;
    /// it runs whatever the airlock.
    double orphan_timer = 0;

    /// Sets the start values for vessel `h`: the entry-scan timer starts at oapiRand() (0 to 1)
    /// and the vessel interface stays null until the manager has checked the add-on.
    void init(OBJHANDLE h);
    /// Takes the airlock state (0 closed, 1 open) and box (m, vessel frame) and makes or
    /// rewrites the "UMmu" attachment point. 1 done; 0 refused (state not 0 or 1, a box with
    /// x1 > x2, y1 > y2 or z1 > z2, or no vessel interface), and nothing changes.
    int define(int new_state, float bx1, float bx2, float by1, float by2, float bz1, float bz2);
    /// Advertises `n` free seats; does nothing (and keeps the old value) while the attachment or
    /// the vessel interface is missing.
    void set_free_seats(int n);
    /// Advertises `n` as the reserved value; the same rule as set_free_seats.
    void set_reserved(int n);
    /// The vessel docked at port `dock_port`, or null when the own vessel has no such port or
    /// nothing is docked there.
    OBJHANDLE docked_partner() const;
    /// The free seats that the vessel docked at `port` advertises on its "UMmu" point, cut
    /// toward zero; -1 when this airlock has no attachment or interface, nothing is docked
    /// there, or the partner advertises no airlock.
    int docked_free_seats(int port) const;
    /// The entry scan, every SCAN_INTERVAL seconds of simulation time while the airlock is open:
    /// a crew vessel strictly inside the box or a transfer vessel named for this vessel goes into
    /// entered_*, unless no seat is free. A transfer vessel whose record is missing or is not
    /// of the member on its "U-Mm" waits, reported once (TRANSFER_REFUSED_REPORT). SCAN_*.
    int scan_for_crew();
    // The 104-byte record "config\UMmutmp.cfg" is written first; a record that cannot be written
    // whole makes no vessel (SPAWN_NOT_MADE). While a partner is docked at `dock_port` (and no
    // ejection runs) a transfer vessel goes to its airlock, with "config\UMmutmpT.cfg".

    /// Makes the crew vessel of class "UMmu" for the member with function `code` (null or empty
    /// for none) and `name` beside this vessel: `position` (m), `rotation` (radians) and
    /// `velocity` (m/s, added to the own) in the vessel frame, null for none. Results SPAWN_*.
    int spawn_crew_vessel(const char* code, const char* name, int age, int value, int pulse,
                          int weight, const char* mesh, const VECTOR3* position,
                          const VECTOR3* rotation, const VECTOR3* velocity);
    /// Makes the crew vessel for that member where the vessel `where` is, moving as it moves
    /// (never a transfer). SPAWN_OUTSIDE or SPAWN_NOT_MADE.
    int spawn_crew_vessel_at(const VESSEL& where, const char* code, const char* name, int age,
                             int value, int pulse, int weight, const char* mesh);

private:
    void write_advertisement() const;
    int make_crew_vessel(VESSELSTATUS& vs, const char* code, const char* name, int age, int value,
                         int pulse, int weight, const char* mesh, const VECTOR3* rotation);
    int spawn_transfer_vessel(OBJHANDLE partner, const char* code, const char* name, int age,
                              int value, int pulse, int weight, const VECTOR3* rotation);
    bool meant_for_this_vessel(const char* addressee) const;
    bool take_transfer_record(const VESSEL& transfer_vessel);
    void report_refused_transfer(bool refused_now);
};

/// Rewrites a name in place: every byte that is not an ASCII letter or digit (bytes above 127
/// too) becomes a blank; the length stays. Null does nothing.
void sanitize_crew_name(char* text);

/// The crew component of a vessel. Fields are public records in their declaration order; the
/// operations keep the invariants (crew_weight_total is the sum of the weights aboard, and the
/// airlock advertises max_seats - crew_count free seats after every change).
class CrewManager {
public:
    // --- Set-up ------------------------------------------------------------------------------
    /// Links the manager to vessel `h` and the crew add-on: INIT_READY, INIT_NO_ADDON when
    /// "modules\UMmu.dll" cannot be opened, INIT_NO_VESSEL for a null handle or no interface.
    /// A missing or outdated add-on starts the 20 s install warning (system time).
    int init(OBJHANDLE h);
    /// The installed add-on's version from "meshes\UMmu\ver.dtf", read once and kept; -1 while
    /// the file cannot be opened.
    static float addon_version();
    /// Defines the airlock: state 0 closed or 1 open, box in metres of the vessel frame. Makes
    /// the manager set up after a successful init. 1 done, 0 refused.
    int define_airlock(int state, float x1, float x2, float y1, float y2, float z1, float z2);
    /// Where a member leaving on EVA appears: position (m) and rotation angles (radians) in the
    /// vessel frame. 1 done, 0 not set up.
    int set_eva_placement(const VECTOR3& position, const VECTOR3& rotation);
    /// Seats aboard, 1 to 100; refused (0) while more are aboard than the old limit allows.
    int set_max_seats(int n);
    /// The suit mesh for every member who leaves from now on (first 150 characters);
    /// "UMmu\UMMu" (any case) lets the function code choose. 1 done, 0 not set up or no text.
    int set_eva_mesh(const char* text);

    // --- Roster ------------------------------------------------------------------------------
    /// Adds a member in the next slot (name cut to 25 characters and cleaned, age held to 1-140,
    /// pulse 0-180, weight 5-300 kg, code cut to 4 characters, null none); the empty mass grows
    /// by the weight. 1 added, 0 refused (not set up, no free seat, no or an empty name).
    int add_member(const char* name, int age, int pulse, int weight, const char* code);
    /// Removes the first member of that name (ASCII case ignored); the last member moves into
    /// the freed slot. The empty mass drops by the weight. 1 removed, 0 not found or refused.
    int remove_member(const char* name);
    /// Members aboard; 0 when not set up.
    int crew_count() const;
    /// The member's name in `slot`, or the empty text when the slot is not in use.
    const char* name_by_slot(int slot) const;
    /// The member's age in `slot`, or -1.
    int age_by_slot(int slot) const;
    /// The member's function code in `slot`, or the empty text.
    const char* function_by_slot(int slot) const;
    /// Age of the first member of that name, or -1.
    int age_by_name(const char* name) const;
    /// Function code of the first member of that name, or the empty text.
    const char* function_by_name(const char* name) const;
    /// Name of the member who last came aboard through the airlock or by transfer.
    const char* last_entered_name() const;
    /// Name of the member who last left (EVA or ejection); empty after a failed attempt.
    const char* last_eva_name() const;

    // --- Scenario lines ----------------------------------------------------------------------
    /// Writes one UMMUCREW line per member, slot 0 first. 1 written; 0 (nothing written) when
    /// not set up, nobody is aboard or `scn` is null.
    int save_scenario(FILEHANDLE scn) const;
    /// Offers a line of the vessel's scenario block. The first line offered after set-up
    /// empties the roster, whatever it holds. 1 the line was a crew line and the member came
    /// aboard (the line is taken); 0 otherwise, and nothing changed.
    int load_scenario_line(const char* line);

    // --- Coming aboard ------------------------------------------------------------------------
    /// The per-step entry work: runs the entry scan and takes aboard what it found, deleting the
    /// crew or transfer vessel. A member who came in through the airlock gives this vessel the
    /// input focus; a transfer leaves the focus alone. Every SCAN_INTERVAL, whatever the
    /// airlock, a transfer vessel whose receiver has gone is brought back first
    /// (bring_back_transfers). ENTRY_*.
    int process_entries();
    /// A transfer vessel whose receiver no vessel of the simulation names any more, with its
    /// member's record in the transfer file, goes to a safe place: when this vessel sent it, the
    /// member comes back aboard if a seat is free (ENTRY_RETURNED), otherwise steps out as a crew
    /// vessel at the EVA place (ENTRY_RETURNED_OUTSIDE); when its sender has gone too, the member
    /// steps out as a crew vessel where the transfer vessel floats (ENTRY_NONE, nobody came
    /// aboard). One at most per call; every SCAN_INTERVAL of simulation time.
    int bring_back_transfers();

    // --- Leaving -----------------------------------------------------------------------------
    /// Sends the member of that name out through the open airlock as a crew vessel, or across
    /// into the vessel docked at the airlock's port when that one has a crew airlock. EVA_*.
    int eva_member(const char* name);
    /// Throws the member of that name out, whatever the airlock and the docking state. EVA_*.
    int eject_member(const char* name);

    // --- Add-on check ------------------------------------------------------------------------
    /// Reports a missing or outdated add-on on the simulator's debug line, naming
    /// `addon_name`; called every step. Leaves the line alone when there is nothing to say.
    void show_install_warning(const char* addon_name);

    // --- Helpers -----------------------------------------------------------------------------
    /// Fills the module-wide function-code table from the names of the files
    /// "config\UMMUIdConfig\*.cfg", and the built-in codes below 14 entries.
    static void load_id_configs();
    /// Chooses the mesh of the crew vessel being made, into the module-wide
    /// eva_mesh_selected: the override when one is set, else the mesh of the function code.
    void select_eva_mesh(const char* code) const;
    /// True when init and define_airlock have both succeeded.
    bool set_up() const { return state_flags == STATE_SET_UP; }

    // --- Data, in declaration order ------------------------------------------------------------
    CrewMember roster[ROSTER_SIZE] = {};  ///< slots 0 to crew_count() - 1 in use
    int state_flags = 0;                  ///< STATE_* bits
    int aboard = 0;                       ///< members aboard (crew_count() reports it)
    int max_seats = 8;                    ///< 1 to 100
    double crew_weight_total = 0;         ///< kg, the sum of the weights aboard
    int scn_loaded = -1;                  ///< -1 until a scenario line was offered, then loaded
    int auto_mass = 1;                    ///< 1: roster changes move the empty mass
    int airlock_open = 1;                 ///< 1 open, 0 closed; EVA needs it open
    int crew_vessel_value = 100;          ///< handed to every crew vessel made here
    char eva_mesh_text[EVA_MESH_TEXT_SIZE] = "UMmu\\UMMu";  ///< suit mesh override
    VECTOR3 eva_pos = _V(0, 0, 3);                          ///< EVA place, vessel frame, m
    VECTOR3 eva_rot = _V(0, 0, 0);                          ///< EVA rotation angles, radians
    VECTOR3 eject_pos = _V(0, 0, 0);                        ///< ejection place, vessel frame, m
    VECTOR3 eject_rot = _V(0, 0, 0);                        ///< ejection rotation angles, radians
    VECTOR3 eject_speed = _V(0, 2, 0);       ///< ejection velocity, vessel frame, m/s
    char empty_text = 0;                     ///< what failed text queries return
    char last_eva[LAST_NAME_SIZE] = {};      ///< last_eva_name()
    char last_entered[LAST_NAME_SIZE] = {};  ///< last_entered_name()
    OBJHANDLE vessel = nullptr;              ///< the owning vessel
    /// This manager's number among the inits of the process (0 first; a failed init hands its
    /// number on). It names no shared record: every manager owns its airlock below.
    int airlock_slot = 0;
    double warn_until = 0;   ///< system time (s) the warning ends; 0 none, -1 over
    int addon_outdated = 0;  ///< 1 when the add-on's version is below 2.0
    CrewAirlock airlock;     ///< this manager's own airlock record

private:
    int find_member(const char* name) const;
    int take_back(OBJHANDLE transfer_vessel, const unsigned char* record);
    void set_down(OBJHANDLE transfer_vessel, const VESSEL& where, const unsigned char* record);
    int send_member_out(int s, const VECTOR3& position, const VECTOR3& rotation,
                        const VECTOR3* velocity);
    void restart(OBJHANDLE h);
    void move_empty_mass(double delta) const;
    void advertise_seats();
};

}  // namespace crew
