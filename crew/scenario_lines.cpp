// The crew's scenario lines: one "UMMUCREW" line per member in the vessel's block, with the value
// FUNCTION-NAME-AGE-PULSE-WEIGHT (blanks written as "_"), for example Capt-Ann_Lee-41-65-74, or
// -Ann_Lee-41-65-74 for a member without a function code.
#include <cstdio>
#include <cstring>

#include "crew/crew_manager.h"
#include "crew/crew_tables.h"
#include "crew/function_code.h"
#include "crew/text.h"
#include "host/ascii.h"

namespace crew {
namespace {

constexpr const char* CREW_KEY = "UMMUCREW";
constexpr std::size_t CREW_KEY_CHARS = 8;

constexpr char FIELD_SEPARATOR = '-';
constexpr char BLANK_AS = '_';

// Characters of the value word that are read.
constexpr std::size_t WORD_CHARS = 399;
// Characters of a number field that are read.
constexpr std::size_t NUMBER_CHARS = 5;

// Room for a written value: an escaped code (3 characters for each of 4), two separators, a
// name field and three numbers.
constexpr int VALUE_SIZE = 128;

// A function code that holds a "-" or a byte outside printable ASCII cannot be written as it is:
// the "-" would be taken for a field separator, and a control byte or a byte beyond ASCII could
// split the word or the line. Such a code is written in an escaped form that the plain reader
// never accepts:
//
//     CODE--NAME-AGE-PULSE-WEIGHT     (for example A%2DB--Ann_Lee-41-65-74 for the code "A-B")
//
// where CODE writes each such byte, and "%" itself, as "%" and two upper-case hex digits, and a
// blank as "_" as everywhere in the value. The empty field between the two separators is an
// empty name to the plain reader, which drops the line rather than misread it; this reader takes
// that form only when CODE holds an escape, so a plain line with an empty name (Capt--41-65-74)
// is still refused. Every other code, "_" and "%" in it included, is written in the plain form
// and read as the plain form reads it: %41-Ann_Lee-41-65-74 has the code "%41".

// Appends one character to `out` (of VALUE_SIZE), dropping it when the value is full.
void put(char* out, std::size_t& n, char c) {
    if (n + 1 < VALUE_SIZE) out[n++] = c;
    out[n] = '\0';
}

void put_text_blanks_as_underscores(char* out, std::size_t& n, const char* text, std::size_t max) {
    for (std::size_t i = 0; i < max && text[i] != '\0'; ++i)
        put(out, n, text[i] == ' ' ? BLANK_AS : text[i]);
}

void write_value(const CrewMember& m, char (&out)[VALUE_SIZE]) {
    std::size_t n = 0;
    out[0] = '\0';
    const bool escaped = function_code::write(m.function_code, function_code::Form::LINE, BLANK_AS,
                                              [&](char c) { put(out, n, c); });
    put(out, n, FIELD_SEPARATOR);
    if (escaped) put(out, n, FIELD_SEPARATOR);
    put_text_blanks_as_underscores(out, n, m.name, NAME_SIZE - 1);
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, "-%i-%i-%i", m.age, m.pulse, static_cast<int>(m.weight));
    put_text_blanks_as_underscores(out, n, numbers, sizeof numbers);
}

// The number in the field that starts after the separator at `sep`: at most 5 characters, ended
// by the next separator.
int number_after(const char* sep) {
    const char* p = sep + 1;
    std::size_t length = 0;
    while (length < NUMBER_CHARS && p[length] != '\0' && p[length] != FIELD_SEPARATOR) ++length;
    return text::leading_int(p, length, false);
}

// Reads the value word into `m`; false when a field is missing, empty or out of range.
bool parse_value(const char* w, CrewMember& m) {
    const char* first = std::strchr(w, FIELD_SEPARATOR);
    const char* name_sep = first;  // the separator before the name
    const bool escaped =
        first != nullptr && function_code::starts_escaped(w, static_cast<std::size_t>(first - w));
    if (escaped) {
        if (!function_code::decode(w, static_cast<std::size_t>(first - w), m.function_code))
            return false;
        name_sep = first + 1;
    } else if (w[0] != FIELD_SEPARATOR) {
        std::size_t i = 0;
        for (; i < FUNCTION_CHARS && w[i] != '\0' && w[i] != FIELD_SEPARATOR; ++i)
            m.function_code[i] = w[i];
        m.function_code[i] = '\0';
    }
    if (name_sep == nullptr) return false;

    std::size_t i = 0;
    for (; i < NAME_CHARS && name_sep[1 + i] != '\0' && name_sep[1 + i] != FIELD_SEPARATOR; ++i)
        m.name[i] = name_sep[1 + i] == BLANK_AS ? ' ' : name_sep[1 + i];
    m.name[i] = '\0';
    sanitize_crew_name(m.name);
    if (m.name[0] == '\0') return false;

    const char* age_sep = std::strchr(name_sep + 1, FIELD_SEPARATOR);
    if (age_sep == nullptr) return false;
    m.age = number_after(age_sep);
    if (!LINE_AGE.holds(m.age)) return false;
    const char* pulse_sep = std::strchr(age_sep + 1, FIELD_SEPARATOR);
    if (pulse_sep == nullptr) return false;
    m.pulse = number_after(pulse_sep);
    if (!LINE_PULSE.holds(m.pulse)) return false;
    const char* weight_sep = std::strchr(pulse_sep + 1, FIELD_SEPARATOR);
    if (weight_sep == nullptr) return false;
    const int weight = number_after(weight_sep);
    if (!LINE_WEIGHT.holds(weight)) return false;
    m.weight = weight;
    return true;
}

bool is_crew_key(const char* line) {
    return ascii::starts_with_ignoring_case(line, CREW_KEY);
}

}  // namespace

int CrewManager::save_scenario(FILEHANDLE scn) const {
    if (!set_up() || aboard == 0 || scn == nullptr) return 0;
    for (int s = 0; s < aboard; ++s) {
        char value[VALUE_SIZE];
        write_value(roster[s], value);
        oapiWriteScenario_string(scn, CREW_KEY, value);
    }
    return 1;
}

int CrewManager::load_scenario_line(const char* line) {
    if (!set_up() || line == nullptr) return 0;
    if (scn_loaded == -1) {
        // The first line offered since set-up, whatever it holds: the scenario's crew replaces
        // the crew the vessel had before.
        move_empty_mass(-crew_weight_total);
        std::memset(roster, 0, sizeof roster);
        crew_weight_total = 0;
        scn_loaded = 0;
        aboard = 0;
        advertise_seats();
    }
    if (aboard >= max_seats) return 0;
    if (!is_crew_key(line)) return 0;

    const char* p = line + CREW_KEY_CHARS;
    while (*p == ' ' || *p == '\t') ++p;
    char word[WORD_CHARS + 1];
    std::size_t n = 0;
    while (n < WORD_CHARS && p[n] != '\0' && p[n] != ' ' && p[n] != '\t') {
        word[n] = p[n];
        ++n;
    }
    word[n] = '\0';

    CrewMember& m = roster[aboard];
    std::memset(&m, 0, sizeof m);
    if (!parse_value(word, m)) {
        std::memset(&m, 0, sizeof m);
        return 0;
    }
    ++scn_loaded;
    move_empty_mass(m.weight);
    crew_weight_total += m.weight;
    ++aboard;
    airlock.set_free_seats(max_seats - aboard);
    return 1;
}

}  // namespace crew
