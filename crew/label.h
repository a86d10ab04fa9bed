// A member's label: the function code and the name in one text, "CODE-NAME", or the name alone
// for a member without a code. Two texts carry one, each in its own form:
//
// - a crew vessel's name, "UMmu_" and the label with every blank as "_". A code that holds "-",
//   "_" or a byte outside printable ASCII is written escaped and followed by "--"
//   (UMmu_A%2DB--Ann_Lee for the code "A-B"), so every name comes back whole: "UMmu_", an escaped
//   code of 4 bytes, "--" and a name of 25 make 44 characters.
// - a transfer record's name field, "UMmu_" and the label as it is, blanks and every byte of the
//   code kept: a binary field carries them all, and a name never holds a "-" (only letters, digits
//   and blanks), so the name is what follows the last "-". It fits the field's 38 characters.
//
// Both read a label of the plain form, one separator between a code without "-" and the name, as
// the code before that "-" (its first 4 characters) and up to 25 characters of name after it.
#pragma once

#include <cstddef>

#include "crew/crew_manager.h"

namespace crew::label {

/// Characters of the longest label in a crew vessel's name: an escaped code, "--", a name.
constexpr int VESSEL_LABEL_CHARS = 3 * FUNCTION_CHARS + 2 + NAME_CHARS;
/// Characters of the longest label in a transfer record: a code, "-", a name.
constexpr int RECORD_LABEL_CHARS = FUNCTION_CHARS + 1 + NAME_CHARS;
constexpr int VESSEL_LABEL_SIZE = VESSEL_LABEL_CHARS + 1;
constexpr int RECORD_LABEL_SIZE = RECORD_LABEL_CHARS + 1;

/// The label of the member with `code` (null or empty: none) and `name` for a crew vessel's name,
/// blanks still blanks (the vessel's name writes them as "_").
void for_vessel_name(const char* code, const char* name, char (&out)[VESSEL_LABEL_SIZE]);
/// The label of that member for a transfer record's name field.
void for_record(const char* code, const char* name, char (&out)[RECORD_LABEL_SIZE]);

/// The member that a label gives back: code (at most 4 characters) and name (at most 25).
struct Member {
    char code[FUNCTION_SIZE] = {};
    char name[NAME_CHARS + 1] = {};
};

/// Reads the label of a crew vessel's name, its "_" already turned into blanks; a number that
/// made the name unique is part of the name.
Member from_vessel_name(const char* label);
/// Reads the label of a transfer record's name field.
Member from_record(const char* label);

}  // namespace crew::label
