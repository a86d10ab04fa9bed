// Reading scenario files and scripts: what they accept, and the line and message of each error.
#include <gtest/gtest.h>

#include <string>

#include "host/sdk.h"
#include "sim/core/paths.h"
#include "sim/core/text.h"
#include "sim/formats/scenario.h"
#include "sim/formats/script.h"

namespace {

// One row of bad input for either parser, shared by the scenario and the script suites: the text
// goes in whole, and the parser must refuse it with this line and this message. The message is
// compared as a prefix, so a row may stop early where the rest is not its point, as "\"step\"
// takes at most" does.
struct BadInput {
    const char* name;
    const char* text;
    int line;
    const char* message;  // the start of what is wrong
    // GoogleTest finds this by argument-dependent lookup and prints the row by its name; without
    // it a failure would show the struct's raw bytes, which here are mostly pointers.
    friend void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }
};

// Gives each generated test its row's name in place of an index, as in
// Scenario/BadScenario.NamesTheLine/FocusTwice. GoogleTest wants these names unique within the
// suite and made of letters, digits and underscores, so a new row's name must be one such word.
std::string case_name(const ::testing::TestParamInfo<BadInput>& info) {
    return info.param.name;
}

// Rows are bound to tests through the fixture's name, so the two parsers need a fixture each,
// although both are empty and take the same row type.
class BadScenario : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadScenario, NamesTheLine) {
    vek2sim::Scenario scn;
    vek2sim::Error error;
    // An assertion rather than an expectation: if the text were accepted, there would be no error
    // for the checks below to look at.
    ASSERT_FALSE(vek2sim::parse_scenario("s.scn", GetParam().text, scn, error));
    EXPECT_EQ(error.line, GetParam().line);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test: 0
    // when the text begins with the expected words, npos otherwise. For UnknownTopLevelLine the
    // words are "s.scn:2: unknown line \"landed Moon 0 0 0\"".
    EXPECT_EQ(error.text().rfind(
                  "s.scn:" + std::to_string(GetParam().line) + ": " + GetParam().message, 0),
              0u)
        << error.text();
}

// A block without its end is reported in two ways. At the end of the file the error names the line
// that opened the block; when another vessel line comes first, it names that line and the message
// tells where the open block began. Keywords are matched in any letter case and may be followed by
// a tab, so "END\tnow" is an end with a word too many and not a line of the block.
INSTANTIATE_TEST_SUITE_P(
    Scenario, BadScenario,
    ::testing::ValuesIn(std::vector<BadInput>{
        {"UnknownTopLevelLine", "# c\nlanded Moon 0 0 0\n", 2,
         "unknown line \"landed Moon 0 0 0\""},
        {"VesselWithoutClass", "vessel A\nend\n", 1, "\"vessel\" needs a name and a class"},
        {"VesselWithExtraWord", "vessel A VEK2 x\nend\n", 1, "\"vessel\" needs a name and a class"},
        // A carriage return ending the saved focus line would be cut off: the name would not
        // read back.
        {"VesselNameWithCarriageReturn", "vessel A\r VEK2\nend\nfocus A\r\n", 1,
         "the vessel name holds the control character 0x0D"},
        {"MissingEndAtFileEnd", "vessel A VEK2\n  GEAR 1 1\n", 1,
         "vessel block \"A\" has no \"end\""},
        {"MissingEndBeforeNextVessel", "vessel A VEK2\nvessel B VEK2\nend\n", 2,
         "vessel block \"A\" of line 1 has no \"end\""},
        {"EndOutsideBlock", "end\n", 1, "\"end\" outside a vessel block"},
        {"EndWithWords", "vessel A VEK2\nend now\n", 2, "\"end\" takes nothing after it"},
        {"EndWithTabbedWord", "vessel A VEK2\nEND\tnow\n", 2, "\"end\" takes nothing after it"},
        {"VesselInsideBlockInCapitals", "vessel A VEK2\nVESSEL B VEK2\nend\n", 2,
         "vessel block \"A\" of line 1 has no \"end\""},
        {"DuplicateVessel", "vessel A VEK2\nend\nvessel A VEK2\nend\n", 3,
         "vessel \"A\" is already defined in line 1"},
        {"FocusWithoutName", "focus\n", 1, "\"focus\" needs one vessel name"},
        {"FocusTwice", "vessel A VEK2\nend\nfocus A\nfocus A\n", 4,
         "the focus is already given in line 3"},
        {"FocusOnUnknownVessel", "vessel A VEK2\nend\nfocus B\n", 3, "no vessel \"B\" to focus on"},
    }),
    case_name);

// The parser does not interpret what stands inside a vessel block: it keeps each line as text with
// its number in the file, so that load_scenario can still name the line when the content turns out
// to be wrong. Carriage returns, indentation and trailing blanks are gone from what is kept.
TEST(Scenario, KeepsBlockLinesTrimmedWithTheirNumbers) {
    vek2sim::Scenario scn;
    vek2sim::Error error;
    ASSERT_TRUE(vek2sim::parse_scenario(
        "s.scn",
        "# demo\r\n\r\nvessel VEK2-1 VEK2\r\n  landed Moon 0 0 0\r\n"
        "\t# a comment in a block\r\n  GEAR 1 1.0000  \r\nend\r\nfocus VEK2-1\r\n",
        scn, error))
        << error.text();
    // Must hold before the first element is touched: indexing an empty vector is undefined.
    ASSERT_EQ(scn.vessels.size(), 1u);
    const vek2sim::VesselBlock& b = scn.vessels[0];
    EXPECT_EQ(b.name, "VEK2-1");
    EXPECT_EQ(b.class_name, "VEK2");
    EXPECT_EQ(b.line, 3);
    using Line = std::pair<std::string, int>;
    EXPECT_EQ(b.lines, (std::vector<Line>{{"landed Moon 0 0 0", 4}, {"GEAR 1 1.0000", 6}}));
    EXPECT_EQ(scn.focus, "VEK2-1");
}

// A fixture of its own, so that the script rows run against parse_script only.
class BadScript : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadScript, NamesTheLine) {
    vek2sim::Script script;
    vek2sim::Error error;
    ASSERT_FALSE(vek2sim::parse_script("t.script", GetParam().text, script, error));
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_EQ(error.text().rfind(
                  "t.script:" + std::to_string(GetParam().line) + ": " + GetParam().message, 0),
              0u)
        << error.text();
}

// All of these are refused from the text alone, before there is a world to ask about vessels; that
// "place A A" and "dock A 0 A 1" fail here needs only the two equal names. Ranges pinned by the
// rows: a step length of 0 to 10 s, a thrust level of 0 to 1, a control level of -1 to 1, a place
// coordinate within 1e9 m either way, and ports below 65536. Words such as "nan" and "inf", which
// number conversions of the C library accept, are refused as well.
INSTANTIATE_TEST_SUITE_P(
    Script, BadScript,
    ::testing::ValuesIn(std::vector<BadInput>{
        {"UnknownCommand", "step\nfly away\n", 2, "unknown command \"fly\""},
        {"StepCountNotANumber", "step x\n", 1, "\"step\" count \"x\" is not a whole number"},
        {"StepCountNegative", "step -2\n", 1, "\"step\" count \"-2\" is not a whole number"},
        {"StepCountFraction", "step 1.5\n", 1, "\"step\" count \"1.5\""},
        {"StepLengthNegative", "step 1 -0.1\n", 1, "\"step\" length \"-0.1\""},
        {"StepTooManyWords", "step 1 0.1 2\n", 1, "\"step\" takes at most"},
        {"StepLengthAboveTenSeconds", "step 1 10.001\n", 1,
         "\"step\" length \"10.001\" is not a number of seconds from 0 to 10"},
        {"StepLengthHuge", "step 2 1e300\n", 1,
         "\"step\" length \"1e300\" is not a number of seconds from 0 to 10"},
        {"StepLengthInfinite", "step 1 inf\n", 1, "\"step\" length \"inf\""},
        {"WaitNotANumber", "wait nan\n", 1, "\"wait\" needs a number of seconds"},
        {"ThrustLevelNotANumber", "thrust A main nan\n", 1,
         "thrust level \"nan\" is not a number from 0 to 1"},
        {"PlaceFartherThanAMillionKilometres", "place A B 0 -1.000001e9 0\n", 1,
         "\"place\" coordinate \"-1.000001e9\" is not a number of metres from -1000000000 to "
         "1000000000"},
        {"PlaceAtInfinity", "place A B 0 0 inf\n", 1, "\"place\" coordinate \"inf\""},
        {"ExpectStateAgainstInfinity", "expect state A alt < inf\n", 1,
         "\"expect state\" value \"inf\" is not a number"},
        {"WaitWithoutTime", "wait\n", 1, "\"wait\" needs a number of seconds"},
        {"WaitNegative", "wait -1\n", 1, "\"wait\" needs a number of seconds"},
        {"KeyWithoutName", "key\n", 1, "\"key\" needs a key"},
        {"UnknownKey", "key F1\n", 1, "unknown key \"F1\""},
        {"UnknownModifier", "key G alt\n", 1, "unknown key modifier \"alt\""},
        {"FocusWithoutName", "focus\n", 1, "\"focus\" needs one vessel name"},
        {"SaveWithTwoFiles", "save a b\n", 1, "\"save\" needs one file name"},
        {"UnknownExpectation", "expect fuel VEK2-1 3\n", 1,
         "unknown expectation \"expect fuel VEK2-1 3\" (expect hud TEXT, expect debug TEXT, expect "
         "crew VESSEL N, "
         "expect vessel NAME, expect novessel NAME, expect saved VESSEL LINE, expect state VESSEL "
         "FIELD OP VALUE)"},
        {"CancelWithWords", "cancel it\n", 1, "\"cancel\" takes nothing after it"},
        {"PlaceWithoutPoint", "place UMmu_Ann VEK2-1 1 2\n", 1,
         "\"place\" needs a vessel, the vessel whose frame"},
        {"PlaceAtAWord", "place UMmu_Ann VEK2-1 1 two 3\n", 1,
         "\"place\" coordinate \"two\" is not a number"},
        {"PlaceInItsOwnFrame", "place A A 0 0 0\n", 1, "\"place\" cannot put A in its own frame"},
        {"ExpectCrewWithoutNumber", "expect crew VEK2-1\n", 1,
         "\"expect crew\" needs a vessel and a number"},
        {"ExpectCrewNegative", "expect crew VEK2-1 -1\n", 1,
         "\"expect crew\" needs a vessel and a number"},
        {"ExpectSavedWithoutLine", "expect saved VEK2-1\n", 1,
         "\"expect saved\" needs a vessel and a line"},
        {"ExpectVesselWithoutName", "expect vessel\n", 1,
         "\"expect vessel\" needs one vessel name"},
        // Each command's own messages, whole: the figure list is figure_fields' names after
        // "status"; the surfaces are the script's six.
        {"ThrustWithoutLevel", "thrust A main\n", 1,
         "\"thrust\" needs a vessel, a thruster group and a level"},
        {"ThrustUnknownGroup", "thrust A warp 1\n", 1, "unknown thruster group \"warp\""},
        {"ThrustAboveFull", "thrust A main 1.5\n", 1,
         "thrust level \"1.5\" is not a number from 0 to 1"},
        {"ControlWithoutLevel", "control A flap\n", 1,
         "\"control\" needs a vessel, a control surface and a level"},
        {"ControlUnknownSurface", "control A canard 1\n", 1,
         "unknown control surface \"canard\" (elevator, rudder, aileron, flap, elevatortrim, "
         "ruddertrim)"},
        {"ControlBeyondFullDeflection", "control A rudder -1.5\n", 1,
         "control level \"-1.5\" is not a number from -1 to 1"},
        {"DockWithoutOtherPort", "dock A 0 B\n", 1,
         "\"dock\" needs a vessel, its port, the vessel to dock there and its port"},
        {"DockPortAWord", "dock A top B 0\n", 1,
         "\"dock\" port \"top\" is not a port number (0, 1, ...)"},
        {"DockPortBeyond65535", "dock A 0 B 65536\n", 1,
         "\"dock\" port \"65536\" is not a port number"},
        {"DockToItself", "dock A 0 A 1\n", 1, "\"dock\" cannot dock A to itself"},
        {"UndockWithoutPort", "undock A\n", 1, "\"undock\" needs a vessel and its port"},
        {"UndockNegativePort", "undock A -1\n", 1,
         "\"undock\" port \"-1\" is not a port number (0, 1, ...)"},
        {"PrintTwoVessels", "print A B\n", 1, "\"print\" needs one vessel name"},
        {"ExpectNovesselTwoNames", "expect novessel A B\n", 1,
         "\"expect novessel\" needs one vessel name"},
        {"ExpectStateWithoutValue", "expect state A alt <\n", 1,
         "\"expect state\" needs a vessel, a figure (status, alt, agl, vs, hs, pitch, bank, hdg, "
         "mass, prop), <, > or = and a value"},
        {"ExpectStateUnknownOperator", "expect state A alt >= 1\n", 1,
         "\"expect state\" compares with <, > or =, not \">=\""},
        {"ExpectStateStatusBelow", "expect state A status < landed\n", 1,
         "\"expect state\" takes the status as \"status = landed\" or \"status = flying\""},
        {"ExpectStateUnknownStatus", "expect state A status = crashed\n", 1,
         "\"expect state\" takes the status as"},
        {"ExpectStateUnknownFigure", "expect state A Speed = 1\n", 1,
         "unknown flight figure \"Speed\" (status, alt, agl, vs, hs, pitch, bank, hdg, mass, "
         "prop)"},
    }),
    case_name);

// Every row is found by its name and by its id, so that serve's lookup and the parser's agree.
TEST(Script, EveryCommandIsFoundByItsNameAndItsId) {
    // Walks the whole table, so a new command is covered as soon as it has a row.
    for (const vek2sim::CommandRow& row : vek2sim::script_commands()) {
        // Compares addresses, not contents: the lookup must give back the table's own row. Two
        // rows sharing an id would fail here, since the lookup can return only one of them.
        EXPECT_EQ(&vek2sim::script_command(row.id), &row) << row.name;
        // The lookup by name gives an optional; an empty one equals no id, so a name that is not
        // found fails as well.
        EXPECT_EQ(vek2sim::script_command_id(row.name), row.id) << row.name;
    }
    // "expect" is only the first word of commands such as "expect hud" and is no command by
    // itself.
    EXPECT_EQ(vek2sim::script_command_id("expect"), std::nullopt);
    // This lookup is exact, while a script may write "STEP 2": whoever calls it with a word as
    // typed has to bring it to lower case first.
    EXPECT_EQ(vek2sim::script_command_id("Step"),
              std::nullopt);  // the table's names are lower case
}

TEST(Script, ReadsEveryCommand) {
    using namespace vek2sim;
    vek2sim::Script script;
    vek2sim::Error error;
    ASSERT_TRUE(
        vek2sim::parse_script("t.script",
                              "# start\nstep\nstep 3 # three more\nstep 2 0.1\nwait 1.5\n"
                              "key g shift ctrl\nkey ESC\nkey 0\nfocus VEK2-2\nsave out.scn\n"
                              "expect hud EVA OK - Ann #1 left the ship\nexpect debug\n"
                              "expect vessel A\nexpect novessel B\n",
                              script, error))
        << error.text();
    const auto& c = script.commands;
    ASSERT_EQ(c.size(), 13u);
    // A bare "step" means one step.
    EXPECT_EQ(std::get<StepArgs>(c[0].args).steps, 1);
    // A negative length marks that none was given. It cannot be mistaken for a written one,
    // because "step 1 -0.1" is refused, whereas 0 would not do as the mark, being a length a
    // script may give.
    EXPECT_LT(std::get<StepArgs>(c[0].args).dt, 0);  // the run's step length
    // The comment after the count is cut off before the words are counted; left in, it would make
    // too many words for "step".
    EXPECT_EQ(std::get<StepArgs>(c[1].args).steps, 3);
    EXPECT_EQ(std::get<StepArgs>(c[2].args).steps, 2);
    EXPECT_DOUBLE_EQ(std::get<StepArgs>(c[2].args).dt, 0.1);
    EXPECT_DOUBLE_EQ(std::get<WaitArgs>(c[3].args).seconds, 1.5);
    const KeyArgs& g = std::get<KeyArgs>(c[4].args);
    EXPECT_EQ(g.key, OAPI_KEY_G);
    EXPECT_EQ(g.name, "G");  // as the log names it
    EXPECT_TRUE(g.shift);
    EXPECT_TRUE(g.ctrl);
    EXPECT_EQ(std::get<KeyArgs>(c[5].args).key, OAPI_KEY_ESCAPE);
    // The word "0" is the name of the digit key here, not a key code of zero.
    EXPECT_EQ(std::get<KeyArgs>(c[6].args).key, OAPI_KEY_0);
    EXPECT_EQ(c[7].id(), CommandId::FOCUS);
    EXPECT_EQ(std::get<NameArgs>(c[7].args).vessel, "VEK2-2");
    EXPECT_EQ(std::get<FileArgs>(c[8].args).file, "out.scn");
    EXPECT_EQ(c[9].id(), CommandId::EXPECT_HUD);
    EXPECT_EQ(std::get<TextArgs>(c[9].args).text,
              "EVA OK - Ann #1 left the ship");  // free text keeps its "#"
    EXPECT_EQ(c[10].id(), CommandId::EXPECT_DEBUG);
    // An expectation without a text is accepted and holds an empty one, unlike "wait" or "key",
    // which are errors without their argument.
    EXPECT_EQ(std::get<TextArgs>(c[10].args).text, "");
    EXPECT_EQ(c[11].id(), CommandId::EXPECT_VESSEL);
    EXPECT_EQ(c[12].id(), CommandId::EXPECT_NOVESSEL);
    // Checks the numbering at the far end: 12 + 2 = 14, so no line was lost or counted twice on
    // the way.
    EXPECT_EQ(c[12].line, 14);
}

// Both limits belong to the allowed range. The other side of each is in the rows above: 10.001 s
// and -1.000001e9 m are refused.
TEST(Script, TheLongestStepAndTheFarthestPlaceAreTaken) {
    vek2sim::Script script;
    vek2sim::Error error;
    ASSERT_TRUE(
        vek2sim::parse_script("t.script", "step 1 10\nplace A B -1e9 0 1e9\n", script, error))
        << error.text();
    // Exact comparison is fine here: 10 and 1e9 have exact double values.
    EXPECT_EQ(std::get<vek2sim::StepArgs>(script.commands[0].args).dt, 10);
    EXPECT_EQ(std::get<vek2sim::PlaceArgs>(script.commands[1].args).point.z, 1e9);
}

// Shows which commands end at a "#" and which keep it. "type" and "expect saved" take the rest of
// the line as free text, where "#1" may belong to a crew entry; "cancel", "place" and "expect
// crew" drop it as a comment.
TEST(Script, ReadsTheCrewCommands) {
    using namespace vek2sim;
    vek2sim::Script script;
    vek2sim::Error error;
    ASSERT_TRUE(vek2sim::parse_script("t.script",
                                      "type   Ann-Kim Lo  # all of it\ntype\ncancel # comment\n"
                                      "place UMmu_Ann VEK2-1 -2 1.176 -1e1 # beside the ramp\n"
                                      "expect crew VEK2-1 2 # Ann and Bob\n"
                                      "expect saved VEK2-1 UMMUCREW Capt-Ann_Lee-41-65-74 #1\n",
                                      script, error))
        << error.text();
    const auto& c = script.commands;
    ASSERT_EQ(c.size(), 6u);
    // The blanks between the command and its text are skipped, but those inside the text stay,
    // here the two before the "#".
    EXPECT_EQ(std::get<TextArgs>(c[0].args).text, "Ann-Kim Lo  # all of it");
    EXPECT_EQ(std::get<TextArgs>(c[1].args).text, "");
    // With the comment left in, this line would be the error "\"cancel\" takes nothing after it".
    EXPECT_EQ(c[2].id(), CommandId::CANCEL);
    const PlaceArgs& place = std::get<PlaceArgs>(c[3].args);
    EXPECT_EQ(place.vessel, "UMmu_Ann");
    EXPECT_EQ(place.ref, "VEK2-1");
    EXPECT_EQ(place.point.x, -2);
    EXPECT_EQ(place.point.y, 1.176);
    // Coordinates may be written with an exponent: -1e1 is -10.
    EXPECT_EQ(place.point.z, -10);
    EXPECT_EQ(std::get<CrewArgs>(c[4].args).vessel, "VEK2-1");
    EXPECT_EQ(std::get<CrewArgs>(c[4].args).crew, 2);
    EXPECT_EQ(std::get<SavedArgs>(c[5].args).vessel, "VEK2-1");
    EXPECT_EQ(std::get<SavedArgs>(c[5].args).line, "UMMUCREW Capt-Ann_Lee-41-65-74 #1");
}

// Commands, keys, modifiers and thruster groups are matched in any letter case. What the script
// passes on, a vessel's name or a text to look for, must come through unchanged.
TEST(Script, WordsIgnoreLetterCaseButNamesAndTextsKeepIt) {
    using namespace vek2sim;
    vek2sim::Script script;
    vek2sim::Error error;
    ASSERT_TRUE(vek2sim::parse_script(
        "t.script",
        "STEP 2\nKey g SHIFT Ctrl\nthrust VEK2-1 MAIN 1\nThrust VEK2-1 PitchUp 0.5\n"
        "EXPECT HUD Gear Down\nExpect Vessel VEK2-1\nFOCUS Vek2-1\n",
        script, error))
        << error.text();
    const auto& c = script.commands;
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(std::get<StepArgs>(c[0].args).steps, 2);
    EXPECT_EQ(std::get<KeyArgs>(c[1].args).key, OAPI_KEY_G);
    EXPECT_TRUE(std::get<KeyArgs>(c[1].args).shift && std::get<KeyArgs>(c[1].args).ctrl);
    EXPECT_EQ(std::get<ThrustArgs>(c[2].args).group, THGROUP_MAIN);
    EXPECT_EQ(std::get<ThrustArgs>(c[3].args).group, THGROUP_ATT_PITCHUP);
    EXPECT_EQ(std::get<ThrustArgs>(c[3].args).label, "pitchup");  // the log's name: lower case
    EXPECT_EQ(c[4].id(), CommandId::EXPECT_HUD);
    EXPECT_EQ(std::get<TextArgs>(c[4].args).text, "Gear Down");
    EXPECT_EQ(c[5].id(), CommandId::EXPECT_VESSEL);
    EXPECT_EQ(std::get<NameArgs>(c[6].args).vessel,
              "Vek2-1");  // vessel names are exact: this one is looked up as written
}

TEST(Scenario, KeysIgnoreLetterCase) {
    vek2sim::Scenario scn;
    vek2sim::Error error;
    ASSERT_TRUE(
        vek2sim::parse_scenario("s.scn", "VESSEL A VEK2\n  GEAR 1 1\nEnd\nFocus A\n", scn, error))
        << error.text();
    ASSERT_EQ(scn.vessels.size(), 1u);
    // Only the GEAR line is in the block: "End" closed it and was not kept as one of its lines.
    EXPECT_EQ(scn.vessels[0].lines.size(), 1u);
    EXPECT_EQ(scn.focus, "A");
}

// A path counts as absolute if it starts with a slash, with two backslashes, or with a drive
// letter followed by a colon and either slash; it then comes back unchanged, its backslashes
// included. Other paths are joined to the folder with one slash, and an empty path gives the
// folder itself with no slash after it.
TEST(Paths, AreTakenFromTheStartingFolderUnlessAbsolute) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"out.scn", "/home/u/out.scn"},
        {"sub/out.scn", "/home/u/sub/out.scn"},
        {"/tmp/out.scn", "/tmp/out.scn"},
        {"\\\\server\\out.scn", "\\\\server\\out.scn"},
        {"C:\\out.scn", "C:\\out.scn"},
        {"Z:/tmp/out.scn", "Z:/tmp/out.scn"},
        {"", "/home/u"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vek2sim::from_start("/home/u", c.path), c.expected) << c.path;
}

// A code of 0 means that the name is no key. "AB" must give 0 and not the code of its first
// letter.
TEST(Script, KeyNamesMapToScanCodes) {
    struct Case {
        const char* name;
        unsigned code;
    };
    // Codes follow the rows of the keyboard, not the alphabet or the digits' values, so they
    // cannot be computed from the character: "1" to "9" run from 0x02 to 0x0A, and "0" comes after
    // "9" with 0x0B.
    const Case cases[] = {{"A", 0x1E},   {"Q", 0x10}, {"Z", 0x2C}, {"m", 0x32},
                          {"1", 0x02},   {"9", 0x0A}, {"0", 0x0B}, {"ESC", 0x01},
                          {"esc", 0x01}, {"AB", 0},   {"", 0},     {"#", 0}};
    for (const Case& c : cases) EXPECT_EQ(vek2sim::script_key_code(c.name), c.code) << c.name;
}

TEST(Script, ARunOfMoreThanTenMillionStepsIsRefusedAtTheLineThatGoesOver) {
    struct Case {
        const char* name;
        const char* text;
        double dt;
        int line;  // 0: the run is allowed
    };
    const Case cases[] = {
        // 500000 s / 0.05 s = 10,000,000 steps: just allowed; one more step is too many.
        {"WaitToTheLimit", "wait 500000\n", 0.05, 0},
        {"OneStepBeyond", "wait 500000\n# then\nstep\n", 0.05, 3},
        {"StepCountBeyond", "step 5000000\nstep 5000001\n", 0.05, 2},
        // 2e301 / 0.05 is far beyond any whole-number type: a count, not a conversion.
        {"WaitBeyondAnyCount", "step\nwait 2e301\n", 0.05, 2},
        {"WaitAtAVeryShortStep", "wait 1e12\n", 0.05, 1},
        {"ShortRunAtAPicosecondStep", "wait 1\n", 1e-12, 1},
        {"StepsOfTheirOwnLengthCountToo", "step 10000001 1\n", 0.05, 1},
    };
    for (const Case& c : cases) {
        vek2sim::Script script;
        vek2sim::Error error;
        // Every case here is well-formed, even the wait of 2e301 s; only the check below may
        // refuse it.
        ASSERT_TRUE(vek2sim::parse_script("t.script", c.text, script, error))
            << c.name << ": " << error.text();
        const bool ok = vek2sim::check_run_length(script, c.dt, error);
        EXPECT_EQ(ok, c.line == 0) << c.name;
        // An allowed run has no error to compare.
        if (ok) continue;
        EXPECT_EQ(error.line, c.line) << c.name;
        EXPECT_NE(
            error.text().find("t.script:" + std::to_string(c.line) + ": the script would run"),
            std::string::npos)
            << c.name << ": " << error.text();
        EXPECT_NE(error.message.find("more than the 10000000 a run may take"), std::string::npos)
            << error.message;
    }
}

// Both faults are found whatever the line holds, a comment included. Characters are counted from
// 1: in "st\0ep" the NUL is the third.
TEST(Script, ANulByteOrAnOverlongLineIsAnErrorNamingTheLine) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        // A std::string with the s suffix, because a plain C string would end at the NUL and the
        // parser would never see it. In a new row, mind that an octal digit right after \0 would
        // be read as part of the escape.
        std::string text;
        int line;             // 0: the script is read
        const char* message;  // the start of what is wrong
    };
    const Case cases[] = {
        {"NulInACommand", "step\nst\0ep 2\n"s, 2, "a NUL byte at character 3"},
        {"NulInAComment", "# a\0b\nstep\n"s, 1, "a NUL byte at character 4"},
        // 4096 characters without the line end are allowed, 4097 are not.
        {"LineAtTheLimit", "#" + std::string(4095, 'x') + "\r\nstep\n", 0, ""},
        {"LineOverTheLimit", "step\n#" + std::string(4096, 'x') + "\n", 2,
         "line longer than 4096 characters"},
    };
    for (const Case& c : cases) {
        vek2sim::Script script;
        vek2sim::Error error;
        const bool ok = vek2sim::parse_script("t.script", c.text, script, error);
        EXPECT_EQ(ok, c.line == 0) << c.name << ": " << error.text();
        if (ok) continue;
        EXPECT_EQ(error.text().rfind("t.script:" + std::to_string(c.line) + ": " + c.message, 0),
                  0u)
            << c.name << ": " << error.text();
    }
}

// The three bytes EF BB BF are the UTF-8 byte order mark, which some editors put at the start of a
// file. In these literals the letter after \xBF must not be a hexadecimal digit, or the escape
// would take it in; "s" and "v" are not.
TEST(Script, ALeadingByteOrderMarkIsPassedOver) {
    vek2sim::Script script;
    vek2sim::Error error;
    ASSERT_TRUE(vek2sim::parse_script("t.script", "\xEF\xBB\xBFstep 2\nwait 1\n", script, error))
        << error.text();
    ASSERT_EQ(script.commands.size(), 2u);
    EXPECT_EQ(std::string(script.commands[0].name()), "step");
    EXPECT_EQ(std::get<vek2sim::StepArgs>(script.commands[0].args).steps, 2);
    // Only at the start of the file: elsewhere it is part of the line.
    EXPECT_FALSE(vek2sim::parse_script("t.script", "step\n\xEF\xBB\xBFstep\n", script, error));
    // The same script and error objects serve again here; the line must be that of the new
    // failure.
    EXPECT_EQ(error.line, 2);

    vek2sim::Scenario scn;
    ASSERT_TRUE(vek2sim::parse_scenario("s.scn", "\xEF\xBB\xBFvessel A VEK2\nend\n", scn, error))
        << error.text();
    ASSERT_EQ(scn.vessels.size(), 1u);
    EXPECT_EQ(scn.vessels[0].name, "A");
}

}  // namespace
