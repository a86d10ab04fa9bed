// What the making of crew vessels and transfer vessels shares, inside the crew code: the bytes of
// the 104-byte record, the last steps that give a new vessel of the class "UMmu" its name and
// orientation, and how a transfer vessel and its record are known.
#pragma once

#include <string>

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

// --- Transfer vessels ------------------------------------------------------------------------

/// Characters of another vessel's name that the crew code reads.
constexpr int OBJECT_NAME_SIZE = 95;

/// True when `v`, named `name`, is a transfer vessel as the entry scan knows one: of a class
/// starting with "UMmu", with at least two attachments to a parent, named "UMmuT" and the name
/// of the vessel it is meant for.
bool is_transfer_vessel(const VESSEL& v, const char* name);
/// Whether the simulation holds any transfer vessel, for a simulation of `count` vessels: a walk
/// over them once a step, shared by every vessel that asks in that step.
bool any_transfer_vessel(int count);
/// Counts a crew manager made ready: a survey taken before it is taken again.
void note_crew_manager_made();
/// True when `addressee` (a transfer vessel's name after "UMmuT") is meant for the vessel named
/// `vessel_name`: the sender writes "_" for a blank and cuts the whole name to 38 characters.
bool names_vessel(const char* addressee, const char* vessel_name);
/// The transfer file's first 104 bytes into `bytes`; false when it holds fewer.
bool read_transfer_file(std::string& bytes);
/// True when the 104 `bytes` are the record that a sender writes for the member that
/// `transfer_vessel` carries on its "U-Mm".
bool record_of(const unsigned char* bytes, const VESSEL& transfer_vessel);

}  // namespace crew
