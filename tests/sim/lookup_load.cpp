// Starts a world of N test vessels from a scenario and runs it, for the test that counts the
// instructions this takes (world_test.cpp, "StartingGrowsNearLinearlyWithTheVessels"). Each
// vessel, once complete, looks itself up the ways a module does; in the first step every other
// vessel deletes itself; the world is saved, and steps once more.
//
//   lookup_load N
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/sdk.h"
#include "sim/formats/scenario.h"
#include "support/sim_world.h"

namespace {

class Probe final : public VESSEL2 {
public:
    Probe(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}

    void clbkPostCreation() override {
        const OBJHANDLE self = GetHandle();
        char name[64];
        oapiGetObjectName(self, name, sizeof name);
        const int count = static_cast<int>(oapiGetVesselCount());
        if (oapiGetObjectByName(name) != self || oapiGetVesselInterface(self) != this ||
            oapiGetVesselByIndex(count - 1) == nullptr || oapiGetFocusObject() == nullptr)
            std::abort();
    }
    void clbkPostStep(double, double, double) override {
        if (doomed) oapiDeleteVessel(GetHandle());
    }

    bool doomed = false;
};

}  // namespace

// The part whose instructions are counted (valgrind's --toggle-collect names it).
extern "C" __attribute__((noinline)) int lookup_load_run(int n) {
    vek2test::SimWorld sim;
    sim.world.events().enable(false);
    sim.add_class(
        "Probe", "ProbeModule", [](OBJHANDLE h, int fm) -> VESSEL* { return new Probe(h, fm); },
        [](VESSEL* v) { delete static_cast<Probe*>(v); });
    std::string text;
    for (int i = 0; i < n; ++i) text += "vessel V" + std::to_string(i) + " Probe\nend\n";
    text += "focus V" + std::to_string(n - 1) + "\n";
    vek2sim::Scenario scenario;
    vek2sim::Error error;
    if (!vek2sim::parse_scenario("many.scn", text, scenario, error) ||
        !vek2sim::load_scenario(sim.world, scenario, error)) {
        std::fprintf(stderr, "%s\n", error.text().c_str());
        return 1;
    }
    for (size_t i = 0; i < sim.world.vessels().size(); i += 2)
        static_cast<Probe*>(sim.world.vessels()[i]->iface)->doomed = true;
    sim.world.step(0.1);
    const std::string saved = vek2sim::save_scenario(sim.world);
    sim.world.step(0.1);
    return static_cast<int>(sim.world.vessels().size()) == n / 2 && !saved.empty() ? 0 : 1;
}

int main(int argc, char** argv) {
    const int n = argc == 2 ? std::atoi(argv[1]) : 0;
    if (n < 2) {
        std::fprintf(stderr, "usage: lookup_load N (2 or more vessels)\n");
        return 2;
    }
    return lookup_load_run(n);
}
