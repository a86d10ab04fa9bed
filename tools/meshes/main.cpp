// vek2_meshes BUILD_ROOT OUTPUT_ROOT: writes the meshes of VEK2 and of the crew vessel into the
// simulator folder OUTPUT_ROOT, as glTF files named after the host's mesh names.
//
// The class data comes from where the simulator holds it: one VEK2 and one crew vessel are made
// in an empty world, from the modules and class files of the built simulator folder BUILD_ROOT
// (copied into a scratch folder first, so that nothing is left in it), as "vek2sim inspect"
// does; the moving parts come from the animation catalogue; the crew vessel's suits from the
// crew's function-code table. The crew meshes ("ummu/...") go into the crew add-on's own folder
// under meshes, where its version file is, matched ignoring case as the platform matches names.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "crew/crew_data.h"
#include "crew/crew_tables.h"
#include "host/platform/platform.h"
#include "sim/core/bodies.h"
#include "sim/core/flight_log.h"
#include "sim/core/world.h"
#include "sim/formats/bodies_table.h"
#include "sim/formats/class_config.h"
#include "tools/meshes/vek2_layout.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* USAGE = "usage: vek2_meshes BUILD_ROOT OUTPUT_ROOT";

int fail(const std::string& what) {
    std::fprintf(stderr, "vek2_meshes: %s\n", what.c_str());
    return 2;
}

// The folder of a host file name, without its last component ("meshes\UMmu").
std::string folder_of(const std::string& host_name) {
    return host_name.substr(0, host_name.find_last_of("\\/"));
}

// The suits that the crew's function codes name, each once, the passenger's first.
std::vector<std::string> suit_meshes() {
    std::vector<std::string> names = {crew::PASSENGER_ENTRY.mesh};
    for (const crew::CrewIdRow& row : crew::BUILTIN_FUNCTION_CODES) {
        bool known = false;
        for (const std::string& n : names) known = known || n == row.mesh;
        if (!known) names.push_back(row.mesh);
    }
    return names;
}

// Writes every mesh into the simulator folder that is the working folder.
bool write_meshes(const std::vector<meshes::Mesh>& list) {
    std::error_code ec;
    fs::create_directories(platform::native_path(folder_of(crew::ADDON_VERSION_FILE)), ec);
    for (const meshes::Mesh& m : list) {
        const std::string path = platform::native_path(meshes::mesh_file(m.name));
        fs::create_directories(fs::path(path).parent_path(), ec);
        std::string error;
        if (!platform::write_file(path.c_str(), meshes::to_gltf(m), &error)) {
            fail(path + ": " + error);
            return false;
        }
        std::printf("%s\n", path.c_str());
    }
    return true;
}

// Makes the meshes from a VEK2 and a crew vessel in an empty world of the simulator folder
// that is the working folder.
bool make_meshes(std::vector<meshes::Mesh>& out) {
    vek2sim::Error error;
    std::vector<vek2sim::Body> bodies;
    if (!vek2sim::load_bodies(bodies, error)) return fail(error.text()), false;
    vek2sim::ClassRegistry classes;
    vek2sim::FlightLog log(nullptr);
    vek2sim::World world(log, classes, bodies);
    const vek2sim::Vessel* vek2 = world.create_vessel("VEK2", "VEK2", error);
    if (!vek2) return fail(error.text()), false;
    const vek2sim::Vessel* ummu = world.create_vessel("UMmu", "UMmu", error);
    if (!ummu) return fail(error.text()), false;
    out = meshes::vek2_meshes(vek2->def);
    int suit = 0;
    for (const std::string& name : suit_meshes())
        out.push_back(meshes::crew_mesh(ummu->def, name, suit++));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail(USAGE);
    const std::string start = platform::working_folder();
    const fs::path build_root = fs::absolute(argv[1]);
    const fs::path output = fs::absolute(argv[2]);

    std::error_code ec;
    const fs::path scratch =
        fs::temp_directory_path(ec) /
        ("vek2-meshes-" + std::to_string(static_cast<unsigned long>(
                              fs::file_time_type::clock::now().time_since_epoch().count())));
    if (ec || !fs::create_directories(scratch, ec))
        return fail(scratch.string() + ": cannot make the scratch folder");
    for (const char* folder : {"config", "modules"})
        fs::copy(build_root / folder, scratch / folder, fs::copy_options::recursive, ec);

    std::vector<meshes::Mesh> list;
    bool ok = !ec && platform::set_working_folder(scratch.string()) && make_meshes(list);
    if (ec) fail(build_root.string() + ": " + ec.message());
    platform::set_working_folder(start);
    fs::remove_all(scratch, ec);
    if (!ok) return 2;

    fs::create_directories(output, ec);
    if (!platform::set_working_folder(output.string()))
        return fail(output.string() + ": cannot enter");
    ok = write_meshes(list);
    platform::set_working_folder(start);
    return ok ? 0 : 2;
}
