// The crew's scenario lines: every line of the input is offered to a set-up ship's crew manager,
// as a vessel's scenario block offers its lines. The first byte gives the ship's seats (1 to
// 100); the rest is split into lines at each line end.
//
// A line is taken whole (one member more, the others as they were) or refused with nothing
// changed; the roster never holds more than its seats, and what it saves reads back as the same
// crew (a blank in a function code, which an escape in a line can give, as "_").
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "crew_fuzz_world.h"
#include "sim/formats/scenario_io.h"

namespace {

using crewfuzz::check;
using crewfuzz::Person;

constexpr const char* KEY = "UMMUCREW";

// The lines that save_scenario writes, as the scenario file holds them without the indent.
std::vector<std::string> saved_lines(const crew::CrewManager& c) {
    vek2sim::ScenarioWriter writer;
    c.save_scenario(writer.handle());
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < writer.text.size()) {
        std::size_t end = writer.text.find('\n', start);
        if (end == std::string::npos) end = writer.text.size();
        std::string line = writer.text.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(' ');
        out.push_back(first == std::string::npos ? std::string() : line.substr(first));
        start = end + 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    crewfuzz::setup();
    crewfuzz::World w;
    const int seats = 1 + data[0] % crew::ROSTER_SIZE;
    crewfuzz::Ship& ship = w.set_up_ship("Ship", seats);
    crew::CrewManager& c = ship.crew;
    // A crew from before the scenario: the first line offered replaces it, whatever it holds.
    c.add_member("Earlier", 30, 60, 80, "Capt");

    bool first = true;
    for (const std::string& line : crewfuzz::split(data + 1, size - 1, '\n')) {
        const std::vector<Person> before = first ? std::vector<Person>{} : crewfuzz::roster_of(c);
        first = false;
        const int r = c.load_scenario_line(line.c_str());
        const std::vector<Person> after = crewfuzz::roster_of(c);
        check(r == 0 || r == 1, "a line is taken (1) or refused (0)");
        if (r == 0) {
            check(after == before, "a refused line changes nothing");
        } else {
            check(after.size() == before.size() + 1, "a taken line brings one member");
            check(std::vector<Person>(after.begin(), after.end() - 1) == before,
                  "the members before stay as they were");
            const Person& m = after.back();
            check(m.pulse >= 1, "a line's pulse is 1 or more");
        }
        crewfuzz::check_roster(ship);
    }

    // What the ship saves comes back as the same crew, in the same order, on a ship of as many
    // seats.
    crewfuzz::Ship& copy = w.set_up_ship("Copy", seats);
    const std::vector<std::string> lines = saved_lines(c);
    check(lines.size() == static_cast<std::size_t>(c.aboard), "one saved line per member");
    for (const std::string& line : lines) {
        check(line.compare(0, 9, std::string(KEY) + " ") == 0, "a saved line is a crew line");
        check(line.find_first_of("\t\r\n", 9) == std::string::npos &&
                  line.find(' ', 9) == std::string::npos,
              "a saved value is one word");
        check(copy.crew.load_scenario_line(line.c_str()) == 1, "a saved line is taken again");
    }
    check(crewfuzz::roster_of(copy.crew) == crewfuzz::as_read_back(crewfuzz::roster_of(c)),
          "the saved crew reads back as it was");
    return 0;
}
