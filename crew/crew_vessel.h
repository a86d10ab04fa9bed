// What the making of crew vessels and transfer vessels shares, inside the crew code: the bytes of
// the 104-byte record, and the last steps that give a new vessel of the class "UMmu" its name
// and orientation.
#pragma once

#include "crew/crew_manager.h"
#include "host/sdk.h"

namespace crew {

/// Writes `value` as a little-endian int32 at `at`.
void put_int32(unsigned char* at, int value);
/// The little-endian int32 at `at`.
int get_int32(const unsigned char* at);
/// Writes `text` into the 40-byte record field at `at`: at most 38 characters, zero-filled.
void put_record_text(unsigned char* at, const char* text);
/// Writes the record's numbers from offset 80 on: age, pulse, value, weight, 0, eject flag.
void put_record_numbers(unsigned char* record, int age, int pulse, int value, int weight,
                        int eject_flag);

/// A number that another vessel hands over as a double (advertised free seats, an arriving
/// member's age): cut toward zero and held to the range of int; 0 for a value that is no number,
/// so that whatever another module wrote converts safely.
int cut_to_int(double v);

// A name that is taken gets the first free number of name1 to name399 (the last when all are).

/// Makes the vessel of class "UMmu" named `name` (blanks as "_", numbered on a clash) with status
/// `vs`, turned further by `rotation` (radians about x, then y, then z; null for none). Its
/// handle, or null when the simulator made none.
OBJHANDLE create_crew_vessel(char (&name)[CREW_VESSEL_NAME_SIZE], const VESSELSTATUS& vs,
                             const VECTOR3* rotation);

}  // namespace crew
