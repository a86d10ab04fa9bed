// The crew add-on's vessel class UMmu, through the real host and the module library as vek2sim
// loads it: what a crew vessel reads from its record file, what it shows to the ships around it
// (its attachment points for a parent, "U-Mm" only once it has stepped out of every airlock
// box), and its scenario lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/platform/platform.h"
#include "host/sdk.h"
#include "sim/formats/scenario.h"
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

// A ship with a crew airlock, as a crew vessel sees it: the attachment point "UMmu" for children
// advertises the box x -7 to 4 m, y -5 to 3 m, z -10 to 10 m (position x1, x2, y1; direction
// y2, z1, z2), open, 15 free seats.
class Ship final : public VESSEL2 {
public:
    Ship(OBJHANDLE h, int flightmodel) : VESSEL2(h, flightmodel) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetSize(10);
        SetEmptyMass(10000);
        airlock = CreateAttachment(false, _V(-7, 4, -5), _V(3, -10, 10), _V(1, 0, 15), "UMmu");
    }
    ATTACHMENTHANDLE airlock = nullptr;
};

VESSEL* ship_init(OBJHANDLE h, int flightmodel) {
    return new Ship(h, flightmodel);
}
void ship_exit(VESSEL* v) {
    delete static_cast<Ship*>(v);
}

// Where the ship lets a member out (the VEK2's EVA place), in its frame, metres.
constexpr VECTOR3 EVA_PLACE = _V(-2.0, 1.176, -1.0);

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

    // A ship named `name` in free flight 100 km above the Moon, `offset` metres from the first
    // ship along x, with the same velocity: ships and crew vessels fall together.
    vek2sim::Vessel& ship(const std::string& name, double offset = 0) {
        if (!ship_class) sim.add_class("Ship", "ShipModule", ship_init, ship_exit);
        ship_class = true;
        vek2sim::Vessel& s = sim.create(name, "Ship");
        VESSELSTATUS flying{};
        flying.status = 0;
        flying.rbody = s.body->handle;
        flying.rpos = _V(offset, 1837.4e3, 0);
        flying.rvel = _V(1600, 0, 0);
        apply_status(sim.world, s, flying);
        return s;
    }

    // Steps of 0.05 s.
    void steps(int n) {
        for (int i = 0; i < n; ++i) sim.world.step(0.05);
    }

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
    bool ship_class = false;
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

// The ids of the vessel's attachment points for a parent, in order.
std::vector<std::string> to_parent_ids(OBJHANDLE h) {
    std::vector<std::string> ids;
    VESSEL* v = oapiGetVesselInterface(h);
    for (DWORD i = 0; v && i < v->AttachmentCount(true); ++i)
        ids.emplace_back(v->GetAttachmentId(v->GetAttachmentHandle(true, i)));
    return ids;
}

const std::vector<std::string> SEAT_ONLY = {"UMmuSeat"};
const std::vector<std::string> SEAT_AND_MEMBER = {"UMmuSeat", "U-Mm"};

bool saved_holds(vek2sim::World& world, vek2sim::Vessel& v, const std::string& line) {
    return saved_block(world, v).find("  " + line + "\n") != std::string::npos;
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
    // Until its first step the vessel has its seat only; with no airlock around, the step ends
    // with the vessel out of every airlock box.
    ASSERT_EQ(iface->AttachmentCount(true), 1u);
    steps(1);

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
        // A ship writes at most 38 characters of a longer name (here 44: an escaped code of 12
        // characters, "--" and a name of 25): a full field names the start of the vessel's name.
        {"full_name_field_starts_the_name", "UMmu_%2D%2D%2D%2D--Abcdefghijklmnopqrstuvwxy",
         ann_lee().text(0, "UMmu_%2D%2D%2D%2D--Abcdefghijklmnopqrs").bytes(), 38, 65, 74,
         "ummu/ummup"},
        {"full_name_field_of_another_name", "UMmu_%2D%2D%2D%2D--Zbcdefghijklmnopqrstuvwxy",
         ann_lee().text(0, "UMmu_%2D%2D%2D%2D--Abcdefghijklmnopqrs").bytes(), 41, 60, 70,
         "ummu/ummu"},
        // 37 characters are a whole name, which only a clash number may follow.
        {"name_field_of_37_characters_is_a_whole_name",
         "UMmu_%2D%2D%2D%2D--Abcdefghijklmnopqrstuvwxy",
         ann_lee().text(0, "UMmu_%2D%2D%2D%2D--Abcdefghijklmnopqr").bytes(), 41, 60, 70,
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
    steps(1);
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
    apply_status(sim.world, first, landed);
    steps(1);  // no airlock around: it has stepped out
    const std::string saved = vek2sim::save_scenario(sim.world);
    for (const char* line :
         {"  UMMUAGE 38\n", "  UMMUPULSE 65\n", "  UMMUVALUE 250\n", "  UMMUWEIGHT 74\n",
          "  UMMUEJECT 1\n", "  UMMUMESH ummu/ummup\n", "  UMMUSTEPPEDOUT 1\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " not in\n" << saved;
    ASSERT_TRUE(sim.world.delete_vessel(first));

    // Another Ann Lee went out since: age 50, pulse 90, value 100, weight 95, the security mesh.
    write_record(
        ann_lee().text(40, "ummu/ummuSEC").int32(80, 50).int32(84, 90).int32(92, 95).bytes());
    vek2sim::Error error;
    ASSERT_TRUE(load(saved, error)) << error.text();
    vek2sim::Vessel* again = sim.world.find(ANN);
    ASSERT_NE(again, nullptr);
    // Before any step: it had stepped out, so it shows the member at once.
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
    steps(1);
    const Carried carried = last_to_parent(v.handle);
    EXPECT_EQ(carried.pos.x, c.age);
    EXPECT_EQ(carried.pos.y, c.pulse);
    EXPECT_EQ(carried.pos.z, c.weight);
    EXPECT_EQ(v.def.empty_mass, c.weight + SUIT_MASS);
    EXPECT_EQ(shown_mesh(v), c.mesh);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineRead, ::testing::ValuesIn(LINE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Where a crew vessel that appeared at the EVA place stands one step later, in the ship's
// frame, and whether it has then stepped out of the airlock. The box is x -7 to 4 m, y -5 to
// 3 m, z -10 to 10 m, taken strictly inside; "just" is 0.1 m.
struct PlaceCase {
    const char* name;
    VECTOR3 point;
    bool stepped_out;
};

const PlaceCase PLACE_CASES[] = {
    {"still_at_the_eva_place", EVA_PLACE, false},
    {"at_the_centre_of_the_box", _V(-1.5, -1, 0), false},
    {"just_inside_the_right_face", _V(3.9, 0, 0), false},
    {"just_inside_the_left_face", _V(-6.9, 0, 0), false},
    {"just_inside_the_top_face", _V(0, 2.9, 0), false},
    {"just_inside_the_bottom_face", _V(0, -4.9, 0), false},
    {"just_inside_the_front_face", _V(0, 0, 9.9), false},
    {"just_inside_the_back_face", _V(0, 0, -9.9), false},
    {"just_beyond_the_right_face", _V(4.1, 0, 0), true},
    {"just_beyond_the_left_face", _V(-7.1, 0, 0), true},
    {"just_above_the_box", _V(0, 3.1, 0), true},
    {"just_below_the_box", _V(0, -5.1, 0), true},
    {"just_ahead_of_the_box", _V(0, 0, 10.1), true},
    {"just_behind_the_box", _V(0, 0, -10.1), true},
    {"20_m_to_the_right", _V(20, 0, 0), true},
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class SteppingOut : public CrewAddon, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(SteppingOut, CrewVesselOffersItselfOnceOutOfTheAirlockAndFromThenOn) {
    const PlaceCase& c = GetParam();
    write_record(ann_lee().bytes());
    vek2sim::Vessel& ship1 = ship("VEK2-1");
    vek2sim::Vessel& crew = create(ANN);
    place(sim.world, crew, ship1, EVA_PLACE);
    steps(20);  // a second: four entry scans of a ship
    EXPECT_EQ(to_parent_ids(crew.handle), SEAT_ONLY) << "a member who just left is not taken back";

    place(sim.world, crew, ship1, c.point);
    steps(1);
    if (!c.stepped_out) {
        EXPECT_EQ(to_parent_ids(crew.handle), SEAT_ONLY);
        EXPECT_TRUE(saved_holds(sim.world, crew, "UMMUSTEPPEDOUT 0"));
        return;
    }
    EXPECT_EQ(to_parent_ids(crew.handle), SEAT_AND_MEMBER);

    // Walked back into the airlock it still offers itself, with the member's numbers.
    place(sim.world, crew, ship1, EVA_PLACE);
    steps(20);
    EXPECT_EQ(to_parent_ids(crew.handle), SEAT_AND_MEMBER);
    const Carried carried = last_to_parent(crew.handle);
    EXPECT_EQ(carried.pos.x, 38.0);
    EXPECT_EQ(carried.pos.y, 65.0);
    EXPECT_EQ(carried.pos.z, 74.0);
    EXPECT_TRUE(saved_holds(sim.world, crew, "UMMUSTEPPEDOUT 1"));
}

INSTANTIATE_TEST_SUITE_P(Places, SteppingOut, ::testing::ValuesIn(PLACE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Out of one ship's airlock but inside another's, closed, is not out yet.
TEST_F(CrewAddon, EveryShipsAirlockCountsOpenOrClosed) {
    vek2sim::Vessel& ship1 = ship("VEK2-1");
    vek2sim::Vessel& ship2 = ship("VEK2-2", 30);  // its box is x 23 to 34 m in the first's frame
    auto* second = static_cast<Ship*>(ship2.iface);
    second->SetAttachmentParams(second->airlock, _V(-7, 4, -5), _V(3, -10, 10), _V(0, 0, 15));
    vek2sim::Vessel& crew = create(ANN);
    place(sim.world, crew, ship1, EVA_PLACE);
    steps(5);
    place(sim.world, crew, ship2, _V(0, 0, 0));
    steps(5);
    EXPECT_EQ(to_parent_ids(crew.handle), SEAT_ONLY);
    // Between the two boxes: x 15 m in the first's frame.
    place(sim.world, crew, ship1, _V(15, 0, 0));
    steps(1);
    EXPECT_EQ(to_parent_ids(crew.handle), SEAT_AND_MEMBER);
}

// A transfer vessel is taken at once through the "U-Mm" that the sending ship gives it after
// creating it, after its own seat; it never makes one of its own, not on top of the sender's and
// not without it (the sender then kept the member).
TEST_F(CrewAddon, TransferVesselOffersItselfOnlyThroughTheSendersMemberPoint) {
    vek2sim::Vessel& ship1 = ship("VEK2-1");
    vek2sim::Vessel& transfer = create("UMmuTVEK2-1");
    place(sim.world, transfer, ship1, _V(-1.5, -1, 0));  // the centre of the box
    // The sender's member: age 50, pulse 90, weight 95 kg.
    oapiGetVesselInterface(transfer.handle)
        ->CreateAttachment(true, _V(50, 90, 95), _V(0, 0, 0), _V(0, 0, 0), "U-Mm", false);
    // Saved before its next step, it is saved with the sender's member.
    EXPECT_TRUE(saved_holds(sim.world, transfer, "UMMUSTEPPEDOUT 1"));
    EXPECT_TRUE(saved_holds(sim.world, transfer, "UMMUAGE 50"));
    steps(1);
    EXPECT_EQ(to_parent_ids(transfer.handle), SEAT_AND_MEMBER);
    place(sim.world, transfer, ship1, _V(20, 0, 0));
    steps(5);
    EXPECT_EQ(to_parent_ids(transfer.handle), SEAT_AND_MEMBER);
    const Carried carried = last_to_parent(transfer.handle);
    EXPECT_EQ(carried.pos.x, 50.0);
    EXPECT_EQ(carried.pos.y, 90.0);
    EXPECT_EQ(carried.pos.z, 95.0);
    // The vessel carries that member from now on (its own record was for nobody: 41, 60, 70).
    for (const char* line : {"UMMUAGE 50", "UMMUPULSE 90", "UMMUWEIGHT 95", "UMMUSTEPPEDOUT 1"})
        EXPECT_TRUE(saved_holds(sim.world, transfer, line)) << line;
    EXPECT_EQ(transfer.def.empty_mass, 95.0 + SUIT_MASS);

    vek2sim::Vessel& bare = create("UMmuTVEK2-9");
    place(sim.world, bare, ship1, _V(-20, 0, 0));
    steps(5);
    EXPECT_EQ(to_parent_ids(bare.handle), SEAT_ONLY);
    EXPECT_TRUE(saved_holds(sim.world, bare, "UMMUSTEPPEDOUT 0"));
}

// Saved and loaded, every crew vessel goes on as before: one that had stepped out offers itself
// at once, even inside the airlock; one that had not still has to step out; a transfer vessel
// comes back with the sender's member and one "U-Mm".
TEST_F(CrewAddon, SteppingOutSurvivesASaveAndLoad) {
    write_record(ann_lee().bytes());
    vek2sim::Vessel& ship1 = ship("VEK2-1");
    vek2sim::Vessel& walked = create(ANN);  // out, then back into the airlock
    place(sim.world, walked, ship1, _V(20, 0, 0));
    steps(1);
    place(sim.world, walked, ship1, EVA_PLACE);
    vek2sim::Vessel& fresh = create("UMmu_Bo_Ng");  // no record: age 41, pulse 60, weight 70
    place(sim.world, fresh, ship1, _V(0, 0, 5));
    vek2sim::Vessel& transfer = create("UMmuTVEK2-1");
    place(sim.world, transfer, ship1, _V(-1.5, -1, 0));
    oapiGetVesselInterface(transfer.handle)
        ->CreateAttachment(true, _V(50, 90, 95), _V(0, 0, 0), _V(0, 0, 0), "U-Mm", false);
    steps(1);
    const std::string saved = vek2sim::save_scenario(sim.world);
    for (const char* name : {"VEK2-1", ANN, "UMmu_Bo_Ng", "UMmuTVEK2-1"})
        ASSERT_TRUE(sim.world.delete_vessel(*sim.world.find(name))) << name;

    vek2sim::Error error;
    ASSERT_TRUE(load(saved, error)) << error.text();
    const OBJHANDLE walked_again = sim.world.find(ANN)->handle;
    const OBJHANDLE fresh_again = sim.world.find("UMmu_Bo_Ng")->handle;
    const OBJHANDLE transfer_again = sim.world.find("UMmuTVEK2-1")->handle;
    // Before any step.
    EXPECT_EQ(to_parent_ids(walked_again), SEAT_AND_MEMBER);
    EXPECT_EQ(last_to_parent(walked_again).pos.x, 38.0);
    EXPECT_EQ(last_to_parent(walked_again).pos.z, 74.0);
    EXPECT_EQ(to_parent_ids(fresh_again), SEAT_ONLY);
    EXPECT_EQ(to_parent_ids(transfer_again), SEAT_AND_MEMBER);
    EXPECT_EQ(last_to_parent(transfer_again).pos.x, 50.0);
    EXPECT_EQ(last_to_parent(transfer_again).pos.y, 90.0);
    EXPECT_EQ(last_to_parent(transfer_again).pos.z, 95.0);

    steps(20);
    EXPECT_EQ(to_parent_ids(walked_again), SEAT_AND_MEMBER);
    EXPECT_EQ(to_parent_ids(fresh_again), SEAT_ONLY);
    EXPECT_EQ(to_parent_ids(transfer_again), SEAT_AND_MEMBER);
    place(sim.world, *sim.world.find("UMmu_Bo_Ng"), *sim.world.find("VEK2-1"), _V(20, 0, 0));
    steps(1);
    EXPECT_EQ(to_parent_ids(fresh_again), SEAT_AND_MEMBER);
    EXPECT_EQ(last_to_parent(fresh_again).pos.x, 41.0);
}

// --- Transfer vessels carry their member's record -------------------------------------------

constexpr const char* TRANSFER_FILE = "config/UMmutmpT.cfg";

// A transfer record as a sending ship writes it: the name field "UMmu_" and the label, the
// sender's name in the mesh field, age, pulse, value, weight, and 0 in the last two fields.
RecordBytes transfer_record(const std::string& name_field, const std::string& sender, int age,
                            int pulse, int weight) {
    return RecordBytes()
        .text(0, name_field)
        .text(40, sender)
        .int32(80, age)
        .int32(84, pulse)
        .int32(88, 100)
        .int32(92, weight);
}

// The transfer vessel "UMmuTVEK2-2" as a sending ship leaves it: made right after the file was
// written, then given "U-Mm" with (age, pulse, weight).
vek2sim::Vessel& sent(vek2test::SimWorld& sim, int age, int pulse, int weight) {
    vek2sim::Vessel& t = sim.create("UMmuTVEK2-2", "UMmu");
    oapiGetVesselInterface(t.handle)->CreateAttachment(true, _V(age, pulse, weight), _V(0, 0, 0),
                                                       _V(0, 0, 0), "U-Mm", false);
    return t;
}

// One file serves every transfer and every saved world in the folder, so a transfer vessel saved
// with its member and loaded after another world wrote or took a transfer found another member's
// record there, or none. It now keeps the record in its own lines and puts it back into the file
// when it is loaded and at every step.
TEST_F(CrewAddon, TransferVesselKeepsItsMembersRecordThroughASaveAndInTheFile) {
    const std::string ann = transfer_record("UMmu_Capt-Ann Lee", "VEK2-1", 41, 65, 74).bytes();
    const std::string bo = transfer_record("UMmu_Bo Ng", "VEK2-3", 30, 70, 80).bytes();
    sim.folder.write(TRANSFER_FILE, ann);
    vek2sim::Vessel& t = sent(sim, 41, 65, 74);
    EXPECT_TRUE(saved_holds(sim.world, t, "UMMUTRANSFER 41 65 100 74 UMmu_Capt-Ann Lee"));
    EXPECT_TRUE(saved_holds(sim.world, t, "UMMUTRANSFERFROM VEK2-1"));

    // Gone or overwritten, the file holds her record again after the next step.
    std::filesystem::remove(std::filesystem::path(sim.folder.path()) / TRANSFER_FILE);
    steps(1);
    EXPECT_EQ(sim.folder.read(TRANSFER_FILE), ann);
    sim.folder.write(TRANSFER_FILE, bo);
    steps(1);
    EXPECT_EQ(sim.folder.read(TRANSFER_FILE), ann);

    // Saved, and loaded after another world wrote its own transfer: hers, before any step.
    const std::string saved = vek2sim::save_scenario(sim.world);
    ASSERT_TRUE(sim.world.delete_vessel(t));
    sim.folder.write(TRANSFER_FILE, bo);
    vek2sim::Error error;
    ASSERT_TRUE(load(saved, error)) << error.text();
    EXPECT_EQ(sim.folder.read(TRANSFER_FILE), ann);
    EXPECT_EQ(vek2sim::save_scenario(sim.world), saved);
}

// A transfer vessel carries the record only when it is one that a ship writes for the member on
// its "U-Mm"; any other leaves no lines and the file alone.
TEST_F(CrewAddon, TransferVesselCarriesOnlyARecordOfTheMemberItWasGiven) {
    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: no file
        VECTOR3 given;                    // (age, pulse, weight) on "U-Mm"
        bool carried;
    };
    const RecordBytes ann = transfer_record("UMmu_Capt-Ann Lee", "VEK2-1", 41, 65, 74);
    const Case cases[] = {
        {"her record", ann.bytes(), _V(41, 65, 74), true},
        // A ship writes an age above 120 as 41 and a pulse above 140 as 60.
        {"numbers held to the record's ranges", RecordBytes(ann).int32(84, 60).bytes(),
         _V(130, 150, 74), true},
        {"another member's numbers", ann.bytes(), _V(41, 65, 75), false},
        {"an ejection's record", RecordBytes(ann).int32(100, 1).bytes(), _V(41, 65, 74), false},
        {"a name field of nobody", RecordBytes(ann).text(0, "Ann Lee").bytes(), _V(41, 65, 74),
         false},
        {"a file one byte short", ann.bytes().substr(0, 103), _V(41, 65, 74), false},
        {"no file", std::nullopt, _V(41, 65, 74), false},
    };
    for (const Case& k : cases) {
        std::filesystem::remove(std::filesystem::path(sim.folder.path()) / TRANSFER_FILE);
        if (k.file) sim.folder.write(TRANSFER_FILE, *k.file);
        vek2sim::Vessel& t = sent(sim, static_cast<int>(k.given.x), static_cast<int>(k.given.y),
                                  static_cast<int>(k.given.z));
        EXPECT_EQ(saved_block(sim.world, t).find("UMMUTRANSFER") != std::string::npos, k.carried)
            << k.name;
        steps(1);
        if (!k.carried) {
            EXPECT_EQ(sim.folder.exists(TRANSFER_FILE), k.file.has_value()) << k.name;
            if (k.file) {
                EXPECT_EQ(sim.folder.read(TRANSFER_FILE), *k.file) << k.name;
            }
        }
        ASSERT_TRUE(sim.world.delete_vessel(t)) << k.name;
    }
}

// A transfer vessel's lines as a scenario gives them, and the record it then writes into the
// file when it is loaded; a line that is not whole changes nothing.
TEST_F(CrewAddon, TransferLinesGiveBackTheRecordByteForByte) {
    struct Case {
        const char* lines;
        std::optional<std::string> file;  // what the load writes into the file; none: nothing
    };
    const Case cases[] = {
        {"UMMUTRANSFER 41 65 100 74 UMmu_Capt-Ann Lee\n  UMMUTRANSFERFROM VEK2-1",
         transfer_record("UMmu_Capt-Ann Lee", "VEK2-1", 41, 65, 74).bytes()},
        // Letter case is ignored in the keys; the sender may come first or be missing.
        {"ummutransferfrom VEK2-1\n  ummutransfer 41 65 100 74 UMmu_Ann",
         transfer_record("UMmu_Ann", "VEK2-1", 41, 65, 74).bytes()},
        {"UMMUTRANSFER 41 65 100 74 UMmu_Ann", transfer_record("UMmu_Ann", "", 41, 65, 74).bytes()},
        // "%" and two hex digits: e acute in Latin-1 (0xE9), a blank at the end (0x20).
        {"UMMUTRANSFER 41 65 100 74 UMmu_%E9-Ann%20",
         transfer_record("UMmu_\xE9-Ann ", "", 41, 65, 74).bytes()},
        {"UMMUTRANSFER 41 65 100 UMmu_Ann", std::nullopt},      // a number missing
        {"UMMUTRANSFER 121 65 100 74 UMmu_Ann", std::nullopt},  // age beyond 120
        {"UMMUTRANSFER 41 141 100 74 UMmu_Ann", std::nullopt},  // pulse beyond 140
        {"UMMUTRANSFER 41 65 100 74 Ann", std::nullopt},        // not "UMmu_"
        {"UMMUTRANSFER 41 65 100 74 UMmu_", std::nullopt},      // no label
        {"UMMUTRANSFER 41 65 100 74 UMmu_A%4", std::nullopt},   // a broken escape
        {"UMMUTRANSFER 41 65 100 74 UMmu_A%00", std::nullopt},  // a zero byte
        {"UMMUTRANSFER 41 65 100 74 UMmu_Abcdefghijklmnopqrstuvwxyz01234567",
         std::nullopt},  // 39 characters: more than a ship writes
    };
    for (const Case& k : cases) {
        std::filesystem::remove(std::filesystem::path(sim.folder.path()) / TRANSFER_FILE);
        vek2sim::Error error;
        ASSERT_TRUE(load(
            std::string("vessel UMmuTVEK2-2 UMmu\n  UMMUSTEPPEDOUT 1\n  ") + k.lines + "\nend\n",
            error))
            << error.text();
        EXPECT_EQ(sim.folder.exists(TRANSFER_FILE), k.file.has_value()) << k.lines;
        if (k.file) {
            EXPECT_EQ(sim.folder.read(TRANSFER_FILE), *k.file) << k.lines;
        }
        ASSERT_TRUE(sim.world.delete_vessel(*sim.world.find(std::string("UMmuTVEK2-2"))));
    }
}

}  // namespace
