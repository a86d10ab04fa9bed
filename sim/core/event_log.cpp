/*
 * Picks out recorded events by vessel name, in recording order, adding no trailing space when
 * arguments are empty.
 */
#include "sim/core/event_log.h"

namespace vek2sim {

std::vector<std::string> EventLog::calls(const std::string& vessel) const {
    std::vector<std::string> out;
    for (const HostEvent& e : events_) {
        if (!vessel.empty() && e.vessel != vessel) continue;
        out.push_back(e.args.empty() ? e.call : e.call + " " + e.args);
    }
    return out;
}

}  // namespace vek2sim
