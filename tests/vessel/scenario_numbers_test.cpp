// The numbers of the vessel's scenario lines read as sscanf reads them: each hand-written text is
// read by the C library's sscanf and by the vessel's reader, from the same start values, and the
// two must agree on the count and on every value to the bit.
#include "vessel/scenario_numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// What a read left: its count and the two values, which start as sentinels that no text gives.
struct Read {
    int count = 0;
    int status = -777;
    double proc = -777.25;
};

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expect_same(const Read& mine, const Read& reference, const std::string& what) {
    EXPECT_EQ(mine.count, reference.count) << what;
    EXPECT_EQ(mine.status, reference.status) << what;
    EXPECT_TRUE(same_bits(mine.proc, reference.proc))
        << what << ": " << mine.proc << " against sscanf's " << reference.proc;
}

// The values after the key, as a scenario line has them: the plain ones the vessel writes, and
// every kind of text that is not plain, which sscanf itself reads.
const char* const TEXTS[] = {
    // What the vessel writes, and the like.
    " 3 0.9000",
    " 1 1.0000",
    " 0 0.0000",
    " 2 0.1235",
    "3 0.5",
    " 1 1",
    " 1 1.",
    " 1 .5",
    " 1 -.5",
    " 1 +.5",
    " 1 -0.0000",
    " -2 0.25",
    " +2 0.25",
    " 007 0.0100",
    " 1 0.1",
    " 1 0.3",
    " 1 0.7",
    " 1 123456.789",
    " 1 0.30000000000000004",
    " 1 2.2250738585072014",
    " 1 9007199254740993",
    " 1 0.1000000000000000055511151231257827",
    // Blanks of every kind, and nothing after the numbers.
    "\t1\t0.5\t",
    "  1  \n  0.5\r\n",
    "\v1\f0.5",
    " 1 0.5 ",
    " 1 0.5 trailing words",
    // The status alone.
    " 3",
    " 3 ",
    " 3   \t",
    "3",
    // Nine and ten digits, and more: the int's bounds.
    " 123456789 0.5",
    " -123456789 0.5",
    " 1234567890 0.5",
    " 2147483647 0.5",
    " 2147483648 0.5",
    " -2147483648 0.5",
    " 99999999999999999999 0.5",
    " 0000000000001 0.5",
    // Numbers that are not plain decimals.
    " 1 1e3",
    " 1 1E-3",
    " 1 1e",
    " 1 1e+",
    " 1 0x1p3",
    " 1 0x",
    " 1 inf",
    " 1 -INF",
    " 1 nan",
    " 1 nan(123)",
    " 1 infinity",
    // Out of the double's range, written out in full.
    " 1 1"
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000.0",
    " 1 0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
    // Other text where a number is wanted, and numbers run together with it.
    "",
    " ",
    "box 1 1.0",
    "ed Moon 0.000000 0 90",
    "\tZ 1 0.5",
    " x",
    " -",
    " +",
    " - 1",
    " 1 -",
    " 1 .",
    " 1 +-1",
    " 1 --1",
    " 1 0.5x",
    " 1 0.5.5",
    " 1x 0.5",
    " 1- 0.5",
    " 1+0.5",
    " 1-0.5",
    " 1.5 0.5",
    " 1,0.5",
    " 1 0,5",
    " 1 \xa0"
    "0.5",
    "\xa0"
    "1 0.5",
    " 1 \xef\xbc\x95",
};

TEST(ScenarioNumbers, IntAndDoubleReadAsSscanfReadsThem) {
    for (const char* text : TEXTS) {
        Read mine, reference;
        mine.count = vek2_scenario::scan_int_double(text, mine.status, mine.proc);
        reference.count = std::sscanf(text, "%d%lf", &reference.status, &reference.proc);
        expect_same(mine, reference, std::string("\"") + text + "\"");
    }
}

TEST(ScenarioNumbers, IntReadAsSscanfReadsIt) {
    for (const char* text : TEXTS) {
        Read mine, reference;
        mine.count = vek2_scenario::scan_int(text, mine.status);
        reference.count = std::sscanf(text, "%d", &reference.status);
        expect_same(mine, reference, std::string("\"") + text + "\"");
    }
}

// Under a locale whose decimal point is a comma, sscanf reads "0.5" as 0 and "0,5" as a half;
// so must the vessel. Skipped where no such locale is installed.
TEST(ScenarioNumbers, DecimalPointIsTheLocales) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr &&
            std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
            comma = name;
            break;
        }
    }
    if (comma == nullptr) {
        std::setlocale(LC_NUMERIC, before.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    for (const char* text : {" 1 0.5", " 1 0,5", " 1 5", " 1 .5"}) {
        Read mine, reference;
        mine.count = vek2_scenario::scan_int_double(text, mine.status, mine.proc);
        reference.count = std::sscanf(text, "%d%lf", &reference.status, &reference.proc);
        expect_same(mine, reference, std::string(comma) + " \"" + text + "\"");
    }
    std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace
