#include "sim/core/bodies.h"

#include <algorithm>
#include <cmath>

#include "sim/core/text.h"

namespace vek2sim {

const Body* BodyTable::named(std::string_view name) const {
    for (const auto& b : bodies_)
        if (iequals(b->name, name)) return b.get();
    return nullptr;
}

const Body* BodyTable::of(OBJHANDLE h) const {
    for (const auto& b : bodies_)
        if (b->handle == h) return b.get();
    return nullptr;
}

double air_density(const Body& body, double height) {
    if (!(body.air.density > 0)) return 0;
    return body.air.density * std::exp(-std::max(height, 0.0) / body.air.scale_height);
}

}  // namespace vek2sim
