// The simulator's own vessel, of which every class without a module is made: its class set-up
// hands the simulator the figures of the class's file through the SDK's operations, as a
// module's would, so the event log shows the same calls. It reads no scenario lines of its own
// (VESSEL2's reading hands every line to the simulator) and saves none (VESSEL2's saving writes
// the simulator's lines).
#include <algorithm>
#include <vector>

#include "host/sdk.h"
#include "sim/formats/class_config.h"
#include "sim/sdk/sdk.h"

namespace {

class FileVessel final : public VESSEL2 {
public:
    FileVessel(OBJHANDLE hVessel, int fmodel, const vek2sim::FileClassDef& def)
        : VESSEL2(hVessel, fmodel), def_(def) {}

    void clbkSetClassCaps(FILEHANDLE) override {
        SetSize(def_.size);
        SetEmptyMass(def_.mass);
        SetPMI(def_.pmi);
        SetCW(def_.cw[0], def_.cw[1], def_.cw[2], def_.cw[3]);
        SetCrossSections(def_.cross_sections);
        SetRotDrag(def_.rot_drag);
        SetSurfaceFrictionCoeff(def_.sliding_friction, def_.sliding_friction);
        // The static friction has no SDK call: the record takes it as it is.
        if (vek2sim::Vessel* v = vek2sim::vessel_of(GetHandle()))
            v->def.static_friction[0] = v->def.static_friction[1] = def_.static_friction;
        SetTouchdownPoints(def_.touchdown[0], def_.touchdown[1], def_.touchdown[2]);

        PROPELLANT_HANDLE tank = def_.tank > 0 ? CreatePropellantResource(def_.tank) : nullptr;
        std::vector<THRUSTER_HANDLE> thrusters;
        for (const vek2sim::FileThruster& t : def_.thrusters)
            thrusters.push_back(CreateThruster(t.pos, t.dir, t.max_thrust, tank, t.isp));
        // Each group once, in the order the file first names it, with its thrusters in file
        // order.
        std::vector<THGROUP_TYPE> made;
        for (const vek2sim::FileThruster& t : def_.thrusters) {
            if (std::find(made.begin(), made.end(), t.group) != made.end()) continue;
            made.push_back(t.group);
            std::vector<THRUSTER_HANDLE> members;
            for (size_t i = 0; i < def_.thrusters.size(); ++i)
                if (def_.thrusters[i].group == t.group) members.push_back(thrusters[i]);
            CreateThrusterGroup(members.data(), static_cast<int>(members.size()), t.group);
        }
    }

private:
    const vek2sim::FileClassDef& def_;  // the class's, which outlives its vessels
};

}  // namespace

namespace vek2sim {

VESSEL* file_vessel_init(OBJHANDLE hVessel, int flight_model) {
    const Vessel* v = vessel_of(hVessel);
    if (!v || !v->vclass || !v->vclass->file) return nullptr;
    return new FileVessel(hVessel, flight_model, *v->vclass->file);
}

void file_vessel_exit(VESSEL* vessel) {
    delete static_cast<FileVessel*>(vessel);
}

}  // namespace vek2sim
