// Colour pictures of the test kit: the pixel values of every colour mode,
// what each stands for (the palettes as the handheld's own tables list
// them, entry by entry, not as a rule makes them), and the pixel runs of the
// schemes of 12 to 32 bits.
#include <cmath>

#include "kit_picture.h"

namespace kit {

namespace {

// Indexed by the 4-bit pixel value; colour_of reads it for 4-bit plans in a palette colour mode.
const rgb palette_16[16] = {
    {0, 0, 0},     {85, 85, 85},  {128, 0, 0},     {128, 128, 0},   {0, 128, 0},   {255, 0, 0},
    {255, 255, 0}, {0, 255, 0},   {255, 0, 255},   {0, 0, 255},     {0, 255, 255}, {128, 0, 128},
    {0, 0, 128},   {0, 128, 128}, {170, 170, 170}, {255, 255, 255},
};

// clang-format off
const rgb palette_256[256] = {
    {0, 0, 0}, {51, 0, 0}, {102, 0, 0}, {153, 0, 0},
    {204, 0, 0}, {255, 0, 0}, {0, 51, 0}, {51, 51, 0},
    {102, 51, 0}, {153, 51, 0}, {204, 51, 0}, {255, 51, 0},
    {0, 102, 0}, {51, 102, 0}, {102, 102, 0}, {153, 102, 0},
    {204, 102, 0}, {255, 102, 0}, {0, 153, 0}, {51, 153, 0},
    {102, 153, 0}, {153, 153, 0}, {204, 153, 0}, {255, 153, 0},
    {0, 204, 0}, {51, 204, 0}, {102, 204, 0}, {153, 204, 0},
    {204, 204, 0}, {255, 204, 0}, {0, 255, 0}, {51, 255, 0},
    {102, 255, 0}, {153, 255, 0}, {204, 255, 0}, {255, 255, 0},
    {0, 0, 51}, {51, 0, 51}, {102, 0, 51}, {153, 0, 51},
    {204, 0, 51}, {255, 0, 51}, {0, 51, 51}, {51, 51, 51},
    {102, 51, 51}, {153, 51, 51}, {204, 51, 51}, {255, 51, 51},
    {0, 102, 51}, {51, 102, 51}, {102, 102, 51}, {153, 102, 51},
    {204, 102, 51}, {255, 102, 51}, {0, 153, 51}, {51, 153, 51},
    {102, 153, 51}, {153, 153, 51}, {204, 153, 51}, {255, 153, 51},
    {0, 204, 51}, {51, 204, 51}, {102, 204, 51}, {153, 204, 51},
    {204, 204, 51}, {255, 204, 51}, {0, 255, 51}, {51, 255, 51},
    {102, 255, 51}, {153, 255, 51}, {204, 255, 51}, {255, 255, 51},
    {0, 0, 102}, {51, 0, 102}, {102, 0, 102}, {153, 0, 102},
    {204, 0, 102}, {255, 0, 102}, {0, 51, 102}, {51, 51, 102},
    {102, 51, 102}, {153, 51, 102}, {204, 51, 102}, {255, 51, 102},
    {0, 102, 102}, {51, 102, 102}, {102, 102, 102}, {153, 102, 102},
    {204, 102, 102}, {255, 102, 102}, {0, 153, 102}, {51, 153, 102},
    {102, 153, 102}, {153, 153, 102}, {204, 153, 102}, {255, 153, 102},
    {0, 204, 102}, {51, 204, 102}, {102, 204, 102}, {153, 204, 102},
    {204, 204, 102}, {255, 204, 102}, {0, 255, 102}, {51, 255, 102},
    {102, 255, 102}, {153, 255, 102}, {204, 255, 102}, {255, 255, 102},
    {17, 17, 17}, {34, 34, 34}, {68, 68, 68}, {85, 85, 85},
    {119, 119, 119}, {17, 0, 0}, {34, 0, 0}, {68, 0, 0},
    {85, 0, 0}, {119, 0, 0}, {0, 17, 0}, {0, 34, 0},
    {0, 68, 0}, {0, 85, 0}, {0, 119, 0}, {0, 0, 17},
    {0, 0, 34}, {0, 0, 68}, {0, 0, 85}, {0, 0, 119},
    {0, 0, 136}, {0, 0, 170}, {0, 0, 187}, {0, 0, 221},
    {0, 0, 238}, {0, 136, 0}, {0, 170, 0}, {0, 187, 0},
    {0, 221, 0}, {0, 238, 0}, {136, 0, 0}, {170, 0, 0},
    {187, 0, 0}, {221, 0, 0}, {238, 0, 0}, {136, 136, 136},
    {170, 170, 170}, {187, 187, 187}, {221, 221, 221}, {238, 238, 238},
    {0, 0, 153}, {51, 0, 153}, {102, 0, 153}, {153, 0, 153},
    {204, 0, 153}, {255, 0, 153}, {0, 51, 153}, {51, 51, 153},
    {102, 51, 153}, {153, 51, 153}, {204, 51, 153}, {255, 51, 153},
    {0, 102, 153}, {51, 102, 153}, {102, 102, 153}, {153, 102, 153},
    {204, 102, 153}, {255, 102, 153}, {0, 153, 153}, {51, 153, 153},
    {102, 153, 153}, {153, 153, 153}, {204, 153, 153}, {255, 153, 153},
    {0, 204, 153}, {51, 204, 153}, {102, 204, 153}, {153, 204, 153},
    {204, 204, 153}, {255, 204, 153}, {0, 255, 153}, {51, 255, 153},
    {102, 255, 153}, {153, 255, 153}, {204, 255, 153}, {255, 255, 153},
    {0, 0, 204}, {51, 0, 204}, {102, 0, 204}, {153, 0, 204},
    {204, 0, 204}, {255, 0, 204}, {0, 51, 204}, {51, 51, 204},
    {102, 51, 204}, {153, 51, 204}, {204, 51, 204}, {255, 51, 204},
    {0, 102, 204}, {51, 102, 204}, {102, 102, 204}, {153, 102, 204},
    {204, 102, 204}, {255, 102, 204}, {0, 153, 204}, {51, 153, 204},
    {102, 153, 204}, {153, 153, 204}, {204, 153, 204}, {255, 153, 204},
    {0, 204, 204}, {51, 204, 204}, {102, 204, 204}, {153, 204, 204},
    {204, 204, 204}, {255, 204, 204}, {0, 255, 204}, {51, 255, 204},
    {102, 255, 204}, {153, 255, 204}, {204, 255, 204}, {255, 255, 204},
    {0, 0, 255}, {51, 0, 255}, {102, 0, 255}, {153, 0, 255},
    {204, 0, 255}, {255, 0, 255}, {0, 51, 255}, {51, 51, 255},
    {102, 51, 255}, {153, 51, 255}, {204, 51, 255}, {255, 51, 255},
    {0, 102, 255}, {51, 102, 255}, {102, 102, 255}, {153, 102, 255},
    {204, 102, 255}, {255, 102, 255}, {0, 153, 255}, {51, 153, 255},
    {102, 153, 255}, {153, 153, 255}, {204, 153, 255}, {255, 153, 255},
    {0, 204, 255}, {51, 204, 255}, {102, 204, 255}, {153, 204, 255},
    {204, 204, 255}, {255, 204, 255}, {0, 255, 255}, {51, 255, 255},
    {102, 255, 255}, {153, 255, 255}, {204, 255, 255}, {255, 255, 255},
};
// clang-format on

uint8_t byte_of(uint32_t value) {
    // Keeps the low eight bits, so the channel formulas wrap: 300 becomes 44.
    return static_cast<uint8_t>(value & 255);
}

// A pixel value of the plan's mode at a place: constant along the left half
// of a row (so that runs of equal pixels occur), changing at every pixel of
// the right half.
uint32_t colour_value(uint32_t bits, uint32_t colour, uint32_t x, uint32_t y, uint32_t width) {
    // With width 6, x 0 to 2 all take the value of x 0.
    if (x < width / 2) x = 0;
    // The base channels before any mode cuts them to its bit widths. At x 0, y 0 they are 5, 90
    // and 200.
    uint32_t r = x * 37 + y * 11 + 5, g = x * 13 + y * 29 + 90, b = x * 7 + y * 53 + 200;
    switch (bits) {
        // The 4- and 8-bit modes take an index that wraps at 16 and 256 rather than channels.
        case 4: return (x + y * 3) % 16;
        case 8: return (x * 7 + y * 13) % 256;
        case 12: return (r % 16) << 8 | (g % 16) << 4 | (b % 16);
        // Red takes 5 bits, green 6 and blue 5. At x 0, y 0 this gives 5<<11 | 26<<5 | 8 = 0x2b48.
        case 16: return (r % 32) << 11 | (g % 64) << 5 | (b % 32);
        case 24: return byte_of(r) << 16 | byte_of(g) << 8 | byte_of(b);
        default: break;
    }
    // Colour 1 leaves a zero top byte; the other 32-bit modes vary alpha with the place.
    uint32_t alpha = colour == 1 ? 0 : byte_of(x * 71 + y * 17 + 40);
    if (colour == 3) {
        // Premultiplied: no channel above the alpha.
        r = byte_of(r) * alpha / 255, g = byte_of(g) * alpha / 255, b = byte_of(b) * alpha / 255;
    }
    // For colour 3 at x 0, y 0, alpha is 40 and the channels scale to 0, 14 and 31, giving
    // 0x28000e1f.
    return alpha << 24 | byte_of(r) << 16 | byte_of(g) << 8 | byte_of(b);
}

uint8_t unpremultiplied(uint32_t c, uint32_t alpha) {
    // Zero alpha gives 0, which also avoids the division by zero.
    if (alpha == 0) return 0;
    // This rounds the inverse of the premultiplication, capped at 255. Channel 14 at alpha 40
    // gives (3570+20)/40 = 89, not the 90 it came from, so tests must allow for that loss.
    return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + alpha / 2) / alpha));
}

}  // namespace

uint32_t bytes_per_pixel(uint32_t bits) {
    // Gives 0 for the 4- and 8-bit modes and for any other value.
    switch (bits) {
        case 12:
        case 16: return 2;
        case 24: return 3;
        case 32: return 4;
        default: return 0;
    }
}

uint32_t run_scheme(uint32_t bits, uint32_t colour) {
    // The numbers select pixel_runs branches: 2 for 12-bit words, 3 to 6 for byte units. Mode 32
    // with colour 1 gets 5, which stores three bytes of each four.
    switch (bits) {
        case 12: return 2;
        case 16: return 3;
        case 24: return 4;
        case 32: return colour == 1 ? 5 : 6;
        default: return 1;
    }
}

picture_plan colour_pattern(uint32_t width, uint32_t height, uint32_t bits, uint32_t colour,
                            bool rle) {
    picture_plan plan;
    plan.width = width;
    plan.height = height;
    plan.bits = bits;
    plan.colour = colour;
    plan.rle = rle;
    // Values are pushed row by row, top row first, width × height of them.
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++)
            plan.values.push_back(colour_value(bits, colour, x, y, width));
    }
    return plan;
}

rgb colour_of(const picture_plan &plan, uint32_t value) {
    // A palette applies only to 4- and 8-bit plans whose colour is nonzero and below 0x80000000;
    // the others fall through to the grey level at the end.
    const bool palette = plan.colour != 0 && plan.colour < 0x80000000u;
    switch (plan.bits) {
        case 4:
            if (palette) return palette_16[value % 16];
            break;
        case 8:
            if (palette) return palette_256[value % 256];
            break;
        case 12: {
            // Multiplying a nibble by 17 spreads 0..15 over 0..255: 15 gives 255, 8 gives 136.
            auto c = [&](int shift) { return static_cast<uint8_t>((value >> shift & 15) * 17); };
            return {c(8), c(4), c(0)};
        }
        case 16: {
            uint32_t r = value >> 11 & 31, g = value >> 5 & 63, b = value & 31;
            // Copying the top bits into the freed low bits fills the range: red 31 gives 255, red
            // 16 gives 132, green 32 gives 130.
            return {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
                    static_cast<uint8_t>(b << 3 | b >> 2)};
        }
        case 24:
        case 32: {
            uint32_t r = value >> 16 & 255, g = value >> 8 & 255, b = value & 255;
            // Only colour 3 stores premultiplied channels; alpha itself is not part of rgb.
            if (plan.bits == 32 && plan.colour == 3) {
                uint32_t alpha = value >> 24;
                return {unpremultiplied(r, alpha), unpremultiplied(g, alpha),
                        unpremultiplied(b, alpha)};
            }
            return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
        }
        default: break;
    }
    // This serves 4 and 8 bits without a palette and any other bit count, using grey_of's value
    // scaled by 255 and rounded.
    auto grey = static_cast<uint8_t>(std::lround(grey_of(value, plan.bits) * 255));
    return {grey, grey, grey};
}

bytes pixel_runs(const bytes &data, uint32_t scheme) {
    bytes coded;
    if (scheme == 2) {
        // Words of one pixel and up to 15 repeats.
        for (size_t i = 0; i + 1 < data.size();) {
            // Each pixel is a little-endian word whose low 12 bits are the pixel. A trailing odd
            // byte is never read.
            uint32_t pixel = (data[i] | data[i + 1] << 8) & 0x0FFF;
            size_t same = 1;
            // At most 16 equal words fold into one code word, since its top four bits hold the
            // repeats.
            while (same < 16 && i + 2 * same + 1 < data.size() &&
                   ((data[i + 2 * same] | data[i + 2 * same + 1] << 8) & 0x0FFF) == pixel) {
                same++;
            }
            // Three words of 0x0abc give 0x2abc, pushed as bc 2a.
            uint32_t word = static_cast<uint32_t>(same - 1) << 12 | pixel;
            coded.push_back(byte_of(word));
            coded.push_back(byte_of(word >> 8));
            i += 2 * same;
        }
        return coded;
    }
    // A unit is 2 decoded bytes for scheme 3, 3 for scheme 4, and 4 otherwise. Scheme 5 stores and
    // compares only the first three bytes of each four. Bytes beyond the last whole unit are
    // dropped.
    const size_t decoded = scheme == 3 ? 2 : scheme == 4 ? 3 : 4;
    const size_t stored = scheme == 5 ? 3 : decoded;
    const size_t units = data.size() / decoded;
    auto equal = [&](size_t a, size_t b) {
        for (size_t k = 0; k < stored; k++) {
            if (data[a * decoded + k] != data[b * decoded + k]) return false;
        }
        return true;
    };
    auto put = [&](size_t unit) {
        for (size_t k = 0; k < stored; k++) coded.push_back(data[unit * decoded + k]);
    };
    for (size_t i = 0; i < units;) {
        size_t same = 1;
        while (i + same < units && same < 128 && equal(i, i + same)) same++;
        if (same >= 2) {
            coded.push_back(static_cast<uint8_t>(same - 1));
            put(i);
            i += same;
            continue;
        }
        size_t literal = 1;  // up to the next pair of equal units
        // A literal stops before a unit that starts an equal pair, or at 128 units, so the pair
        // opens the next run.
        while (i + literal < units && literal < 128 &&
               !(i + literal + 1 < units && equal(i + literal, i + literal + 1))) {
            literal++;
        }
        // The count byte is 256 minus the literal length, 255 for one unit down to 128. For units
        // A B C C the output is fe A B 01 C.
        coded.push_back(static_cast<uint8_t>(256 - literal));
        for (size_t k = 0; k < literal; k++) put(i + k);
        i += literal;
    }
    return coded;
}

}  // namespace kit
