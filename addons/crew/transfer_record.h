// What a transfer vessel carries besides its "U-Mm": the record of its member, as the sending
// ship wrote it to the transfer file "config\UMmutmpT.cfg" right before it made the vessel (the
// layout of the crew vessel record, crew_record.h; in a transfer the mesh field names the
// sending ship). The receiving ship takes the member from that file.
//
// One file serves every transfer, and the simulator folder that holds it serves every saved
// world: a world saved with a transfer under way and loaded after another world has written or
// taken a transfer of its own would find another member's record there, or none. So the vessel
// keeps its member's record in its own scenario lines, and while it exists it puts the record
// back into the file whenever the file does not hold it: when it is loaded, and at every step.
//
//   UMMUTRANSFER 41 65 100 74 UMmu_Capt-Ann Lee   age, pulse, value and weight, then the name
//                                                 field
//   UMMUTRANSFERFROM Alpha                        the sending ship
//
// A text is written with "%", every byte outside printable ASCII and a blank at either end as
// "%" and two hex digits, so that the line gives back every byte of the field.
#pragma once

#include <cstddef>

#include "host/sdk.h"

namespace ummu {

/// Host name of the transfer file.
constexpr const char* TRANSFER_FILE = "config\\UMmutmpT.cfg";
/// Bytes of a transfer record.
constexpr std::size_t TRANSFER_RECORD_SIZE = 104;

class CarriedTransfer {
public:
    /// At class set-up of a transfer vessel: takes the record that the transfer file holds, when
    /// it is one that a ship writes (the name field "UMmu_" and a label, ended within 38
    /// characters; age 0 to 120, pulse 0 to 140, value 0 to 4000; 0 in the last two fields). It
    /// is the vessel's only once `confirm` finds the member on its "U-Mm".
    void take_file();
    /// The sending ship's "U-Mm" (age, pulse, weight) has come: the record taken is this vessel's
    /// when it holds those numbers, age and pulse held to the record's ranges (41 and 60 outside
    /// them) as a ship writes them; otherwise it is dropped.
    void confirm(const VECTOR3& carried);
    /// True while the vessel carries its member's record.
    bool carried() const;
    /// Writes the record's lines; nothing when the vessel carries none.
    void save(FILEHANDLE scn) const;
    /// Reads a line of the record; true for such a key, whether or not its value was taken. A
    /// whole UMMUTRANSFER line makes the vessel carry that record.
    bool read_line(const char* line);
    /// Writes the record into the transfer file unless the file holds it already.
    void keep_file() const;

private:
    // NONE: no record; TAKEN: the file's, until "U-Mm" comes; CONFIRMED: that one, with the
    // member on "U-Mm"; LOADED: the one of the vessel's lines.
    enum class State { NONE, TAKEN, CONFIRMED, LOADED };
    State state_ = State::NONE;
    unsigned char record_[TRANSFER_RECORD_SIZE] = {};
    unsigned char loaded_[TRANSFER_RECORD_SIZE] = {};  // what the lines gave so far
};

}  // namespace ummu
