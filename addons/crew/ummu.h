// UMmu: the walking astronaut of the crew add-on. A vessel of this class is one crew member
// outside a ship. The ship that lets the member out writes the member's record file and creates
// the vessel; the vessel shows the member to every ship through its last attachment point for a
// parent, "U-Mm", whose position vector is (age, pulse, weight). A ship whose airlock the vessel
// walks into reads that attachment and takes the member back aboard.
//
// Scenario lines, after the simulator's own:
//   UMMUAGE 41          years, 1 to 140
//   UMMUPULSE 65        beats per minute, 0 to 180
//   UMMUVALUE 100       0 to 4000, kept for the ship that made the vessel
//   UMMUWEIGHT 74       kg, 5 to 300
//   UMMUEJECT 0         1 ejected, 0 left on EVA
//   UMMUMESH ummu/ummup the mesh name
// Keys ignore letter case; a line whose value is not a whole number in range, or not a usable
// mesh name, changes nothing.
#pragma once

#include "addons/crew/crew_record.h"
#include "host/sdk.h"

class UMmu final : public VESSEL2 {
public:
    /// A crew vessel that carries the default member until class set-up reads its record.
    UMmu(OBJHANDLE hVessel, int flightmodel);

    /// Reads the record file (when it was written for this vessel), then defines a person in a
    /// suit: size, mass (the member's weight and the suit), inertia, feet, the mesh and the two
    /// attachment points for a parent, "UMmuSeat" then "U-Mm". `cfg` is unused.
    void clbkSetClassCaps(FILEHANDLE cfg) override;
    /// Writes the simulator's own lines, then the member's.
    void clbkSaveState(FILEHANDLE scn) override;
    /// Reads the member's lines, which win over the record read at class set-up, and hands every
    /// other line to the simulator; then shows the loaded member: the "U-Mm" vectors, the mass
    /// and the mesh.
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override;

    ummu::Member member;  ///< the crew member carried

private:
    // Hands the simulator what follows from the member: mass, "U-Mm" vectors, mesh.
    void show_member();

    ATTACHMENTHANDLE member_attachment = nullptr;  // "U-Mm"
    UINT mesh_index = 0;
    char mesh_shown[ummu::MESH_SIZE] = {};  // name of the mesh at mesh_index; empty: none yet
};
