// ASCII letter case: only 'A'-'Z' (0x41-0x5A) and 'a'-'z' (0x61-0x7A) change, by 0x20, as the
// ASCII table (ANSI X3.4-1986, RFC 20) places them. The neighbours '@' 0x40, '[' 0x5B, '`' 0x60
// and '{' 0x7B differ from letters by one, and from each other by the same 0x20, so a range or a
// bit-flip fault shows on them; bytes above 127 stay as they are, whatever the locale and the
// signedness of char (0xC1 and 0xE1 are 'A' and 'a' with the top bit set; 0xC4 and 0xE4 are
// Latin-1's A and a with diaeresis, which a locale's tolower would fold).
#include "host/ascii.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct CharCase {
    char c;
    char lower;
    char upper;
    bool alnum;
};

// clang-format off
constexpr CharCase CHAR_CASES[] = {
    // c        lower    upper    alnum
    {'A',     'a',     'A',     true},
    {'Z',     'z',     'Z',     true},
    {'a',     'a',     'A',     true},
    {'z',     'z',     'Z',     true},
    {'m',     'm',     'M',     true},
    {'0',     '0',     '0',     true},
    {'9',     '9',     '9',     true},
    {'@',     '@',     '@',     false},
    {'[',     '[',     '[',     false},
    {'`',     '`',     '`',     false},
    {'{',     '{',     '{',     false},
    {'/',     '/',     '/',     false},
    {':',     ':',     ':',     false},
    {' ',     ' ',     ' ',     false},
    {'\0',    '\0',    '\0',    false},
    {'\x7F',  '\x7F',  '\x7F',  false},
    {'\x80',  '\x80',  '\x80',  false},
    {'\xC1',  '\xC1',  '\xC1',  false},
    {'\xE1',  '\xE1',  '\xE1',  false},
    {'\xC4',  '\xC4',  '\xC4',  false},
    {'\xE4',  '\xE4',  '\xE4',  false},
    {'\xFF',  '\xFF',  '\xFF',  false},
};
// clang-format on

TEST(Ascii, FoldsOnlyTheLettersOfEachByte) {
    for (const CharCase& t : CHAR_CASES) {
        const int byte = static_cast<unsigned char>(t.c);
        EXPECT_EQ(ascii::to_lower(t.c), t.lower) << "byte " << byte;
        EXPECT_EQ(ascii::to_upper(t.c), t.upper) << "byte " << byte;
        EXPECT_EQ(ascii::is_alnum(t.c), t.alnum) << "byte " << byte;
    }
}

TEST(Ascii, LowersAWholeText) {
    EXPECT_EQ(ascii::lower("GEAR 1 @[`{ Zz"), "gear 1 @[`{ zz");
    EXPECT_EQ(ascii::lower("\xC4\xD6\xDCZ"), "\xC4\xD6\xDCz");
    // A NUL inside the text is kept, and so is what follows it.
    EXPECT_EQ(ascii::lower(std::string_view("A\0B", 3)), std::string("a\0b", 3));
}

struct CompareCase {
    const char* name;
    const char* a;
    const char* b;
    bool equal;
};

constexpr CompareCase COMPARE_CASES[] = {
    {"same letters in either case", "UMMUCREW", "ummuCrew", true},
    {"both empty", "", "", true},
    {"'@' is not '`'", "x@", "x`", false},
    {"'[' is not '{'", "[", "{", false},
    {"'@' is not 'A'", "@", "A", false},
    {"Latin-1 A-diaeresis is not a-diaeresis", "\xC4", "\xE4", false},
    {"byte 0xC1 is not 'a'", "\xC1", "a", false},
    {"bytes above 127 equal themselves", "\xC4x", "\xC4X", true},
    {"a longer text", "GEAR", "GEARS", false},
};

TEST(Ascii, ComparesIgnoringCase) {
    for (const CompareCase& t : COMPARE_CASES) {
        EXPECT_EQ(ascii::equals_ignoring_case(std::string_view(t.a), t.b), t.equal) << t.name;
        EXPECT_EQ(ascii::equals_ignoring_case(std::string_view(t.b), t.a), t.equal) << t.name;
        EXPECT_EQ(ascii::equals_ignoring_case(t.a, t.b, 26), t.equal) << t.name << " (bounded)";
    }
}

TEST(Ascii, BoundedCompareMatchesOnlyTextsShorterThanTheLimit) {
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        std::size_t limit;
        bool equal;
    };
    // "Ann" has 3 characters and its terminator is the 4th: a limit of 4 sees it, 3 does not.
    const Case cases[] = {
        {"terminator within the limit", "Ann", "aNN", 4, true},
        {"text as long as the limit", "Ann", "aNN", 3, false},
        {"both cut at the limit alike", "Annabel", "Annabelle", 4, false},
        {"nothing compared", "", "", 0, false},
        {"null first", nullptr, "Ann", 26, false},
        {"null second", "Ann", nullptr, 26, false},
        {"both null", nullptr, nullptr, 26, false},
    };
    for (const Case& t : cases)
        EXPECT_EQ(ascii::equals_ignoring_case(t.a, t.b, t.limit), t.equal) << t.name;
}

TEST(Ascii, BoundedCompareReadsNoFurtherThanTheLimit) {
    // Neither buffer has a terminator: the compare must stop at the limit.
    const char a[4] = {'A', 'b', 'C', 'd'};
    const char b[4] = {'a', 'B', 'c', 'D'};
    EXPECT_FALSE(ascii::equals_ignoring_case(a, b, sizeof a));
}

TEST(Ascii, PrefixIgnoringCase) {
    struct Case {
        const char* name;
        const char* text;
        const char* prefix;
        bool starts;
    };
    const Case cases[] = {
        {"key and value", "ummucrew Capt-Ann_Lee-41-65-74", "UMMUCREW", true},
        {"the whole text", "Sound\\VEK2", "sound\\vek2", true},
        {"text ends first", "UMMU", "UMMUCREW", false},
        {"'`' is not '@'", "`MMU", "@MMU", false},
        {"'{' is not '['", "{", "[", false},
        {"byte above 127", "\xC4gear", "\xE4GEAR", false},
        {"empty prefix", "GEAR", "", true},
        {"empty text and prefix", "", "", true},
        {"null text", nullptr, "GEAR", false},
        {"null prefix", "GEAR", nullptr, false},
    };
    for (const Case& t : cases)
        EXPECT_EQ(ascii::starts_with_ignoring_case(t.text, t.prefix), t.starts) << t.name;
}

}  // namespace
