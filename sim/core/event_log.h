// The host's event log: the calls a module makes and the callbacks the simulator makes, in order,
// for tests that must see order or arguments. Off unless a test switches it on, so a normal run
// pays nothing for it.
#pragma once

#include <string>
#include <vector>

namespace vek2sim {

/// One call: the vessel it concerns, the operation's name and its arguments as text.
struct HostEvent {
    std::string vessel;
    std::string call;
    std::string args;
};

class EventLog {
public:
    void enable(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    void clear() { events_.clear(); }

    /// Records a call when the log is on.
    void record(const std::string& vessel, const char* call, std::string args = {}) {
        if (enabled_) events_.push_back({vessel, call, std::move(args)});
    }
    const std::vector<HostEvent>& events() const { return events_; }

    /// The calls recorded, as "CALL" or "CALL ARGS" texts, of one vessel (empty: all vessels).
    std::vector<std::string> calls(const std::string& vessel = {}) const;

private:
    bool enabled_ = false;
    std::vector<HostEvent> events_;
};

}  // namespace vek2sim
