// The crew add-on's vessel class UMmu, through the real host and the module library as vek2sim
// loads it: what a crew vessel reads from its record file, what it shows to the ships around it
// (its attachment points for a parent), and its scenario lines.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/platform/platform.h"
#include "host/sdk.h"
#include "sim/scenario.h"
#include "support/sim_world.h"

namespace {

constexpr double SUIT_MASS = 80.0;  // kg, carried on top of the member's weight

// A record file as a ship writes it before it lets a member out, built byte by byte.
class RecordBytes {
public:
    RecordBytes() : bytes_(104, '\0') {}
    RecordBytes& text(std::size_t offset, const std::string& t) {
        bytes_.replace(offset, t.size(), t);
        return *this;
    }
    // Low byte first.
    RecordBytes& int32(std::size_t offset, std::int32_t value) {
        const auto u = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Ann Lee, pilot: the vessel UMmu_Capt-Ann_Lee; age 38, pulse 65, value 100, weight 74 kg.
RecordBytes ann_lee() {
    return RecordBytes()
        .text(0, "UMmu_Capt-Ann Lee")
        .text(40, "ummu/ummup")
        .int32(80, 38)
        .int32(84, 65)
        .int32(88, 100)
        .int32(92, 74)
        .int32(96, 0)
        .int32(100, 0);
}

constexpr const char* ANN = "UMmu_Capt-Ann_Lee";

// A simulator folder with the add-on's module under the platform's file name and its class
// configuration, copied from the build's simulator folder.
class CrewAddon : public ::testing::Test {
protected:
    CrewAddon() {
        const std::string module = platform::native_path("modules\\UMmu.dll");
        const std::string cfg = platform::native_path("config\\vessels\\UMmu.cfg");
        for (const std::string& file : {module, cfg}) {
            const std::filesystem::path to = std::filesystem::path(sim.folder.path()) / file;
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy_file(std::string(VEK2_TEST_ROOT "/") + file, to);
        }
    }

    void write_record(const std::string& bytes) { sim.folder.write("config/UMmutmp.cfg", bytes); }

    vek2sim::Vessel& create(const std::string& name) {
        vek2sim::Vessel& v = sim.create(name, "UMmu");
        EXPECT_NE(v.vclass->module->handle, nullptr) << "the module library was not loaded";
        return v;
    }

    bool load(const std::string& text, vek2sim::Error& error) {
        vek2sim::Scenario scn;
        return vek2sim::parse_scenario("crew.scn", text, scn, error) &&
               vek2sim::load_scenario(sim.world, scn, error);
    }

    vek2test::SimWorld sim;
};

// The member as a ship reads it: the last attachment point for a parent.
struct Carried {
    std::string id;
    VECTOR3 pos, dir, rot;
};
Carried last_to_parent(OBJHANDLE h) {
    VESSEL* v = oapiGetVesselInterface(h);
    Carried c{};
    if (!v || v->AttachmentCount(true) == 0) return c;
    ATTACHMENTHANDLE a = v->GetAttachmentHandle(true, v->AttachmentCount(true) - 1);
    if (!a) return c;
    c.id = v->GetAttachmentId(a);
    v->GetAttachmentParams(a, c.pos, c.dir, c.rot);
    return c;
}

// The name of the mesh that shows, or empty when none does.
std::string shown_mesh(const vek2sim::Vessel& v) {
    std::string shown;
    for (const vek2sim::MeshEntry& m : v.def.meshes)
        if (m.visibility != MESHVIS_NEVER && m.mesh) shown = m.mesh->name;
    return shown;
}

TEST_F(CrewAddon, CrewVesselCarriesTheRecordsMemberInItsLastAttachmentToAParent) {
    write_record(ann_lee().bytes());
    vek2sim::Vessel& v = create(ANN);
    VESSEL* iface = oapiGetVesselInterface(v.handle);
    ASSERT_NE(iface, nullptr);

    // Two attachment points for a parent, the seat first; none for children.
    ASSERT_EQ(iface->AttachmentCount(true), 2u);
    EXPECT_EQ(iface->AttachmentCount(false), 0u);
    EXPECT_STREQ(iface->GetAttachmentId(iface->GetAttachmentHandle(true, 0)), "UMmuSeat");
    const Carried c = last_to_parent(v.handle);
    EXPECT_EQ(c.id, "U-Mm");
    EXPECT_EQ(c.pos.x, 38.0);  // age
    EXPECT_EQ(c.pos.y, 65.0);  // pulse
    EXPECT_EQ(c.pos.z, 74.0);  // weight, kg
    for (double d : {c.dir.x, c.dir.y, c.dir.z, c.rot.x, c.rot.y, c.rot.z}) EXPECT_EQ(d, 0.0);

    EXPECT_EQ(v.def.empty_mass, 74.0 + SUIT_MASS);
    EXPECT_EQ(shown_mesh(v), "ummu/ummup");
    EXPECT_LT(v.def.size, 2.0);  // a person, not a ship
    EXPECT_GT(v.def.size, 0.0);
}

// What a crew vessel carries for a record file of each kind.
struct RecordCase {
    const char* name;
    const char* vessel;
    std::optional<std::string> record;  // none: no file
    int age, pulse, weight;
    const char* mesh;
};

// The defaults: age 41, pulse 60, weight 70 kg, the passenger's mesh ummu/ummu.
std::vector<RecordCase> record_cases() {
    const std::string ann = ann_lee().bytes();
    return {
        {"no_file", ANN, std::nullopt, 41, 60, 70, "ummu/ummu"},
        {"file_one_byte_short", ANN, ann.substr(0, 103), 41, 60, 70, "ummu/ummu"},
        {"empty_file", ANN, std::string(), 41, 60, 70, "ummu/ummu"},
        // A record left by an earlier EVA belongs to another member.
        {"record_of_another_vessel", "UMmu_Bob", ann, 41, 60, 70, "ummu/ummu"},
        {"name_field_not_terminated", ANN, ann_lee().text(0, std::string(40, 'U')).bytes(), 41, 60,
         70, "ummu/ummu"},
        // The ship numbers a name that another vessel holds.
        {"numbered_vessel_name", "UMmu_Capt-Ann_Lee12", ann, 38, 65, 74, "ummu/ummup"},
        {"name_followed_by_more_than_a_number", "UMmu_Capt-Ann_Lee_2", ann, 41, 60, 70,
         "ummu/ummu"},
        {"range_ends_low", ANN, ann_lee().int32(80, 1).int32(84, 0).int32(92, 5).bytes(), 1, 0, 5,
         "ummu/ummup"},
        {"range_ends_high", ANN, ann_lee().int32(80, 140).int32(84, 180).int32(92, 300).bytes(),
         140, 180, 300, "ummu/ummup"},
        {"numbers_out_of_range_take_the_defaults", ANN,
         ann_lee().int32(80, 141).int32(84, -1).int32(92, 4).bytes(), 41, 60, 70, "ummu/ummup"},
        {"weight_out_of_range_high", ANN, ann_lee().int32(92, 301).bytes(), 38, 65, 70,
         "ummu/ummup"},
        {"empty_mesh", ANN, ann_lee().text(40, std::string(10, '\0')).bytes(), 38, 65, 74,
         "ummu/ummu"},
        {"mesh_with_a_control_character", ANN, ann_lee().text(40, "ummu/\nx").bytes(), 38, 65, 74,
         "ummu/ummu"},
        {"mesh_field_not_terminated", ANN, ann_lee().text(40, std::string(40, 'm')).bytes(), 38, 65,
         74, "ummu/ummu"},
    };
}

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordRead : public CrewAddon, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordRead, CarriesTheRecordedMemberOrTheDefaults) {
    const RecordCase& c = GetParam();
    if (c.record) write_record(*c.record);
    vek2sim::Vessel& v = create(c.vessel);
    const Carried carried = last_to_parent(v.handle);
    EXPECT_EQ(oapiGetVesselInterface(v.handle)->AttachmentCount(true), 2u);
    EXPECT_EQ(carried.id, "U-Mm");
    EXPECT_EQ(carried.pos.x, c.age);
    EXPECT_EQ(carried.pos.y, c.pulse);
    EXPECT_EQ(carried.pos.z, c.weight);
    EXPECT_EQ(v.def.empty_mass, c.weight + SUIT_MASS);
    EXPECT_EQ(shown_mesh(v), c.mesh);
}

INSTANTIATE_TEST_SUITE_P(Records, RecordRead, ::testing::ValuesIn(record_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Nobody lost: a crew vessel saved in a scenario comes back as the same member, even when the
// record file has since been written for another member of the same name.
TEST_F(CrewAddon, SavedMemberComesBackOverAStaleRecord) {
    write_record(ann_lee().int32(100, 1).int32(88, 250).bytes());  // ejected, value 250
    vek2sim::Vessel& first = create(ANN);
    VESSELSTATUS landed{};
    landed.status = 1;
    landed.rbody = first.body->handle;
    landed.vdata[0] = _V(0.25, -0.5, 1.0);  // radians
    sim.world.apply_status(first, landed);
    const std::string saved = vek2sim::save_scenario(sim.world);
    for (const char* line : {"  UMMUAGE 38\n", "  UMMUPULSE 65\n", "  UMMUVALUE 250\n",
                             "  UMMUWEIGHT 74\n", "  UMMUEJECT 1\n", "  UMMUMESH ummu/ummup\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " not in\n" << saved;
    ASSERT_TRUE(sim.world.delete_vessel(first));

    // Another Ann Lee went out since: age 50, pulse 90, value 100, weight 95, the security mesh.
    write_record(
        ann_lee().text(40, "ummu/ummuSEC").int32(80, 50).int32(84, 90).int32(92, 95).bytes());
    vek2sim::Error error;
    ASSERT_TRUE(load(saved, error)) << error.text();
    vek2sim::Vessel* again = sim.world.find(ANN);
    ASSERT_NE(again, nullptr);
    const Carried c = last_to_parent(again->handle);
    EXPECT_EQ(c.id, "U-Mm");
    EXPECT_EQ(c.pos.x, 38.0);
    EXPECT_EQ(c.pos.y, 65.0);
    EXPECT_EQ(c.pos.z, 74.0);
    EXPECT_EQ(oapiGetVesselInterface(again->handle)->AttachmentCount(true), 2u);
    EXPECT_EQ(again->def.empty_mass, 74.0 + SUIT_MASS);
    EXPECT_EQ(shown_mesh(*again), "ummu/ummup");
    // The host's own lines went on to the host: the vessel stands where it stood.
    EXPECT_EQ(again->status, 1);
    EXPECT_NEAR(again->longitude, 0.25, 1e-6);
    // Saved again, the block is the same.
    EXPECT_EQ(vek2sim::save_scenario(sim.world), saved);
}

// One member line in the block of a vessel made from Ann Lee's record (age 38, pulse 65,
// weight 74 kg, mesh ummu/ummup): what the vessel carries afterwards.
struct LineCase {
    const char* name;
    const char* line;
    int age, pulse, weight;
    const char* mesh;
};

const LineCase LINE_CASES[] = {
    {"age_high_end", "UMMUAGE 140", 140, 65, 74, "ummu/ummup"},
    {"key_in_lower_case_age_low_end", "ummuage 1", 1, 65, 74, "ummu/ummup"},
    {"age_0_refused", "UMMUAGE 0", 38, 65, 74, "ummu/ummup"},
    {"pulse_0", "UMMUPULSE 0", 38, 0, 74, "ummu/ummup"},
    {"pulse_181_refused", "UMMUPULSE 181", 38, 65, 74, "ummu/ummup"},
    {"weight_5", "UMMUWEIGHT 5", 38, 65, 5, "ummu/ummup"},
    {"weight_301_refused", "UMMUWEIGHT 301", 38, 65, 74, "ummu/ummup"},
    {"weight_not_whole_refused", "UMMUWEIGHT 74.5", 38, 65, 74, "ummu/ummup"},
    {"weight_without_value_refused", "UMMUWEIGHT", 38, 65, 74, "ummu/ummup"},
    {"weight_beyond_any_int_refused", "UMMUWEIGHT 99999999999999999999", 38, 65, 74, "ummu/ummup"},
    {"mesh", "UMMUMESH ummu/ummuVIP", 38, 65, 74, "ummu/ummuVIP"},
    {"mesh_without_name_refused", "UMMUMESH", 38, 65, 74, "ummu/ummup"},
    {"mesh_of_40_characters_refused", "UMMUMESH mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm", 38, 65,
     74, "ummu/ummup"},
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class LineRead : public CrewAddon, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineRead, MemberLineIsTakenOrChangesNothing) {
    const LineCase& c = GetParam();
    write_record(ann_lee().bytes());
    vek2sim::Error error;
    ASSERT_TRUE(load(std::string("vessel ") + ANN + " UMmu\n  " + c.line + "\nend\n", error))
        << error.text();
    vek2sim::Vessel& v = *sim.world.find(ANN);
    const Carried carried = last_to_parent(v.handle);
    EXPECT_EQ(carried.pos.x, c.age);
    EXPECT_EQ(carried.pos.y, c.pulse);
    EXPECT_EQ(carried.pos.z, c.weight);
    EXPECT_EQ(v.def.empty_mass, c.weight + SUIT_MASS);
    EXPECT_EQ(shown_mesh(v), c.mesh);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineRead, ::testing::ValuesIn(LINE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
