// Numbers with a fixed count of decimals: exactly what formatted output's
// "%.Nf" gives, for the values the writers meet and for every kind of double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "fixed_numbers.h"

namespace {

std::string fixed(double value, int decimals) {
    char text[FIXED_NUMBER_ROOM];
    const size_t length = format_fixed(text, value, decimals);
    EXPECT_EQ(length, strlen(text));
    return text;
}

std::string printed(double value, int decimals) {
    char text[FIXED_NUMBER_ROOM];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

TEST(FixedNumbers, TiesGoToTheEvenDigitAndEveryNegativeValueKeepsItsMinus) {
    const struct {
        double value;
        int decimals;
        const char *text;
    } cases[] = {
        {0.5, 0, "0"},       {1.5, 0, "2"},       {2.5, 0, "2"},     {3.5, 0, "4"},
        {0.25, 1, "0.2"},    {0.75, 1, "0.8"},    {0.125, 2, "0.12"}, {0.375, 2, "0.38"},
        {0.0625, 3, "0.062"}, {-0.5, 0, "-0"},    {-0.0, 1, "-0.0"},  {-0.04, 1, "-0.0"},
        {-0.05, 1, "-0.1"},  {0.05, 1, "0.1"},    {0.0, 2, "0.00"},   {99.95, 1, "100.0"},
        {120.0, 1, "120.0"}, {1.27, 2, "1.27"},   {1e-320, 1, "0.0"}, {-1e-320, 0, "-0"},
        {0.999, 2, "1.00"},  {4503599627370495.5, 0, "4503599627370496"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
        EXPECT_EQ(fixed(c.value, c.decimals), printed(c.value, c.decimals)) << c.value;
    }
}

TEST(FixedNumbers, LargeAndNonFiniteValuesAreWrittenAsTheLibraryWritesThem) {
    const double values[] = {0x1p52, -0x1p52, 1e300, -1e308, 1.7976931348623157e308,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (double value : values)
        for (int decimals = 0; decimals <= 3; decimals++)
            EXPECT_EQ(fixed(value, decimals), printed(value, decimals)) << value;
}

// The writers' numbers come from floats (sizes, indents and spacing read
// from 32-bit counts), and percentages and widths worked out from them in
// double precision; every one of them, and doubles of every exponent, must
// come out as formatted output writes them.
namespace {

// The values of one round of the draw: four that the writers meet, and a
// double of any bits.
struct drawn_values {
    double writers[4];
    double any;
};

// The rounds of the draw, always the same, each given to check; every
// round is drawn whatever check takes, so that a share of the rounds sees
// the values the whole draw would.
template <typename Check>
void for_each_round(Check check) {
    std::mt19937_64 random(1);
    for (int i = 0; i < 200000; i++) {
        const int32_t count = static_cast<int32_t>(random());
        const float length = static_cast<float>(count >> (random() % 32)) * 0.0017638888888888888f;
        const float points = static_cast<float>(count >> (random() % 32)) / 20.0f;
        const double percentage = points * 100.0 / (static_cast<double>(random() % 4000) / 20.0 + 0.05);
        uint64_t bits = random();
        double any = 0;
        memcpy(&any, &bits, sizeof any);
        check(i, drawn_values{{static_cast<double>(length), static_cast<double>(points), percentage,
                               points / 10.0 - 1.0},
                              any});
    }
}

void expect_as_printed(double value) {
    for (int decimals = 0; decimals <= 3; decimals++) {
        ASSERT_EQ(fixed(value, decimals), printed(value, decimals))
            << std::hexfloat << value << " with " << decimals;
    }
}

// Doubles of any bits are mostly of hundreds of digits, which both sides
// take long to write: their rounds are checked in shares, each a test of
// its own.
constexpr int any_double_shares = 16;

class FixedNumbersOfAnyBits : public testing::TestWithParam<int> {};

}  // namespace

TEST(FixedNumbers, AgreesWithFormattedOutputOnTheWritersFloatsAndDoubles) {
    for_each_round([](int, const drawn_values &drawn) {
        for (double value : drawn.writers) {
            expect_as_printed(value);
            if (testing::Test::HasFatalFailure()) return;
        }
    });
}

TEST_P(FixedNumbersOfAnyBits, AgreesWithFormattedOutputOnDoublesOfEveryMagnitude) {
    const int share = GetParam();
    for_each_round([share](int round, const drawn_values &drawn) {
        if (round % any_double_shares == share && !testing::Test::HasFatalFailure()) {
            expect_as_printed(drawn.any);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Shares, FixedNumbersOfAnyBits, testing::Range(0, any_double_shares));
