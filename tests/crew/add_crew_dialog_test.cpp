// The add-crew dialog through the host's input boxes: the boxes in their order, the callback's
// text limits, the age as typed, what the member is stored as, and the outcomes the vessel
// reports.
#include <gtest/gtest.h>

#include <string>

#include "crew_fixture.h"

namespace {

using crew::AddCrewOutcome;
using crewtest::CrewVessel;
using crewtest::CrewWorld;

class CrewDialog : public ::testing::Test {
protected:
    // Answers the open input box as the user confirming `text`; true when the box took it.
    bool type(const std::string& text) {
        const vek2sim::InputBox& box = sim.world.display().input_box;
        EXPECT_TRUE(box.open);
        if (!box.open || box.callback == nullptr) return false;
        std::string buffer = text;
        return box.callback(nullptr, buffer.data(), box.usrdata);
    }
    // Runs the whole dialog with three texts and returns the final step's outcome.
    crew::AddCrewStep add(const std::string& name, const std::string& age,
                          const std::string& function) {
        d.start();
        d.advance(c);
        type(name);
        d.advance(c);
        type(age);
        d.advance(c);
        type(function);
        return d.advance(c);
    }

    CrewWorld sim;
    CrewVessel& v = sim.set_up_ship("Ship");
    crew::CrewManager& c = v.crew;
    crew::AddCrewDialog& d = v.dialog;
};

TEST_F(CrewDialog, ThreeBoxesInARowAddTheMember) {
    EXPECT_EQ(d.add_crew_state, crew::ADD_CREW_IDLE);
    EXPECT_EQ(d.advance(c).outcome, AddCrewOutcome::NOTHING);
    d.start();
    EXPECT_EQ(d.add_crew_state, crew::ADD_CREW_START_REQUESTED);
    EXPECT_FALSE(sim.world.display().input_box.open);  // nothing opens before the next step

    struct Box {
        AddCrewOutcome opened;
        const char* title;
        const char* typed;
    };
    const Box boxes[] = {
        {AddCrewOutcome::NAME_BOX_OPENED, "Enter new crew's name (or escape)", "Ann-Kim Lo"},
        {AddCrewOutcome::AGE_BOX_OPENED, "Enter crew's age", "42 years"},
        {AddCrewOutcome::FUNCTION_BOX_OPENED, "Enter function (Capt,Sec,Vip,Sci,Doc,Tech,Crew,Pax)",
         "Technician"},
    };
    for (const Box& b : boxes) {
        EXPECT_EQ(d.advance(c).outcome, b.opened) << b.title;
        const vek2sim::InputBox& box = sim.world.display().input_box;
        ASSERT_TRUE(box.open) << b.title;
        EXPECT_EQ(box.title, b.title);
        EXPECT_EQ(box.vislen, 30);
        EXPECT_EQ(box.initial, "");
        EXPECT_EQ(box.usrdata, static_cast<void*>(&d));
        // Waiting: further steps open nothing more.
        EXPECT_EQ(d.advance(c).outcome, AddCrewOutcome::NOTHING) << b.title;
        EXPECT_TRUE(type(b.typed)) << b.title;
    }
    const crew::AddCrewStep done = d.advance(c);
    EXPECT_EQ(done.outcome, AddCrewOutcome::MEMBER_ADDED);
    EXPECT_EQ(done.age, 42);
    EXPECT_EQ(d.add_crew_state, crew::ADD_CREW_IDLE);
    // Reported with the name as typed; stored cleaned, with pulse 70 and weight 70 kg.
    EXPECT_STREQ(d.add_crew_name, "Ann-Kim Lo");
    EXPECT_EQ(crewtest::roster_text(c), "Tech/Ann Kim Lo/42/70/70");
    EXPECT_EQ(CrewWorld::empty_mass(v), crewtest::EMPTY_MASS + 70);
    c.select_eva_mesh(c.function_by_slot(0));
    EXPECT_STREQ(crew::module_data().eva_mesh_selected, "ummu/ummuTECH");
}

TEST_F(CrewDialog, TheBoxTakesTextsOf2To38Characters) {
    d.start();
    d.advance(c);
    struct Case {
        std::string text;
        bool taken;
    };
    const Case cases[] = {
        {"", false},  {"A", false}, {std::string(39, 'n'), false}, {std::string(5000, 'n'), false},
        {"Al", true},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(type(k.text), k.taken) << k.text.size() << " characters";
        EXPECT_EQ(d.add_crew_state, k.taken ? crew::ADD_CREW_NAME_GIVEN : crew::ADD_CREW_WAIT_NAME);
    }
    d.start();
    d.advance(c);
    EXPECT_TRUE(type(std::string(38, 'n')));
    EXPECT_EQ(std::string(d.add_crew_name), std::string(38, 'n'));
    EXPECT_FALSE(crew::add_crew_input(nullptr, nullptr, &d));
    char text[] = "Text";
    EXPECT_FALSE(crew::add_crew_input(nullptr, text, nullptr));
}

TEST_F(CrewDialog, TheAgeIsTheNumberTypedFirstHeldTo5To100) {
    struct Case {
        const char* typed;
        int age;
    };
    const Case cases[] = {
        {"abc", 5},
        {"-3", 5},
        {"04", 5},
        {" 4", 5},
        {"05", 5},
        {"42", 42},
        {"42 years", 42},
        {"  42", 42},
        {"+42", 42},
        {"100", 100},
        {"150", 100},
        {"99999999999999999999999", 100},
        {"-99999999999999999999999", 5},
    };
    c.set_max_seats(100);
    for (const Case& k : cases) {
        const crew::AddCrewStep step = add("Ann Lee", k.typed, "Doc");
        EXPECT_EQ(step.outcome, AddCrewOutcome::MEMBER_ADDED) << k.typed;
        EXPECT_EQ(step.age, k.age) << k.typed;
        EXPECT_EQ(c.age_by_slot(c.crew_count() - 1), k.age) << k.typed;
    }
    // A one-figure age is too short a text: the box refuses it and waits for another.
    d.start();
    d.advance(c);
    ASSERT_TRUE(type("Ann Lee"));
    d.advance(c);
    EXPECT_FALSE(type("4"));
    EXPECT_EQ(d.add_crew_state, crew::ADD_CREW_WAIT_AGE);
}

TEST_F(CrewDialog, FunctionsAreStoredAsTypedUpToFourCharacters) {
    struct Case {
        const char* typed;
        const char* stored;
        const char* mesh;
    };
    const Case cases[] = {
        {"Technician", "Tech", "ummu/ummuTECH"},
        {"Pax", "Pax", "ummu/ummu"},
        {"Crew", "Crew", "ummu/ummu"},
        {"capt", "capt", "ummu/ummup"},
        {"A-B", "A-B", "ummu/ummu"},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(add("Ann Lee", "40", k.typed).outcome, AddCrewOutcome::MEMBER_ADDED) << k.typed;
        const char* code = c.function_by_slot(c.crew_count() - 1);
        EXPECT_STREQ(code, k.stored) << k.typed;
        c.select_eva_mesh(code);
        EXPECT_STREQ(crew::module_data().eva_mesh_selected, k.mesh) << k.typed;
    }
}

TEST_F(CrewDialog, AFullRosterEndsTheDialogRefused) {
    for (int i = 0; i < 15; ++i) ASSERT_EQ(c.add_member("M", 30, 60, 70, nullptr), 1);
    const crew::AddCrewStep step = add("Ann Lee", "40", "Doc");
    EXPECT_EQ(step.outcome, AddCrewOutcome::MEMBER_REFUSED);
    EXPECT_EQ(c.crew_count(), 15);
    EXPECT_STREQ(d.add_crew_name, "Ann Lee");  // the texts stay until the next start
    EXPECT_EQ(d.add_crew_state, crew::ADD_CREW_IDLE);
}

TEST_F(CrewDialog, AStartWhileABoxWaitsDropsTheDialogAndAClosedBoxStopsIt) {
    d.start();
    d.advance(c);
    ASSERT_TRUE(type("Ann Lee"));
    d.advance(c);  // the age box waits
    d.start();
    EXPECT_STREQ(d.add_crew_name, "");
    EXPECT_EQ(d.add_crew_state, crew::ADD_CREW_START_REQUESTED);
    EXPECT_EQ(d.advance(c).outcome, AddCrewOutcome::NAME_BOX_OPENED);
    EXPECT_EQ(sim.world.display().input_box.title, "Enter new crew's name (or escape)");
    // The user closes the box: the dialog waits for good, until the next start.
    sim.world.display().close_box();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(d.advance(c).outcome, AddCrewOutcome::NOTHING);
    EXPECT_EQ(d.add_crew_state, crew::ADD_CREW_WAIT_NAME);
    EXPECT_FALSE(sim.world.display().input_box.open);
    d.reset();
    EXPECT_EQ(d.add_crew_state, crew::ADD_CREW_IDLE);
}

}  // namespace
