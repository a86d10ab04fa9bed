// The texts typed into the add-crew dialog: the first byte gives the ship's seats (1 to 100),
// the rest is split into texts at each line end, and each text answers the dialog's open box
// (name, age, function) through the simulator's input box, as a user's typing does. The dialog
// starts again whenever it is idle, so the texts run through it as many times as they last.
//
// A text is refused exactly when it has fewer than 2 or more than 38 characters, and the box then
// stays open; three accepted texts add one member, with the typed name cleaned and cut to 25
// characters, the typed age held to 5 to 100, the code cut to 4 characters, pulse 70 and 70 kg;
// the member is refused only on a full ship. What the ship saves reads back as the same crew, a
// blank in a function code as "_".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "crew/text.h"
#include "crew_fuzz_world.h"
#include "sim/scenario_io.h"
#include "sim/text.h"

namespace {

using crewfuzz::check;
using crewfuzz::Person;

// The member that the three texts should give, worked out from the typed texts alone.
Person expected_member(const std::string& name, const std::string& age,
                       const std::string& function) {
    Person p;
    p.name = name.substr(0, 25);
    for (char& c : p.name)
        if (!crew::text::is_ascii_alnum(c)) c = ' ';
    p.age = crew::text::clamp(crew::text::leading_int(age.c_str(), age.size(), true), 5, 100);
    p.code = function.substr(0, 4);
    p.pulse = 70;
    p.weight = 70;
    return p;
}

// The crew as it reads back from its saved lines: a blank of a function code is written as "_",
// as in every value of the line, and read back as "_".
std::vector<Person> as_read_back(std::vector<Person> crew) {
    for (Person& p : crew)
        for (char& c : p.code)
            if (c == ' ') c = '_';
    return crew;
}

// The characters of a text up to its first NUL, as the box's callback sees it.
std::string as_typed(const std::string& text) {
    return text.substr(0, text.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    crewfuzz::setup();
    crewfuzz::World w;
    const int seats = 1 + data[0] % crew::ROSTER_SIZE;
    crewfuzz::Ship& ship = w.set_up_ship("Ship", seats);
    crew::AddCrewDialog& d = ship.dialog;
    std::string typed[3];  // name, age, function as accepted

    for (const std::string& raw : crewfuzz::split(data + 1, size - 1, '\n')) {
        // Idle: the key starts the dialog; then steps until the next box is open.
        if (d.add_crew_state == crew::ADD_CREW_IDLE) d.start();
        for (int i = 0; i < 2 && !w.world->input_box().open; ++i) {
            const crew::AddCrewStep step = d.advance(ship.crew);
            check(step.outcome != crew::AddCrewOutcome::MEMBER_ADDED &&
                      step.outcome != crew::AddCrewOutcome::MEMBER_REFUSED,
                  "no member before three texts");
        }
        check(w.world->input_box().open, "a box waits for the text");
        const int waiting = d.add_crew_state;
        check(waiting == crew::ADD_CREW_WAIT_NAME || waiting == crew::ADD_CREW_WAIT_AGE ||
                  waiting == crew::ADD_CREW_WAIT_FUNCTION,
              "the dialog waits for a text");

        const std::string text = as_typed(raw);
        const vek2sim::BoxAnswer answer = w.world->answer_input_box(raw);
        const bool fits = text.size() >= 2 && text.size() <= 38;
        check(answer == (fits ? vek2sim::BoxAnswer::ACCEPTED : vek2sim::BoxAnswer::REFUSED),
              "a text is taken exactly when it has 2 to 38 characters");
        check(crewfuzz::terminated(d.add_crew_name) && crewfuzz::terminated(d.add_crew_age) &&
                  crewfuzz::terminated(d.add_crew_function),
              "the typed texts terminated");
        if (!fits) {
            check(d.add_crew_state == waiting && w.world->input_box().open,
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
    check(crewfuzz::roster_of(copy.crew) == as_read_back(crewfuzz::roster_of(ship.crew)),
          "the saved crew reads back as it was");
    return 0;
}
