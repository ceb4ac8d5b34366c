// The handheld clock's 64-bit values held as two 32-bit words (low first), as
// the programs pass them: conversion to and from seconds since 1970, and the
// arithmetic on word pairs. Every backend's clock values travel this way.
#include "link_internal.h"

uint64_t join_clock_words(uint32_t low, uint32_t high) {
    return (static_cast<uint64_t>(high) << 32) | low;
}

void split_clock_words(uint64_t value, uint32_t *out) {
    out[0] = static_cast<uint32_t>(value);
    out[1] = static_cast<uint32_t>(value >> 32);
}

int64_t link_clock_to_time(uint32_t clock_high, uint32_t clock_low) {
    return static_cast<int64_t>(join_clock_words(clock_low, clock_high) / 1000000u);
}

void link_time_to_clock(int64_t seconds, uint32_t *clock_high, uint32_t *clock_low) {
    uint32_t words[2];
    split_clock_words(seconds <= 0 ? 0 : static_cast<uint64_t>(seconds) * 1000000u, words);
    if (clock_low != nullptr) {
        *clock_low = words[0];
    }
    if (clock_high != nullptr) {
        *clock_high = words[1];
    }
}

void link_add_64(uint32_t *out, uint32_t a_low, uint32_t a_high, uint32_t b_low, uint32_t b_high) {
    split_clock_words(join_clock_words(a_low, a_high) + join_clock_words(b_low, b_high), out);
}

void link_subtract_64(uint32_t *out, uint32_t a_low, uint32_t a_high, uint32_t b_low, uint32_t b_high) {
    split_clock_words(join_clock_words(a_low, a_high) - join_clock_words(b_low, b_high), out);
}

void link_multiply_64(uint32_t *out, uint32_t a_low, uint32_t a_high, uint32_t b_low, uint32_t b_high) {
    split_clock_words(join_clock_words(a_low, a_high) * join_clock_words(b_low, b_high), out);
}
