// Numbers with a fixed count of decimals, written as the C library's
// formatted output writes them with "%.Nf" in the C locale, but without it:
// the HTML 4.0 writer writes a few numbers for every run and paragraph
// (sizes, indents, spacing), and formatted output of one costs more than all
// the rest of their markup.
#pragma once

#include <cstddef>

// Room enough for every text that format_fixed makes.
constexpr size_t FIXED_NUMBER_ROOM = 352;

// Writes value with decimals (0 to 3) digits after the point into text,
// which has FIXED_NUMBER_ROOM bytes, ending it with a zero byte; returns its
// length. The text is exactly snprintf's "%.*f": the value rounded to the
// nearest (a tie to the even last digit), a minus for every negative value
// (-0.0 and -0.04 give "-0.0" with one decimal), no point without decimals.
size_t format_fixed(char *text, double value, int decimals);
