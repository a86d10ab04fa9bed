// The texts typed into the add-crew dialog: the first byte gives the ship's seats (1 to 100),
// the rest is split into texts at each line end, and each text answers the dialog's open box
// (name, age, function) through the simulator's input box, as a user's typing does. The dialog
// starts again whenever it is idle, so the texts run through it as many times as they last.
//
// A text is refused exactly when it has fewer than 2 or more than 38 characters, and the box then
// stays open; three accepted texts add one member, with the typed name cleaned and cut to 25
// characters, the typed age held to 5 to 100, the code cut to 4 characters, pulse 70 and 70 kg;
// the member is refused only on a full ship; on EVA and back in through the airlock the member
// comes back the same. What the ship saves reads back as the same crew, a
// blank in a function code as "_".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "addons/crew/ummu.h"
#include "crew/text.h"
#include "crew_fuzz_world.h"
#include "host/ascii.h"
#include "sim/core/input.h"
#include "sim/core/place.h"
#include "sim/core/text.h"
#include "sim/formats/scenario_io.h"

namespace {

using crewfuzz::check;
using crewfuzz::Person;

// The member that the three texts should give, worked out from the typed texts alone.
Person expected_member(const std::string& name, const std::string& age,
                       const std::string& function) {
    Person p;
    p.name = name.substr(0, 25);
    for (char& c : p.name)
        if (!ascii::is_alnum(c)) c = ' ';
    p.age = crew::text::clamp(crew::text::leading_int(age.c_str(), age.size(), true), 5, 100);
    p.code = function.substr(0, 4);
    p.pulse = 70;
    p.weight = 70;
    return p;
}

VESSEL* ummu_init(OBJHANDLE h, int fm) {
    return new UMmu(h, fm);
}
void ummu_exit(VESSEL* v) {
    delete static_cast<UMmu*>(v);
}

// The first member's slot whose name is `name`, letter case ignored, as the crew manager finds it.
std::size_t slot_of(const std::vector<Person>& crew, const std::string& name) {
    for (std::size_t s = 0; s < crew.size(); ++s)
        if (ascii::equals_ignoring_case(crew[s].name.c_str(), name.c_str(), crew::NAME_SIZE))
            return s;
    return crew.size();
}

// The member the dialog added last goes out on EVA as a crew vessel of the add-on's class, steps
// away from the airlock and walks back in: the same person comes back, whatever the code and
// however long the name.
void eva_and_back(crewfuzz::World& w, crewfuzz::Ship& ship) {
    const std::vector<Person> before = crewfuzz::roster_of(ship.crew);
    if (before.empty()) return;
    const std::string name = before.back().name;
    const std::size_t s = slot_of(before, name);
    check(s < before.size(), "the member is found by name");
    const Person left = before[s];
    check(ship.crew.eva_member(name.c_str()) == crew::EVA_DONE, "the member leaves on EVA");
    std::vector<Person> expected = before;  // the last member fills the freed slot
    expected[s] = expected.back();
    expected.pop_back();
    check(crewfuzz::roster_of(ship.crew) == expected, "only that member left");

    vek2sim::Vessel& sr = *w.world->find(ship.GetHandle());
    vek2sim::Vessel& walker = *w.world->vessels().back();
    check(walker.vclass->name == "UMmu", "the member is outside as a crew vessel");
    const std::string walker_name = walker.name;
    place(*w.world, walker, sr, _V(100, 0, 0));
    w.world->step(1e-6);
    place(*w.world, walker, sr, _V(0, 0, 0));
    ship.crew.airlock.scan_timer = crew::SCAN_INTERVAL + 1;  // the scan runs now
    check(ship.crew.process_entries() == crew::ENTRY_THROUGH_AIRLOCK, "the member walks in");
    check(w.world->find(walker_name) == nullptr, "the crew vessel goes");
    const std::vector<Person> after = crewfuzz::roster_of(ship.crew);
    check(after.size() == before.size() &&
              std::vector<Person>(after.begin(), after.end() - 1) == expected,
          "the crew as it was, the member back in the last slot");
    const Person& back = after.back();
    check(back.age == left.age && back.pulse == left.pulse && back.weight == left.weight,
          "the member's numbers come back");
    check(back.code == left.code, "the member's function code comes back");
    check(back.name == left.name, "the member's name comes back whole");
}

// The characters of a text up to its first NUL, as the box's callback sees it.
std::string as_typed(const std::string& text) {
    return text.substr(0, text.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    crewfuzz::setup(ummu_init, ummu_exit);
    crewfuzz::World w;
    const int seats = 1 + data[0] % crew::ROSTER_SIZE;
    crewfuzz::Ship& ship = w.set_up_ship("Ship", seats);
    // The ship flies far above the Moon, so that crew vessels float where they are put.
    vek2sim::Vessel& sr = *w.world->find(ship.GetHandle());
    sr.status = vek2sim::FLYING;
    sr.rpos = _V(2.0e6, 0, 0);
    sr.rvel = sr.vrot = _V(0, 0, 0);
    crew::AddCrewDialog& d = ship.dialog;
    std::string typed[3];  // name, age, function as accepted

    for (const std::string& raw : crewfuzz::split(data + 1, size - 1, '\n')) {
        // Idle: the key starts the dialog; then steps until the next box is open.
        if (d.add_crew_state == crew::ADD_CREW_IDLE) d.start();
        for (int i = 0; i < 2 && !w.world->display().input_box.open; ++i) {
            const crew::AddCrewStep step = d.advance(ship.crew);
            check(step.outcome != crew::AddCrewOutcome::MEMBER_ADDED &&
                      step.outcome != crew::AddCrewOutcome::MEMBER_REFUSED,
                  "no member before three texts");
        }
        check(w.world->display().input_box.open, "a box waits for the text");
        const int waiting = d.add_crew_state;
        check(waiting == crew::ADD_CREW_WAIT_NAME || waiting == crew::ADD_CREW_WAIT_AGE ||
                  waiting == crew::ADD_CREW_WAIT_FUNCTION,
              "the dialog waits for a text");

        const std::string text = as_typed(raw);
        const vek2sim::BoxAnswer answer = answer_input_box(*w.world, raw);
        const bool fits = text.size() >= 2 && text.size() <= 38;
        check(answer == (fits ? vek2sim::BoxAnswer::ACCEPTED : vek2sim::BoxAnswer::REFUSED),
              "a text is taken exactly when it has 2 to 38 characters");
        check(crewfuzz::terminated(d.add_crew_name) && crewfuzz::terminated(d.add_crew_age) &&
                  crewfuzz::terminated(d.add_crew_function),
              "the typed texts terminated");
        if (!fits) {
            check(d.add_crew_state == waiting && w.world->display().input_box.open,
                  "a refused text leaves the box open");
            continue;
        }
        check(d.add_crew_state == waiting + 1, "an accepted text moves the dialog on");
        typed[(waiting - crew::ADD_CREW_WAIT_NAME) / 2] = text;
        if (waiting != crew::ADD_CREW_WAIT_FUNCTION) continue;

        const std::vector<Person> before = crewfuzz::roster_of(ship.crew);
        const crew::AddCrewStep step = d.advance(ship.crew);
        const std::vector<Person> after = crewfuzz::roster_of(ship.crew);
        const Person want = expected_member(typed[0], typed[1], typed[2]);
        check(step.age == want.age, "the age given is the typed one held to 5 to 100");
        if (static_cast<int>(before.size()) >= seats) {
            check(step.outcome == crew::AddCrewOutcome::MEMBER_REFUSED && after == before,
                  "a full ship refuses the member and keeps its crew");
        } else {
            check(step.outcome == crew::AddCrewOutcome::MEMBER_ADDED, "a free seat takes him");
            check(after.size() == before.size() + 1 &&
                      std::vector<Person>(after.begin(), after.end() - 1) == before,
                  "one member more, the others as they were");
            check(after.back() == want, "the member as typed");
            eva_and_back(w, ship);
        }
        crewfuzz::check_roster(ship);
    }

    // What the ship saves comes back as the same crew on a ship of as many seats, through the
    // simulator's own line reader.
    vek2sim::ScenarioWriter writer;
    ship.crew.save_scenario(writer.handle());
    crewfuzz::Ship& copy = w.set_up_ship("Copy", seats);
    for (const auto& [line, number] : vek2sim::content_lines(writer.text, "#"))
        check(copy.crew.load_scenario_line(line.c_str()) == 1, "a saved line is taken again");
    check(crewfuzz::roster_of(copy.crew) == crewfuzz::as_read_back(crewfuzz::roster_of(ship.crew)),
          "the saved crew reads back as it was");
    return 0;
}
