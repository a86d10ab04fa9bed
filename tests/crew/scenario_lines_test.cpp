// The crew's scenario lines: UMMUCREW lines read and refused, the first line of a block emptying
// the roster, saving, function codes that hold "-" coming back whole, and lines of any content.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crew_fixture.h"

namespace {

using crewtest::CrewVessel;
using crewtest::CrewWorld;
using crewtest::EMPTY_MASS;

class CrewScenario : public ::testing::Test {
protected:
    CrewWorld sim;
    CrewVessel& v = sim.set_up_ship("Ship");
    crew::CrewManager& c = v.crew;
};

TEST_F(CrewScenario, ABlockOfTwoCrewLinesGivesTwoMembersAndSavesThemBackInOrder) {
    EXPECT_EQ(c.load_scenario_line("UMMUCREW Capt-Ann_Lee-41-65-74"), 1);
    EXPECT_EQ(c.load_scenario_line("UMMUCREW -Bo_Ng-30-70-80"), 1);
    EXPECT_EQ(crewtest::roster_text(c), "Capt/Ann Lee/41/65/74, /Bo Ng/30/70/80");
    EXPECT_EQ(c.scn_loaded, 2);
    EXPECT_EQ(CrewWorld::empty_mass(v), EMPTY_MASS + 154);  // 74 + 80
    EXPECT_EQ(c.airlock.free_seats, 13);
    EXPECT_EQ(CrewWorld::saved(c),
              "  UMMUCREW Capt-Ann_Lee-41-65-74\n"
              "  UMMUCREW -Bo_Ng-30-70-80\n");
}

TEST_F(CrewScenario, LinesInTheFormatAreReadAsWritten) {
    struct Case {
        const char* line;
        const char* member;  // code/name/age/pulse/weight
    };
    const Case cases[] = {
        {"UMMUCREW Capt-Ann_Lee-41-65-74", "Capt/Ann Lee/41/65/74"},
        {"ummucrew Capt-Ann_Lee-41-65-74", "Capt/Ann Lee/41/65/74"},  // key in lower case
        {"UMMUCREW\t  Sec-Al-41-65-74  trailing words", "Sec/Al/41/65/74"},
        {"UMMUCREWDoc-Al-41-65-74", "Doc/Al/41/65/74"},        // the word starts after 8 characters
        {"UMMUCREW Al-Bo-1-1-5", "Al/Bo/1/1/5"},               // the lower ends of the ranges
        {"UMMUCREW Al-Bo-140-180-300", "Al/Bo/140/180/300"},   // the upper ends
        {"UMMUCREW Captain-Al-41-65-74", "Capt/Al/41/65/74"},  // the code keeps 4 characters
        {"UMMUCREW A_B-Al-41-65-74", "A_B/Al/41/65/74"},       // a blank in a code stays "_"
        {"UMMUCREW Sci-Abcdefghijklmnopqrstuvwxyz012-41-65-74",
         "Sci/Abcdefghijklmnopqrstuvwxy/41/65/74"},               // the name keeps 25 characters
        {"UMMUCREW Sci-Ka'ri-41-65-74", "Sci/Ka ri/41/65/74"},    // and is cleaned
        {"UMMUCREW Sci-Al-+41-065-74x-more", "Sci/Al/41/65/74"},  // sign, zeros, trailing text
        {"UMMUCREW Sci-Al-41-65-74-99", "Sci/Al/41/65/74"},       // a sixth field is not read
        {"UMMUCREW %41-Al-41-65-74", "%41/Al/41/65/74"},          // "%" is only a character here
        {"UMMUCREW L_-Al-41-65-74", "L_/Al/41/65/74"},            // and so is "_"
        // Escaped codes ahead of "--", as this system writes them and as it wrote them before,
        // when "_" and "%" were escaped too: "-" is 0x2D, "_" 0x5F, "%" 0x25.
        {"UMMUCREW A%2DB--Al-41-65-74", "A-B/Al/41/65/74"},
        {"UMMUCREW L%5F--Al-41-65-74", "L_/Al/41/65/74"},
        {"UMMUCREW D%2520--Al-41-65-74", "D%20/Al/41/65/74"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(c.load_scenario_line(k.line), 1) << k.line;
        EXPECT_EQ(crewtest::roster_text(c), k.member) << k.line;
        c.remove_member(c.name_by_slot(0));  // a fresh roster for the next line
    }
}

TEST_F(CrewScenario, LinesOutsideTheFormatAreRefusedAndChangeNothing) {
    const char* lines[] = {
        "UMMUCREW Capt-Ann_Lee-0-65-74",    // age 0
        "UMMUCREW Capt-Ann_Lee-141-65-74",  // age 141
        "UMMUCREW Capt-Ann_Lee-41-0-74",    // pulse 0
        "UMMUCREW Capt-Ann_Lee-41-181-74",  // pulse 181
        "UMMUCREW Capt-Ann_Lee-41-65-4",    // weight 4
        "UMMUCREW Capt-Ann_Lee-41-65-301",  // weight 301
        "UMMUCREW Capt-Ann_Lee-41-65",      // no weight
        "UMMUCREW Capt-Ann_Lee-41",         // no pulse
        "UMMUCREW Capt-Ann_Lee",            // no age
        "UMMUCREW Capt--41-65-74",          // empty name
        "UMMUCREW Capt--Ann-41-65-74",      // empty name, though a word follows
        "UMMUCREW -",                       // nothing but a separator
        "UMMUCREW CaptAnnLee",              // no separator
        "UMMUCREW",                         // no value
        "UMMUCREW    ",
        "UMMUCREW Capt-Ann-abc-65-74",      // no digits: 0
        "UMMUCREW Capt-Ann-99999-65-74",    // 5 digits read, out of range
        "UMMUCREW Capt-Ann-1400000-65-74",  // 5 of 7 digits read: 14000
        "UMMUCREW Capt-Ann--41-65-74",      // the age field is empty
        "UMMUCRE Capt-Ann_Lee-41-65-74",    // another key
        "GEAR 1 1.0000",
        "",
        "A%2--Ann-41-65-74",             // an escaped code, but not a crew line
        "UMMUCREW A%2--Ann-41-65-74",    // a broken escape
        "UMMUCREW A%00B--Ann-41-65-74",  // an escape that gives a zero byte
        "UMMUCREW A%ZZ--Ann-41-65-74",
    };
    ASSERT_EQ(c.load_scenario_line("UMMUCREW Capt-Ann_Lee-41-65-74"), 1);
    const std::string before = crewtest::roster_text(c);
    for (const char* line : lines) {
        EXPECT_EQ(c.load_scenario_line(line), 0) << line;
        EXPECT_EQ(crewtest::roster_text(c), before) << line;
        EXPECT_EQ(c.scn_loaded, 1) << line;
        EXPECT_EQ(c.crew_weight_total, 74) << line;
        EXPECT_EQ(CrewWorld::empty_mass(v), EMPTY_MASS + 74) << line;
        EXPECT_EQ(c.airlock.free_seats, 14) << line;
        // The slot that the line would have filled is left empty.
        EXPECT_EQ(c.roster[1].name[0], '\0') << line;
    }
    EXPECT_EQ(c.load_scenario_line(nullptr), 0);
}

TEST_F(CrewScenario, TheFirstLineOfABlockEmptiesTheRosterWhateverItIs) {
    ASSERT_EQ(c.add_member("Old One", 30, 60, 70, nullptr), 1);
    ASSERT_EQ(c.add_member("Old Two", 30, 60, 80, nullptr), 1);
    EXPECT_EQ(CrewWorld::empty_mass(v), EMPTY_MASS + 150);
    EXPECT_EQ(c.load_scenario_line("GEAR 1 1.0000"), 0);
    EXPECT_EQ(c.crew_count(), 0);
    EXPECT_EQ(c.scn_loaded, 0);
    EXPECT_EQ(c.crew_weight_total, 0);
    EXPECT_EQ(CrewWorld::empty_mass(v), EMPTY_MASS);
    EXPECT_EQ(c.airlock.free_seats, 15);
    EXPECT_EQ(c.airlock.reserved, 0);
    // From then on lines only add.
    EXPECT_EQ(c.load_scenario_line("UMMUCREW Capt-Ann_Lee-41-65-74"), 1);
    EXPECT_EQ(c.load_scenario_line("RAMP 0 0.0000"), 0);
    EXPECT_EQ(crewtest::roster_text(c), "Capt/Ann Lee/41/65/74");
}

TEST(CrewScenarioBlock, AVesselThatReadsNoLineKeepsItsCrew) {
    CrewWorld sim;
    CrewVessel& v = sim.set_up_ship("Ship");
    ASSERT_EQ(v.crew.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    EXPECT_EQ(CrewWorld::saved(v.crew), "  UMMUCREW Capt-Ann_Lee-41-65-74\n");
    EXPECT_EQ(v.crew.crew_count(), 1);
}

TEST_F(CrewScenario, CrewLinesBeyondTheSeatsAreRefused) {
    for (int i = 0; i < 15; ++i) {
        const std::string line = crewtest::numbered("UMMUCREW -M", i, "-30-60-70");
        EXPECT_EQ(c.load_scenario_line(line.c_str()), 1) << i;
    }
    EXPECT_EQ(c.load_scenario_line("UMMUCREW -Sixteenth-30-60-70"), 0);
    EXPECT_EQ(c.crew_count(), 15);
    EXPECT_EQ(CrewWorld::empty_mass(v), EMPTY_MASS + 15 * 70);
}

TEST_F(CrewScenario, SavingWritesNothingForAnEmptyRosterOrNoFile) {
    EXPECT_EQ(c.save_scenario(nullptr), 0);
    EXPECT_EQ(CrewWorld::saved(c), "");
    ASSERT_EQ(c.add_member("Ann", 30, 60, 70, nullptr), 1);
    EXPECT_EQ(c.save_scenario(nullptr), 0);
    EXPECT_EQ(CrewWorld::saved(c), "  UMMUCREW -Ann-30-60-70\n");
}

// A function code may hold "-" (the add-crew dialog takes any text). Written as it is, the code
// A-B and the name Ann came back as the code A, the name B, and the rest out of place or refused.
// Such codes are written escaped and come back whole; the escaped line has an empty name field
// for a reader of the plain form, which refuses it. Every other code is written in the plain
// form: "_" and "%" were escaped as well, so "%41" and "L_" left lines that the plain form reads
// otherwise.
TEST(CrewScenarioCodes, FunctionCodesWithSeparatorsAndOtherBytesComeBackWholeAfterSaveAndLoad) {
    struct Case {
        const char* code;
        const char* value;  // the value written for Ann Lee (41, 65, 74)
        const char* back;   // the code read back: a blank comes back as "_", as in the plain form
    };
    // "-" is 0x2D, "%" 0x25, tab 0x09, line feed 0x0A, e acute (Latin-1) 0xE9, DEL 0x7F.
    const Case cases[] = {
        {"A-B", "A%2DB--Ann_Lee-41-65-74", "A-B"},
        {"-", "%2D--Ann_Lee-41-65-74", "-"},
        {"----", "%2D%2D%2D%2D--Ann_Lee-41-65-74", "----"},
        {"-AB", "%2DAB--Ann_Lee-41-65-74", "-AB"},
        {"A-%", "A%2D%25--Ann_Lee-41-65-74", "A-%"},
        {"%-2D", "%25%2D2D--Ann_Lee-41-65-74", "%-2D"},
        {"A- B", "A%2D_B--Ann_Lee-41-65-74", "A-_B"},
        {"\t-\n", "%09%2D%0A--Ann_Lee-41-65-74", "\t-\n"},
        {"\xE9t\xE9", "%E9t%E9--Ann_Lee-41-65-74", "\xE9t\xE9"},
        {"A\x7F", "A%7F--Ann_Lee-41-65-74", "A\x7F"},
        {"A%B", "A%B-Ann_Lee-41-65-74", "A%B"},
        {"%41", "%41-Ann_Lee-41-65-74", "%41"},
        {"D%20", "D%20-Ann_Lee-41-65-74", "D%20"},
        {"A B", "A_B-Ann_Lee-41-65-74", "A_B"},
        {"A_B", "A_B-Ann_Lee-41-65-74", "A_B"},
        {"Capt", "Capt-Ann_Lee-41-65-74", "Capt"},
        {"", "-Ann_Lee-41-65-74", ""},
    };
    for (const Case& k : cases) {
        CrewWorld sim;
        CrewVessel& from = sim.set_up_ship("From");
        ASSERT_EQ(from.crew.add_member("Ann Lee", 41, 65, 74, k.code), 1) << k.code;
        ASSERT_EQ(from.crew.add_member("Bo", 30, 70, 80, "Doc"), 1) << k.code;
        const std::string text = CrewWorld::saved(from.crew);

        std::vector<std::string> values;
        for (std::size_t at = 0; (at = text.find("UMMUCREW ", at)) != std::string::npos;) {
            const std::size_t start = at + 9, end = text.find('\n', start);
            values.push_back(text.substr(start, end - start));
            at = end;
        }
        ASSERT_EQ(values.size(), 2u) << text;
        EXPECT_EQ(values[0], k.value) << k.code;

        CrewVessel& to = sim.set_up_ship("To");
        for (const std::string& value : values) {
            const std::string line = "UMMUCREW " + value;
            EXPECT_EQ(to.crew.load_scenario_line(line.c_str()), 1) << line;
        }
        EXPECT_EQ(crewtest::roster_text(to.crew),
                  std::string(k.back) + "/Ann Lee/41/65/74, Doc/Bo/30/70/80")
            << k.code;
    }
}

// Lines come from files that anyone may write: any content, length or byte leaves the roster
// consistent and the process running.
TEST_F(CrewScenario, LinesOfAnyContentLeaveTheRosterConsistent) {
    std::mt19937 random(8);
    std::uniform_int_distribution<int> length(0, 600), byte(1, 255), pick(0, 5), number(-20, 400);
    const std::string alphabet = "UMCREW-_0123456789 \t%aA";
    auto text = [&](int max_length) {
        std::string t;
        for (int i = length(random) % (max_length + 1); i > 0; --i)
            t += pick(random) < 3
                     ? alphabet[static_cast<std::size_t>(byte(random)) % alphabet.size()]
                     : static_cast<char>(byte(random));
        return t;
    };
    int taken = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        switch (pick(random)) {
            case 0:  // anything
                line = text(600);
                break;
            case 1:  // a crew line of any value
                line = "UMMUCREW " + text(600);
                break;
            default:  // a crew line of five fields of any content
                line = "ummuCREW " + text(6) + "-" + text(30) + "-" +
                       std::to_string(number(random)) + "-" + std::to_string(number(random)) + "-" +
                       std::to_string(number(random));
        }
        taken += c.load_scenario_line(line.c_str());

        ASSERT_GE(c.aboard, 0);
        ASSERT_LE(c.aboard, c.max_seats);
        double total = 0;
        for (int s = 0; s < c.aboard; ++s) {
            const crew::CrewMember& m = c.roster[s];
            ASSERT_LE(std::strlen(m.name), 25u);
            ASSERT_GT(std::strlen(m.name), 0u);
            for (const char* p = m.name; *p; ++p)
                ASSERT_TRUE(*p == ' ' || std::isalnum(static_cast<unsigned char>(*p)));
            ASSERT_LE(std::strlen(m.function_code), 4u);
            ASSERT_TRUE(m.age >= 1 && m.age <= 140 && m.pulse >= 1 && m.pulse <= 180);
            ASSERT_TRUE(m.weight >= 5 && m.weight <= 300);
            total += m.weight;
        }
        ASSERT_EQ(c.crew_weight_total, total);
        ASSERT_EQ(CrewWorld::empty_mass(v), EMPTY_MASS + total);
        ASSERT_EQ(c.airlock.free_seats, c.max_seats - c.aboard);
        if (c.aboard == c.max_seats) {
            // Start over so that lines keep being read.
            while (c.aboard > 0) c.remove_member(c.name_by_slot(0));
        }
    }
    EXPECT_GT(taken, 0);  // the lines did reach every check
}

}  // namespace
