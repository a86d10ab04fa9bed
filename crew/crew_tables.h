// The crew code's own tables and limits, shared by its source files: the built-in function codes,
// and the ranges that members' numbers are held to on each path into and out of the roster.
#pragma once

namespace crew {

/// A row of the function-code tables: code, description, crew vessel mesh.
struct CrewIdRow {
    const char* code;
    const char* description;
    const char* mesh;
};

/// Entry 0 of every table: no code, a passenger in the plain suit.
extern const CrewIdRow PASSENGER_ENTRY;

/// The built-in codes, appended after the loaded ones while the table holds 14 entries or fewer.
constexpr int BUILTIN_FUNCTION_CODE_COUNT = 16;
extern const CrewIdRow BUILTIN_FUNCTION_CODES[BUILTIN_FUNCTION_CODE_COUNT];
constexpr int BUILTINS_UP_TO_COUNT = 14;

/// An inclusive range.
struct Range {
    int lo, hi;
    constexpr bool holds(int v) const { return v >= lo && v <= hi; }
};

/// What add_member holds a member's numbers to (years, beats per minute, kg).
constexpr Range MEMBER_AGE = {1, 140};
constexpr Range MEMBER_PULSE = {0, 180};
constexpr Range MEMBER_WEIGHT = {5, 300};

/// What a scenario line's numbers must lie in; a line outside is dropped whole.
constexpr Range LINE_AGE = {1, 140};
constexpr Range LINE_PULSE = {1, 180};
constexpr Range LINE_WEIGHT = {5, 300};

/// A number written into the crew vessel record: outside its range it is written as `fallback`.
struct RecordLimit {
    Range range;
    int fallback;
    constexpr int apply(int v) const { return range.holds(v) ? v : fallback; }
};
constexpr RecordLimit RECORD_AGE_LIMIT = {{0, 120}, 41};
constexpr RecordLimit RECORD_PULSE_LIMIT = {{0, 140}, 60};
constexpr RecordLimit RECORD_VALUE_LIMIT = {{0, 4000}, 100};

/// The plain suit, and the override text that lets the function code choose the suit.
constexpr const char* DEFAULT_EVA_MESH = "ummu/ummu";
constexpr const char* EVA_MESH_FROM_CODE = "UMmu\\UMMu";

}  // namespace crew
