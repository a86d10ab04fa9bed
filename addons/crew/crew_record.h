// The crew member that a crew vessel carries, and the record file through which the vessel that
// lets the member out hands it over.
//
// The record is the 104 bytes that a vessel writes to "config\UMmutmp.cfg" right before it
// creates a crew vessel; the crew vessel reads it at class set-up:
//
//   offset  size  field
//        0    40  crew vessel name, zero-terminated: "UMmu_" and the member's label, blanks kept
//       40    40  mesh name, zero-terminated
//       80     4  age, years
//       84     4  pulse, beats per minute
//       88     4  value, an integer that the creating vessel hands every crew vessel
//       92     4  weight, kg
//       96     4  0
//      100     4  eject flag: 1 for an ejected member, 0 after an EVA
//
// Integers are int32, little-endian; bytes after a text's terminator carry no meaning.
#pragma once

#include <cstddef>
#include <string>

namespace ummu {

/// Host name of the record file.
constexpr const char* RECORD_FILE = "config\\UMmutmp.cfg";
/// Bytes of a record; a shorter file holds no record.
constexpr std::size_t RECORD_SIZE = 104;
/// Bytes of the mesh name field, its terminator included.
constexpr std::size_t MESH_SIZE = 40;
/// The mesh of a member whose record names none: the passenger's.
constexpr const char* DEFAULT_MESH = "ummu/ummu";

/// One crew member as the crew vessel carries it.
struct Member {
    int age;               ///< years
    int pulse;             ///< beats per minute
    int weight;            ///< kg
    int value;             ///< the creating vessel's value, kept and handed on unread
    int eject;             ///< 1 ejected, 0 left on EVA
    char mesh[MESH_SIZE];  ///< mesh name, zero-terminated, printable ASCII, never empty
};

/// One number of the member: its scenario key, where the record keeps it, the values it may
/// take and the one it takes when it has none in that range.
struct NumberField {
    const char* key;
    std::size_t offset;  ///< bytes into the record
    int min, max;        ///< accepted range, both ends included
    int fallback;
    int Member::*field;
};

// The ranges are those of a crew roster (age 1 to 140, pulse 0 to 180, weight 5 to 300 kg);
// the fallbacks are the age and pulse that a record gets for a number out of range, the weight
// of a member added by hand, and the value that a creating vessel hands out by default.
// clang-format off
constexpr NumberField NUMBER_FIELDS[] = {
    // key           offset  min   max  fallback  field
    {"UMMUAGE",        80,    1,   140,    41,    &Member::age},
    {"UMMUPULSE",      84,    0,   180,    60,    &Member::pulse},
    {"UMMUVALUE",      88,    0,  4000,   100,    &Member::value},
    {"UMMUWEIGHT",     92,    5,   300,    70,    &Member::weight},
    {"UMMUEJECT",     100,    0,     1,     0,    &Member::eject},
};
// clang-format on
/// Scenario key of the mesh name.
constexpr const char* MESH_KEY = "UMMUMESH";

/// The member that a crew vessel carries when it has no record: every number at its fallback
/// and the passenger's mesh.
Member default_member();

/// True when `text` is a usable mesh name: 1 to MESH_SIZE - 1 printable ASCII characters, no
/// blank at either end (a scenario line could not bring those back).
bool valid_mesh(const char* text);

// A record is this vessel's when its name field (blanks written as "_") is the vessel's name, or
// the start of it followed by digits (the number that made the name unique); a name field that
// is full (38 characters, what a ship writes at most) holds the start of a longer name, which may
// go on with anything.

/// Reads the member of a record file written for the vessel `vessel_name`: a number out of range
/// takes its fallback, an unusable mesh the default one. False, with `out` the default member,
/// for too few bytes or a record of another vessel.
bool read_record(const std::string& bytes, const char* vessel_name, Member& out);

}  // namespace ummu
