#include <gtest/gtest.h>

#include <string>

#include "intake/CaptionComposer.h"

namespace {

using velmora::intake::TrimZeroFraction;

struct RoundCase {
    const char* text;
    const char* expected;
};

class TrimZeroFractionTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(TrimZeroFractionTest, DropsOnlyAZeroFraction) {
    EXPECT_EQ(TrimZeroFraction(GetParam().text), GetParam().expected) << "text: \"" << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Table,
                         TrimZeroFractionTest,
                         ::testing::Values(RoundCase{"50,0", "50"},  // a zero fraction goes
                                           RoundCase{"5,6", "5,6"},  // any other stays, comma and all
                                           RoundCase{",0", ""},      // a missing value: nothing left
                                           RoundCase{",5", ",5"},
                                           RoundCase{"-8,0", "-8"},
                                           RoundCase{"-,5", "-,5"},
                                           RoundCase{"1234567,0", "1234567"},
                                           RoundCase{"8.0", "8.0"},  // no comma: unchanged, zero fraction included
                                           RoundCase{"", ""},
                                           RoundCase{"12", "12"},
                                           RoundCase{"1,00", "1"},     // "00" reads as 0
                                           RoundCase{"1,05", "1,05"},  // "05" reads as 5
                                           RoundCase{"1,0,5",
                                                     "1"},  // only the text between the first two commas counts
                                           RoundCase{"1,5,0", "1,5,0"},
                                           RoundCase{"3,abc", "3"},  // a field that starts with no number reads as 0
                                           RoundCase{"3,", "3"},
                                           RoundCase{"7,0e5", "7"},  // 0e5 is 0
                                           RoundCase{"7,5e-1", "7,5e-1"},
                                           RoundCase{"7, 5", "7, 5"},  // leading blanks before the number are skipped
                                           RoundCase{"7,-0", "7"},
                                           RoundCase{"7,-2", "7,-2"},
                                           RoundCase{"7,.0", "7"},
                                           RoundCase{"7,.3", "7,.3"},
                                           RoundCase{"7,1e999", "7,1e999"},  // beyond a double, still not 0
                                           RoundCase{"7,1e-999", "7,1e-999"},
                                           RoundCase{"7,0e999", "7"},
                                           RoundCase{"7,inf", "7"},  // words are no numbers
                                           RoundCase{"7,nan", "7"}));

}  // namespace
