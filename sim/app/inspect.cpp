/*
 * Collects what write_vessel_definition writes in a fresh JsonWriter and returns its text.
 */
#include "sim/app/inspect.h"

#include "sim/app/vessel_json.h"
#include "sim/formats/json.h"

namespace vek2sim {

std::string describe_vessel(const Vessel& v) {
    JsonWriter j;
    write_vessel_definition(j, v);
    return j.str();
}

}  // namespace vek2sim
