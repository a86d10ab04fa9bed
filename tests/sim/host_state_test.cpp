// The host's flight state, attachments, docking queries, input boxes and vessels made and deleted
// during a step, through a small test vessel class and against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/sdk.h"
#include "sim/core/constants.h"
#include "sim/core/physics.h"
#include "sim/formats/scenario.h"
#include "support/sim_world.h"

namespace {

using vek2sim::DEG;
using vek2sim::PI;
using vek2test::MOON_R;

// A test vessel whose origin stands 2 m above its touchdown points; `post_step` runs once, in its
// next post-step callback.
class Walker final : public VESSEL2 {
public:
    Walker(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(100);
        // The three points share y = -2, so their plane is parallel to the vessel's x-z plane. The
        // landed tests count on both facts: the origin stands at MOON_R + 2, and the local +y axis
        // points straight up.
        SetTouchdownPoints(_V(0, -2, 1), _V(-1, -2, -1), _V(1, -2, -1));
    }
    void clbkPostStep(double, double, double) override {
        // The member is emptied before the call, while the function itself lives on in the
        // temporary that exchange returns. A callback can therefore set post_step again for the
        // following step without destroying itself as it runs.
        if (post_step) std::exchange(post_step, nullptr)(*this);
    }
    std::function<void(Walker&)> post_step;  ///< runs once, at the next post-step
};

VESSEL* walker_init(OBJHANDLE h, int fm) {
    return new Walker(h, fm);
}
// Pairs with walker_init, which made the object with new. The cast back to Walker lets the delete
// run Walker's own destructor, which also releases whatever post_step still holds.
void walker_exit(VESSEL* v) {
    delete static_cast<Walker*>(v);
}

// A tolerance of 0 asks for exactly equal components, and a NaN component fails at any tolerance.
// The checks are non-fatal, so one call reports each axis that is off.
void expect_near(const VECTOR3& a, const VECTOR3& b, double tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class HostStateTest : public ::testing::Test {
protected:
    // The class has to be registered before any vessel is made. Its name must match both the word
    // after the vessel's name in load() and the class passed to oapiCreateVessel.
    HostStateTest() { sim.add_class("Walker", "WalkerModule", walker_init, walker_exit); }

    // A vessel from a scenario block.
    Walker& load(const std::string& name, const std::string& block) {
        // The block is pasted between the "vessel" line and "end", so each of its lines must bring
        // its own newline. An empty block gives "vessel A Walker\nend\n", a vessel with nothing
        // but defaults.
        vek2sim::Scenario scn;
        vek2sim::Error error;
        // The && skips loading when parsing has failed, so error.text() tells of the first step
        // that went wrong. EXPECT is used since a gtest ASSERT cannot stand in a function that
        // returns a value.
        EXPECT_TRUE(vek2sim::parse_scenario(
                        "h.scn", "vessel " + name + " Walker\n" + block + "end\n", scn, error) &&
                    vek2sim::load_scenario(sim.world, scn, error))
            << error.text();
        return walker(name);
    }
    Walker& walker(const std::string& name) {
        // The downcast holds because the vessels of this fixture are all of class "Walker", whose
        // interface objects come from walker_init.
        return *static_cast<Walker*>(sim.world.find(name)->iface);
    }

    // The event must stand as a word with a space on either side, as " inputbox " does in "0.050
    // inputbox B ...". Matching lines keep the order in which they were logged.
    std::vector<std::string> log_lines(const std::string& event) const {
        std::vector<std::string> out;
        for (const std::string& l : sim.log.captured_lines())
            if (l.find(" " + event + " ") != std::string::npos) out.push_back(l);
        return out;
    }

    vek2test::SimWorld sim{vek2test::SimWorld::still_bodies()};
};

TEST_F(HostStateTest, Local2RelAddsTheRotatedPointToTheRelativePosition) {
    // att 0 90 0 is Ry(90): rows (0, 0, 1), (0, 1, 0), (-1, 0, 0); it takes (1, 2, 3) to (3, 2,
    // -1).
    Walker& w = load("A", "  body Earth\n  pos 7000000 0 0\n  vel 0 7500 0\n  att 0 90 0\n");
    VECTOR3 rel;
    w.Local2Rel(_V(1, 2, 3), rel);
    // Local2Rel adds the turned point to a position of 7e6 m, where neighbouring doubles lie about
    // 9e-10 m apart, hence 1e-9. GlobalRot below adds no position and can be held to 1e-12.
    expect_near(rel, _V(7000003, 2, -1), 1e-9, "Local2Rel");
    VECTOR3 g;
    w.GlobalRot(_V(1, 2, 3), g);
    expect_near(g, _V(3, 2, -1), 1e-12, "GlobalRot");
}

TEST_F(HostStateTest, GlobalRotTurnsUnitVectorsIntoTheColumnsOfTheRotation) {
    // att 0 0 30 is Rz(30): rows (cos, sin, 0), (-sin, cos, 0), (0, 0, 1); its columns are the
    // vessel's axes in global axes.
    Walker& w = load("A", "  pos 2000000 0 0\n  vel 0 0 0\n  att 0 0 30\n");
    const double c = std::cos(30 * DEG), s = std::sin(30 * DEG);
    VECTOR3 x, y, z;
    w.GlobalRot(_V(1, 0, 0), x);
    w.GlobalRot(_V(0, 1, 0), y);
    w.GlobalRot(_V(0, 0, 1), z);
    expect_near(x, _V(c, -s, 0), 1e-12, "x axis");
    expect_near(y, _V(s, c, 0), 1e-12, "y axis");
    expect_near(z, _V(0, 0, 1), 1e-12, "z axis");
    // The off-diagonal signs tell the matrix from its transpose: m12 is +0.5 and m21 is -0.5,
    // while the x axis read from the first column is (0.866, -0.5, 0).
    MATRIX3 R;
    w.GetRotationMatrix(R);
    EXPECT_NEAR(R.m11, c, 1e-12);
    EXPECT_NEAR(R.m12, s, 1e-12);
    EXPECT_NEAR(R.m21, -s, 1e-12);
}

TEST_F(HostStateTest, Global2LocalUndoesLocal2RelOnEveryBodyAndAttitude) {
    struct Case {
        const char* name;
        const char* block;
    };
    const Case cases[] = {
        {"MoonSurface", "  landed Moon 30 -40 120\n"},
        {"EarthSurface", "  landed Earth -75 10 0\n"},
        {"NearMars", "  body Mars\n  pos 4000000 -1000 20\n  vel 1 2 3\n  att 10 -70 200\n"},
        {"NearEarth", "  body Earth\n  pos 0 7000000 0\n  vel 0 0 0\n  att 179 1 -90\n"},
    };
    // The vessels pile up in one world, so each case needs a name of its own.
    for (const Case& c : cases) {
        Walker& w = load(c.name, c.block);
        VECTOR3 body_pos;
        VESSELSTATUS vs;
        w.GetStatus(vs);
        oapiGetGlobalPos(vs.rbody, &body_pos);
        for (const VECTOR3& p : {_V(0, 0, 0), _V(1, 2, 3), _V(-7, 4.5, 10), _V(250, -30, 0.25)}) {
            VECTOR3 rel, local;
            w.Local2Rel(p, rel);
            // Local2Rel gives a position relative to the reference body, but Global2Local takes a
            // global one, so the body's own position is added in between.
            w.Global2Local(_V(rel.x + body_pos.x, rel.y + body_pos.y, rel.z + body_pos.z), local);
            // Global positions are doubles: 3.8e8 m from the origin (the Earth) they keep about
            // 1e-7 m, 7.8e10 m out (Mars) about 2e-5 m; a few roundings each way.
            const double tolerance =
                1e-9 + 1e-15 * std::sqrt(body_pos.x * body_pos.x + body_pos.y * body_pos.y +
                                         body_pos.z * body_pos.z);
            // The bound comes to 1e-9 m at the Moon, which sits at the origin, about 3.9e-7 m at
            // the Earth and about 7.8e-5 m at Mars.
            expect_near(local, p, tolerance, c.block);
        }
    }
}

TEST_F(HostStateTest, BodiesStandAtFixedGlobalPositionsAndVesselsAreRelativeToTheirs) {
    VECTOR3 moon, earth, mars;
    oapiGetGlobalPos(oapiGetObjectByName("Moon"), &moon);
    oapiGetGlobalPos(oapiGetObjectByName("Earth"), &earth);
    oapiGetGlobalPos(oapiGetObjectByName("Mars"), &mars);
    expect_near(moon, _V(0, 0, 0), 0, "Moon");
    expect_near(earth, _V(-384400e3, 0, 0), 0, "Earth");
    expect_near(mars, _V(0, 0, 78e9), 0, "Mars");

    Walker& w = load("A", "  body Earth\n  pos 7000000 0 0\n  vel 0 0 0\n");
    VECTOR3 g;
    oapiGetGlobalPos(w.GetHandle(), &g);
    // Exact, as -384400000 + 7000000 = -377400000 is a whole number that a double holds without
    // rounding.
    expect_near(g, _V(-384400e3 + 7e6, 0, 0), 0, "vessel near the Earth");
    // Starts at ones so that the zeros can only come from the call: a null handle writes a zero
    // position and does not leave the output alone.
    VECTOR3 nothing = _V(1, 1, 1);
    oapiGetGlobalPos(nullptr, &nothing);
    expect_near(nothing, _V(0, 0, 0), 0, "no object");
}

TEST_F(HostStateTest, LandedStatusStandsOnTheSurfaceAtRest) {
    // Longitude 90, latitude 0: up is global +z, north global +y. The origin stands 2 m above
    // the ground: r = 1737.4 km + 2 m. Heading 0 faces north.
    Walker& w = load("A", "  landed Moon 90 0 0\n");
    VESSELSTATUS vs;
    w.GetStatus(vs);
    EXPECT_EQ(vs.status, 1);
    EXPECT_EQ(vs.rbody, oapiGetObjectByName("Moon"));
    expect_near(vs.rpos, _V(0, 0, MOON_R + 2), 1e-6, "rpos");
    expect_near(vs.rvel, _V(0, 0, 0), 0, "rvel");
    // The scenario block gives degrees and the status radians; vdata[0] holds longitude, latitude
    // and heading in that order.
    expect_near(vs.vdata[0], _V(90 * DEG, 0, 0), 1e-15, "longitude, latitude, heading");
    VECTOR3 up, forward;
    w.GlobalRot(_V(0, 1, 0), up);
    w.GlobalRot(_V(0, 0, 1), forward);
    expect_near(up, _V(0, 0, 1), 1e-12, "up");
    expect_near(forward, _V(0, 1, 0), 1e-12, "forward");
    // The status's angles give the same rotation back.
    MATRIX3 R, from_angles = vek2sim::euler_to_matrix(vs.arot);
    w.GetRotationMatrix(R);
    // The matrices are compared, not the angles, because different sets of Euler angles can
    // describe the same rotation.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(from_angles.data[i], R.data[i], 1e-12) << i;
    VECTOR3 avel;
    w.GetAngularVel(avel);
    expect_near(avel, _V(0, 0, 0), 0, "a landed vessel does not turn");
}

TEST_F(HostStateTest, FreeFlightStatusHasPositionVelocityAndSpin) {
    Walker& w = load("A", "  body Mars\n  pos 4000000 0 0\n  vel 0 3000 0\n  vrot 10 0 -5\n");
    VESSELSTATUS vs;
    w.GetStatus(vs);
    EXPECT_EQ(vs.status, 0);
    EXPECT_EQ(vs.rbody, oapiGetObjectByName("Mars"));
    expect_near(vs.rpos, _V(4e6, 0, 0), 0, "rpos");
    expect_near(vs.rvel, _V(0, 3000, 0), 0, "rvel");
    // The block's spin is in degrees per second and the status's in radians: 10 becomes about
    // 0.1745 and -5 about -0.0873. GetAngularVel must agree with vrot.
    expect_near(vs.vrot, _V(10 * DEG, 0, -5 * DEG), 1e-15, "vrot");
    VECTOR3 avel;
    w.GetAngularVel(avel);
    expect_near(avel, _V(10 * DEG, 0, -5 * DEG), 1e-15, "GetAngularVel");
}

TEST_F(HostStateTest, CreatedVesselFliesFromItsStatusOrLandsWhereItSays) {
    Walker& a = load("A", "  body Earth\n  pos 7000000 0 0\n  vel 0 7500 0\n  att 0 90 0\n");
    VESSELSTATUS vs;
    a.GetStatus(vs);
    OBJHANDLE b = oapiCreateVessel("B", "Walker", vs);
    ASSERT_NE(b, nullptr);
    VESSEL* bv = oapiGetVesselInterface(b);
    MATRIX3 ra, rb;
    a.GetRotationMatrix(ra);
    bv->GetRotationMatrix(rb);
    // B got its attitude only through the Euler angles in the status, so this checks the way from
    // matrix to angles and back.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(ra.data[i], rb.data[i], 1e-12) << i;
    sim.world.step(0.5);
    // Both follow the same path: same start, same gravity.
    VECTOR3 pa, pb;
    a.Local2Rel(_V(0, 0, 0), pa);
    bv->Local2Rel(_V(0, 0, 0), pb);
    expect_near(pb, pa, 1e-9, "B flies with A");
    // Gravity pulls almost wholly along x here, so y stays within the metre allowed around 7500 *
    // 0.5 = 3750.
    EXPECT_NEAR(pb.y, 3750, 1);  // 7500 m/s for 0.5 s

    // Only the body, the landed flag and vdata[0] are filled in; rpos stays zero, so the place
    // must be worked out from longitude and latitude.
    VESSELSTATUS landed{};
    landed.rbody = oapiGetObjectByName("Moon");
    landed.status = 1;
    landed.vdata[0] = _V(-10 * DEG, 45 * DEG, 180 * DEG);
    OBJHANDLE c = oapiCreateVessel("C", "Walker", landed);
    ASSERT_NE(c, nullptr);
    VESSELSTATUS back;
    oapiGetVesselInterface(c)->GetStatus(back);
    EXPECT_EQ(back.status, 1);
    expect_near(back.vdata[0], landed.vdata[0], 1e-15, "where C landed");
    const double r = MOON_R + 2;
    // The y axis runs north and longitude turns from +x towards +z. With latitude 45 and longitude
    // -10 the expected point is about (1209865, 1228529, -213332) m.
    expect_near(back.rpos,
                _V(r * std::cos(45 * DEG) * std::cos(-10 * DEG), r * std::sin(45 * DEG),
                   r * std::cos(45 * DEG) * std::sin(-10 * DEG)),
                1e-6, "C on the surface");
}

TEST_F(HostStateTest, StatusFiguresThatAreNotNumbersCountAsZero) {
    VESSELSTATUS vs{};
    vs.rbody = oapiGetObjectByName("Earth");
    const double nan = std::nan("");
    vs.rpos = _V(7e6, nan, 0);
    // Infinity counts as zero too, and each component is judged by itself: 1 and 2 survive next to
    // it, as 7e6 does next to the NaN in rpos.
    vs.rvel = _V(INFINITY, 1, 2);
    vs.arot = _V(nan, 0, 0);
    OBJHANDLE h = oapiCreateVessel("N", "Walker", vs);
    ASSERT_NE(h, nullptr);
    VESSELSTATUS back;
    oapiGetVesselInterface(h)->GetStatus(back);
    expect_near(back.rpos, _V(7e6, 0, 0), 0, "rpos");
    expect_near(back.rvel, _V(0, 1, 2), 0, "rvel");
    expect_near(back.arot, _V(0, 0, 0), 0, "arot");
    // The saved text is searched as well, so a NaN kept in a figure that the status does not show
    // here would still be found if it were written out.
    EXPECT_EQ(saved_block(sim.world, *sim.world.find("N")).find("nan"), std::string::npos);
}

TEST_F(HostStateTest, SetRotationMatrixTurnsAFlyingVesselAndOnlyTheHeadingOfALandedOne) {
    Walker& flying = load("F", "  pos 2000000 0 0\n  vel 0 0 0\n");
    const MATRIX3 ry90 = vek2sim::euler_to_matrix(_V(0, 90 * DEG, 0));
    flying.SetRotationMatrix(ry90);
    VECTOR3 z;
    flying.GlobalRot(_V(0, 0, 1), z);
    // The forward axis is the third column of the matrix, which for Ry(90) is (1, 0, 0).
    expect_near(z, _V(ry90.m13, ry90.m23, ry90.m33), 1e-12, "flying");

    // Landed at 0, 0 (up +x, north +y, east +z): a rotation whose forward axis points east
    // (and whose up axis is tilted) gives heading 90 and leaves the vessel upright.
    Walker& landed = load("L", "  landed Moon 0 0 0\n");
    // The third column, (0, 0, 1), is the forward axis and points due east with no northward part,
    // hence heading 90.
    landed.SetRotationMatrix(_M(0, 0.6, 0, 0.6, 0.8, 0, 0, 0, 1));
    VESSELSTATUS vs;
    landed.GetStatus(vs);
    EXPECT_EQ(vs.status, 1);
    EXPECT_NEAR(vs.vdata[0].z, 90 * DEG, 1e-12);
    VECTOR3 up;
    landed.GlobalRot(_V(0, 1, 0), up);
    // The second column asked for an up axis of (0.6, 0.8, 0), but a landed vessel keeps the local
    // vertical, +x at longitude 0 and latitude 0.
    expect_near(up, _V(1, 0, 0), 1e-12, "still upright");
}

TEST_F(HostStateTest, AttachmentsKeepTheirDirectionIdsAndParams) {
    Walker& w = load("A", "");
    ATTACHMENTHANDLE airlock =
        w.CreateAttachment(false, _V(1, 2, 3), _V(0, 0, 1), _V(0, 1, 0), "UMmu");
    ATTACHMENTHANDLE first = w.CreateAttachment(true, _V(0, 0, 0), _V(0, -1, 0), _V(0, 0, 1), "XX");
    ATTACHMENTHANDLE member =
        w.CreateAttachment(true, _V(41, 65, 74), _V(0, 0, 1), _V(1, 0, 0), "U-Mm", true);
    // More attachments later do not move the earlier ones.
    for (int i = 0; i < 50; ++i)
        w.CreateAttachment(false, _V(i, 0, 0), _V(0, 0, 1), _V(0, 1, 0), "more");

    // The flag picks one of two separate lists, each with its own indices from 0. So member,
    // though made third, is number 1 of the true list, and the false list holds airlock plus the
    // 50 later ones.
    EXPECT_EQ(w.AttachmentCount(true), 2u);
    EXPECT_EQ(w.AttachmentCount(false), 51u);
    EXPECT_EQ(w.GetAttachmentHandle(false, 0), airlock);
    EXPECT_EQ(w.GetAttachmentHandle(true, 0), first);
    EXPECT_EQ(w.GetAttachmentHandle(true, 1), member);
    // An index one past the end gives null.
    EXPECT_EQ(w.GetAttachmentHandle(true, 2), nullptr);
    EXPECT_STREQ(w.GetAttachmentId(member), "U-Mm");
    EXPECT_STREQ(w.GetAttachmentId(airlock), "UMmu");

    VECTOR3 pos, dir, rot;
    w.GetAttachmentParams(member, pos, dir, rot);
    expect_near(pos, _V(41, 65, 74), 0, "pos");
    // These directions are not unit vectors, and the exact comparison below shows that they are
    // stored as given, without being normalised.
    EXPECT_TRUE(w.SetAttachmentParams(airlock, _V(-7, -5, -10), _V(4, 3, 10), _V(1, 1000, 15)));
    w.GetAttachmentParams(airlock, pos, dir, rot);
    expect_near(pos, _V(-7, -5, -10), 0, "pos");
    expect_near(dir, _V(4, 3, 10), 0, "dir");
    expect_near(rot, _V(1, 1000, 15), 0, "rot");

    // Another vessel's handle, or none, names nothing here.
    Walker& other = load("B", "");
    EXPECT_FALSE(other.SetAttachmentParams(airlock, _V(0, 0, 0), _V(0, 0, 0), _V(0, 0, 0)));
    EXPECT_STREQ(other.GetAttachmentId(airlock), "");
    other.GetAttachmentParams(airlock, pos, dir, rot);
    // pos still held (-7, -5, -10) from the call on w, so a foreign handle clears the output and
    // does not leave old values standing.
    expect_near(pos, _V(0, 0, 0), 0, "foreign handle");
    EXPECT_STREQ(w.GetAttachmentId(nullptr), "");
    EXPECT_EQ(other.AttachmentCount(false), 0u);
}

// Walker sets up no docks in clbkSetClassCaps, so index 0 is already past the end. Null goes in
// and comes out without a failure.
TEST_F(HostStateTest, DockingQueriesReadAnEmptyPortList) {
    Walker& w = load("A", "");
    EXPECT_EQ(w.DockCount(), 0u);
    EXPECT_EQ(w.GetDockHandle(0), nullptr);
    EXPECT_EQ(w.GetDockStatus(nullptr), nullptr);
}

// The input box test compares this function's address with the callback that the box has stored.
bool accept_all(void*, char*, void*) {
    return true;
}

TEST_F(HostStateTest, InputBoxIsPutDownToTheVesselWhoseCallbackOpenedIt) {
    load("A", "");
    Walker& b = load("B", "");
    int context = 0;
    b.post_step = [&](Walker&) {
        oapiOpenInputBox("Enter new crew's name (or escape)", accept_all, nullptr, 30, &context);
    };
    sim.world.step(0.05);  // A has the focus; B's callback opens the box
    // A reference, not a copy, so the checks further down see each later change to the same box.
    const vek2sim::InputBox& box = sim.world.display().input_box;
    ASSERT_TRUE(box.open);
    EXPECT_EQ(box.title, "Enter new crew's name (or escape)");
    EXPECT_EQ(box.callback, &accept_all);
    EXPECT_EQ(box.usrdata, &context);
    EXPECT_EQ(box.vislen, 30);
    // The log carries the time after the 0.05 s step and names B, whose callback was running, not
    // A, which has the focus.
    EXPECT_EQ(log_lines("inputbox"),
              (std::vector<std::string>{"0.050 inputbox B Enter new crew's name (or escape)"}));

    // A second box takes the place of the first; the vessel that opened it takes it with it.
    oapiOpenInputBox("Enter crew's age", accept_all, "42", 30, nullptr);
    EXPECT_EQ(box.title, "Enter crew's age");
    EXPECT_EQ(box.initial, "42");
    EXPECT_EQ(box.vessel, "A");  // opened outside any callback: the focus vessel
    // The first callback was used up when it ran, so a new one has to be set for B to open a box
    // again.
    b.post_step = [&](Walker&) { oapiOpenInputBox("Third", accept_all, nullptr, 30, &context); };
    sim.world.step(0.05);
    ASSERT_TRUE(box.open);
    EXPECT_EQ(box.vessel, "B");
    oapiDeleteVessel(b.GetHandle());
    // Deleting B outside a step closes its box at once, with no further step needed.
    EXPECT_FALSE(box.open);
}

TEST_F(HostStateTest, VesselsMadeAndDeletedDuringAStepShowWhenItHappens) {
    Walker& a = load("A", "");
    Walker& b = load("B", "");
    // B is deleted from inside A's callback, so the host's set of vessels changes, by one removal
    // and one addition, while the step is still under way.
    a.post_step = [&](Walker& self) {
        oapiDeleteVessel(b.GetHandle());
        VESSELSTATUS vs;
        self.GetStatus(vs);
        oapiCreateVessel("C", "Walker", vs);
    };
    sim.world.step(0.25);
    std::vector<std::string> events;
    for (const std::string& l : sim.log.captured_lines())
        if (l.find(" created ") != std::string::npos || l.find(" deleted ") != std::string::npos)
            events.push_back(l);
    // The order is that of the calls in the callback, and both carry 0.250, the time at the end of
    // the step.
    EXPECT_EQ(events, (std::vector<std::string>{"0.000 created A Walker", "0.000 created B Walker",
                                                "0.250 deleted B", "0.250 created C Walker"}));
    // Looked up by name, since the reference b must not be used once its vessel is deleted.
    EXPECT_EQ(oapiGetObjectByName("B"), nullptr);
    EXPECT_NE(oapiGetObjectByName("C"), nullptr);
}

}  // namespace
