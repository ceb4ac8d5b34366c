// Fixed-point numbers from the exact binary value of a double.
#include "fixed_numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint64_t powers_of_ten[] = {1, 10, 100, 1000};

}  // namespace

size_t format_fixed(char *text, double value, int decimals) {
    if (decimals < 0 || decimals > 3 || !(std::fabs(value) < 0x1p52)) {
        // Large values, infinities and NaN, which no document gives: as the
        // library writes them.
        const int length = snprintf(text, FIXED_NUMBER_ROOM, "%.*f", decimals, value);
        return length > 0 ? static_cast<size_t>(length) : 0;
    }
    uint64_t bits = 0;
    memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const unsigned exponent = static_cast<unsigned>(bits >> 52) & 0x7ff;
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    // value = mantissa x 2^-shift exactly; below 2^52, shift is at least 1.
    unsigned shift = 1074;
    if (exponent != 0) {
        mantissa |= uint64_t{1} << 52;
        shift = 1075 - exponent;
    }
    // The value times 10^decimals, below 2^63, rounded to an integer: to
    // the nearest, a tie to the even one. From a shift of 64 on, the scaled
    // value is below half of 2^shift and rounds to 0.
    const uint64_t scaled = mantissa * powers_of_ten[decimals];
    uint64_t rounded = 0;
    if (shift < 64) {
        rounded = scaled >> shift;
        const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        if (rest > half || (rest == half && (rounded & 1) != 0)) rounded++;
    }
    // The digits from the last, with the point after the decimals, end at
    // the middle of a room whose first half takes the longest text (twenty
    // digits, the point and a minus); the text is moved as one piece of
    // half the room, which needs no call.
    char room[48];
    char *const end = room + 24;
    memset(end, 0, 24);  // moved with the text, after its end
    char *first = end;
    for (int i = 0; i < decimals; i++) {
        *--first = static_cast<char>('0' + rounded % 10);
        rounded /= 10;
    }
    if (decimals > 0) *--first = '.';
    do {
        *--first = static_cast<char>('0' + rounded % 10);
        rounded /= 10;
    } while (rounded != 0);
    if (negative) *--first = '-';
    const size_t length = static_cast<size_t>(end - first);
    memcpy(text, first, 24);
    text[length] = '\0';
    return length;
}
