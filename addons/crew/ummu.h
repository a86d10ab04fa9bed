// UMmu: the walking astronaut of the crew add-on. A vessel of this class is one crew member
// outside a ship. The ship that lets the member out writes the member's record file and creates
// the vessel; the vessel shows the member to every ship through its last attachment point for a
// parent, "U-Mm", whose position vector is (age, pulse, weight). A ship whose airlock the vessel
// walks into reads that attachment and takes the member back aboard.
//
// Stepping out is not stepping back in. A member appears inside the airlock box of the ship
// that let them out, so a vessel that showed "U-Mm" at once would be taken straight back. The
// vessel appears with its seat only (one attachment to a parent, which no ship takes), and makes
// "U-Mm" after the first step at whose end it stands in no airlock box: the box that every ship
// with a crew airlock advertises on its attachment point "UMmu" for children (position x1, x2,
// y1; direction y2, z1, z2), taken in that ship's frame and strictly inside, as the ship's entry
// scan takes it, whether that airlock is open or closed. From then on it offers itself for good:
// walking back into an open airlock brings the member in. A vessel that appears where there is
// no airlock offers itself after its first step.
//
// A transfer vessel (named "UMmuT" and the ship it is meant for) never makes its own "U-Mm": the
// sending ship gives it one right after creating it, after the seat, and the vessel offers
// itself at once through that one, taking its numbers as the member's. Without it the sender has
// kept the member, so the vessel must never be taken. It also carries the record of its member
// from the transfer file, keeps it in its scenario lines and puts it back into the file while it
// waits (transfer_record.h).
//
// Scenario lines, after the simulator's own:
//   UMMUAGE 41          years, 1 to 140
//   UMMUPULSE 65        beats per minute, 0 to 180
//   UMMUVALUE 100       0 to 4000, kept for the ship that made the vessel
//   UMMUWEIGHT 74       kg, 5 to 300
//   UMMUEJECT 0         1 ejected, 0 left on EVA
//   UMMUMESH ummu/ummup the mesh name
//   UMMUSTEPPEDOUT 1    1 the vessel offers itself for entry (it has "U-Mm"), 0 not yet
//   UMMUWALK 0          1 walking forward, 0 standing, -1 walking back
//   UMMUTURN 0          1 turning right, 0 not turning, -1 turning left
//   UMMUJETS 0          the jets: 0 off, 1 rising, 2 hovering, 3 coming down
//   UMMUTRANSFER ...    a transfer vessel's record, and UMMUTRANSFERFROM its sender
//                       (transfer_record.h)
// Keys ignore letter case; a line whose value is not a whole number in range, or not a usable
// mesh name, changes nothing. A vessel loaded with UMMUSTEPPEDOUT 1 has "U-Mm" at once, wherever
// it stands; one loaded with 0 or without the line has not stepped out yet and follows the rule
// above (away from every airlock it offers itself after its first step).
//
// The member is moved by the suit's keys (addons/crew/suit.h): W, S, A, D and X walk and turn
// her while she stands, R, H and F fly her suit's jets; the HUD line says what she does.
#pragma once

#include "addons/crew/crew_record.h"
#include "addons/crew/suit.h"
#include "addons/crew/transfer_record.h"
#include "host/sdk.h"

class UMmu final : public VESSEL2 {
public:
    /// A crew vessel that carries the default member until class set-up reads its record.
    UMmu(OBJHANDLE hVessel, int flightmodel);

    /// Reads the record file written for this vessel, then defines a person in a suit (size, mass
    /// of member and suit, inertia, feet and their friction, mesh, the jets with their tank)
    /// with the attachment point for a parent "UMmuSeat"; "U-Mm" follows once it has stepped
    /// out. `cfg` is unused.
    void clbkSetClassCaps(FILEHANDLE cfg) override;
    /// Writes the simulator's own lines, then the member's and whether the vessel has stepped
    /// out.
    void clbkSaveState(FILEHANDLE scn) override;
    /// Reads the member's lines, which win over the record read at class set-up, and whether the
    /// vessel has stepped out, and hands every other line to the simulator; then shows the
    /// loaded member: "U-Mm" (made now when the vessel had stepped out), the mass and the mesh.
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override;
    /// Ends a hover or a descent once she stands; until the vessel offers itself for entry:
    /// takes a "U-Mm" that a sending ship gave it, or makes its own once it stands in no airlock
    /// box.
    void clbkPostStep(double simt, double simdt, double mjd) override;
    /// Carries out the controls for the coming step: the walk and the turn while she stands,
    /// the jets' level while they are on.
    void clbkPreStep(double simt, double simdt, double mjd) override;
    /// The suit's keys (ummu::SUIT_KEYS); 1 for a key of the suit, 0 for any other.
    int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override;
    /// One line of what she does (standing or walking, in the air, the jets and their
    /// propellant), and a hint while she falls with the jets off.
    void clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC) override;

    ummu::Member member;      ///< the crew member carried
    ummu::Controls controls;  ///< what she has been told to do
    /// A transfer vessel's record of its member; none for any other crew vessel.
    ummu::CarriedTransfer transfer;

private:
    // Hands the simulator what follows from the member: mass, "U-Mm" vectors, mesh.
    void show_member();
    // The vessel offers itself for entry from now on: it makes its own "U-Mm".
    void step_out();
    // When the vessel has not stepped out and its last attachment to a parent is a "U-Mm" that a
    // sending ship made: takes its numbers as the member's and counts as stepped out. True then.
    bool take_given_member();

    // The jets' thrust for the member: JET_THRUST_FACTOR times her weight on the Moon with a
    // full tank.
    double jet_thrust() const;
    // Whether the simulator has her landed, standing on her feet.
    bool standing() const;
    // Ends a hover or a descent: the jets go off (she stands).
    void jets_off_on_the_ground();

    bool stepped_out = false;  // "U-Mm" exists: the vessel offers itself for entry
    THRUSTER_HANDLE th_jets = nullptr;
    ummu::JetRegulator regulator;
    double held_up_time = 0;  ///< how long, coming down on the jets, she has not sunk, s
    ATTACHMENTHANDLE member_attachment = nullptr;  // "U-Mm" as this vessel made it; null for
                                                   // none or one that a sending ship made
    UINT mesh_index = 0;
    char mesh_shown[ummu::MESH_SIZE] = {};  // name of the mesh at mesh_index; empty: none yet
};
