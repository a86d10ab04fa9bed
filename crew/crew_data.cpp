// The module-wide crew data and the function-code tables: the passenger entry that every table
// starts with, and the built-in codes, in the order they are appended.
#include "crew/crew_data.h"

#include <cstring>

#include "crew/crew_tables.h"

namespace crew {
namespace {

CrewModuleData g_module_data = {};

}  // namespace

// clang-format off
const CrewIdRow PASSENGER_ENTRY = {"", "passenger", "ummu/ummu"};

const CrewIdRow BUILTIN_FUNCTION_CODES[BUILTIN_FUNCTION_CODE_COUNT] = {
    {"Capt", "pilot",              "ummu/ummup"},
    {"Ast",  "astronaut",          "ummu/ummu"},
    {"Sec",  "security",           "ummu/ummuSEC"},
    {"Vip",  "vip",                "ummu/ummuVIP"},
    {"Sci",  "scientist",          "ummu/ummuSCI"},
    {"Bio",  "biologist",          "ummu/ummuSCI"},
    {"Doc",  "doctor",             "ummu/ummuMED"},
    {"Geo",  "geologist",          "ummu/ummuSCI"},
    {"Exo",  "exobiologist",       "ummu/ummuSCI"},
    {"Clim", "climatologist",      "ummu/ummuSCI"},
    {"APhy", "astrophysicist",     "ummu/ummuSCI"},
    {"Chem", "chemist",            "ummu/ummuSCI"},
    {"Eng",  "engineer",           "ummu/ummuTECH"},
    {"Min",  "miner",              "ummu/ummuTECH"},
    {"Tech", "technician",         "ummu/ummuTECH"},
    {"Spe",  "mission specialist", "ummu/ummuTECH"},
};
// clang-format on

CrewModuleData& module_data() {
    return g_module_data;
}

void detail::reset() {
    std::memset(&g_module_data, 0, sizeof g_module_data);
}

}  // namespace crew
