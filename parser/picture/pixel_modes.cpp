// The pixel modes of the picture header and the colours of their pixels:
// the system's two fixed palettes (the 16 colours named, the 256 a cube of
// six levels a channel with forty extra shades in its middle) and the
// expansion of packed channels to 8 bits, as the handheld's display does it.
#include "picture/pixel_modes.h"

#include <array>

namespace {

constexpr rgb_colour palette_16[16] = {
    {0, 0, 0},     {85, 85, 85},  {128, 0, 0},     {128, 128, 0},   {0, 128, 0},   {255, 0, 0},
    {255, 255, 0}, {0, 255, 0},   {255, 0, 255},   {0, 0, 255},     {0, 255, 255}, {128, 0, 128},
    {0, 0, 128},   {0, 128, 128}, {170, 170, 170}, {255, 255, 255},
};

// Cube entry n = 36 blue + 6 green + red, each level 0 to 5 times 51.
constexpr rgb_colour cube_colour(uint32_t n) {
    return {static_cast<uint8_t>(51 * (n % 6)), static_cast<uint8_t>(51 * (n / 6 % 6)),
            static_cast<uint8_t>(51 * (n / 36))};
}

// Indices 0-107 are cube entries 0-107 and 148-255 are 108-215; between
// them eight groups of five shades: greys, reds, greens, blues of the low
// levels, then blues, greens, reds, greys of the high ones.
constexpr std::array<rgb_colour, 256> make_palette_256() {
    std::array<rgb_colour, 256> palette{};
    for (uint32_t i = 0; i < 108; i++) palette[i] = cube_colour(i);
    for (uint32_t i = 148; i < 256; i++) palette[i] = cube_colour(i - 40);
    constexpr uint8_t low[5] = {17, 34, 68, 85, 119};
    constexpr uint8_t high[5] = {136, 170, 187, 221, 238};
    // Which channels each group lights: red 1, green 2, blue 4.
    constexpr int groups[8] = {7, 1, 2, 4, 4, 2, 1, 7};
    for (uint32_t g = 0; g < 8; g++) {
        for (uint32_t i = 0; i < 5; i++) {
            uint8_t level = g < 4 ? low[i] : high[i];
            palette[108 + 5 * g + i] = {static_cast<uint8_t>(groups[g] & 1 ? level : 0),
                                        static_cast<uint8_t>(groups[g] & 2 ? level : 0),
                                        static_cast<uint8_t>(groups[g] & 4 ? level : 0)};
        }
    }
    return palette;
}

constexpr std::array<rgb_colour, 256> palette_256 = make_palette_256();

constexpr pixel_mode grey_mode = {PIXELS_GREY, 0, 0, 1, "grey"};

constexpr pixel_mode channel_modes[] = {
    {PIXELS_COLOUR_4K, 12, 2, 2, "4096 colours"},
    {PIXELS_COLOUR_64K, 16, 2, 3, "65536 colours"},
    {PIXELS_COLOUR_16M, 24, 3, 4, "16M colours"},
    {PIXELS_COLOUR_16MU, 32, 4, 5, "16M colours, a byte unused"},
    {PIXELS_COLOUR_16MA, 32, 4, 6, "16M colours and alpha"},
    {PIXELS_COLOUR_16MAP, 32, 4, 6, "16M colours and premultiplied alpha"},
};

// A 4-bit channel to 8 bits.
uint8_t widen_4(uint32_t c) {
    return static_cast<uint8_t>(c * 17);
}

// The top bits repeated below: every level of 5 or 6 bits to 0 ... 255.
uint8_t widen_5(uint32_t c) {
    return static_cast<uint8_t>((c << 3) | (c >> 2));
}

uint8_t widen_6(uint32_t c) {
    return static_cast<uint8_t>((c << 2) | (c >> 4));
}

uint8_t unpremultiply(uint32_t c, uint32_t alpha) {
    if (alpha == 0) return 0;
    uint32_t straight = (c * 255 + alpha / 2) / alpha;
    return static_cast<uint8_t>(straight > 255 ? 255 : straight);
}

}  // namespace

pixel_mode_verdict find_pixel_mode(uint32_t bits, uint32_t colour, pixel_mode *mode) {
    // The handheld refuses a colour word that is negative as a signed number.
    const bool colour_word = colour != 0 && colour < 0x80000000u;
    if (bits >= 1 && bits <= 8) {
        *mode = grey_mode;
        mode->bits = bits;
        if (colour == 0) return PIXEL_MODE_KNOWN;
        if ((bits != 4 && bits != 8) || !colour_word) return PIXEL_MODE_GREY_ANYWAY;
        mode->kind = PIXELS_PALETTE;
        mode->name = bits == 4 ? "16 colours" : "256 colours";
        return colour == 1 ? PIXEL_MODE_KNOWN : PIXEL_MODE_ODD_COLOUR;
    }
    if (!colour_word) return PIXEL_MODE_NONE;
    for (const pixel_mode &m : channel_modes) {
        if (m.bits != bits) continue;
        if (bits != 32) {
            *mode = m;
            return colour == 1 ? PIXEL_MODE_KNOWN : PIXEL_MODE_ODD_COLOUR;
        }
        // At 32 bits the colour word says what the fourth byte holds.
        if (colour >= 1 && colour <= 3) {
            *mode = channel_modes[3 + (colour - 1)];
            return PIXEL_MODE_KNOWN;
        }
        return PIXEL_MODE_NONE;
    }
    return PIXEL_MODE_NONE;
}

rgb_colour palette_colour(uint32_t bits, uint32_t index) {
    return bits == 4 ? palette_16[index & 15] : palette_256[index & 255];
}

rgb_colour channel_colour(pixel_mode_kind kind, uint32_t value) {
    switch (kind) {
        case PIXELS_COLOUR_4K:
            return {widen_4(value >> 8 & 15), widen_4(value >> 4 & 15), widen_4(value & 15)};
        case PIXELS_COLOUR_64K:
            return {widen_5(value >> 11 & 31), widen_6(value >> 5 & 63), widen_5(value & 31)};
        case PIXELS_COLOUR_16MAP: {
            uint32_t alpha = value >> 24;
            return {unpremultiply(value >> 16 & 255, alpha), unpremultiply(value >> 8 & 255, alpha),
                    unpremultiply(value & 255, alpha)};
        }
        default:  // 16M, 16MU, 16MA: blue in the lowest byte
            return {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value)};
    }
}
