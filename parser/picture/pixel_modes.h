// What the pixel values of a picture stand for. The depth and the colour
// word of the picture header pick a mode: grey levels, an index into the
// system's fixed 16- or 256-colour palette (no picture carries a palette of
// its own), or red, green and blue packed into 2, 3 or 4 bytes; the mode
// also says which run-length scheme its data may be coded in.
#pragma once

#include <cstdint>

enum pixel_mode_kind {
    PIXELS_GREY,          // 1 to 8 bits: grey levels, 0 black
    PIXELS_PALETTE,       // 4 or 8 bits: the 16- or 256-colour palette
    PIXELS_COLOUR_4K,     // 12 bits in 2 bytes: 0x0RGB
    PIXELS_COLOUR_64K,    // 16 bits: red 5, green 6, blue 5
    PIXELS_COLOUR_16M,    // 24 bits: bytes blue, green, red
    PIXELS_COLOUR_16MU,   // 32 bits: blue, green, red, a byte unused
    PIXELS_COLOUR_16MA,   // 32 bits: blue, green, red, alpha
    PIXELS_COLOUR_16MAP,  // 32 bits: as 16MA, the colour premultiplied by alpha
};

struct pixel_mode {
    pixel_mode_kind kind;
    uint32_t bits;             // bits per pixel as stored
    uint32_t bytes_per_pixel;  // 2 to 4 for the channel modes, 0 for 1 to 8 bits
    uint32_t run_scheme;       // the compression word of the mode's run-length scheme
    const char *name;          // for the trace
};

enum pixel_mode_verdict {
    PIXEL_MODE_KNOWN,        // the colour word names the mode
    PIXEL_MODE_ODD_COLOUR,   // a colour mode, from a colour word other than 1
    PIXEL_MODE_GREY_ANYWAY,  // a colour word that no mode of the depth has: read as grey
    PIXEL_MODE_NONE,         // no mode: a depth that is not read, or deep without colour
};

// The mode of a picture of the given bits per pixel and colour word.
pixel_mode_verdict find_pixel_mode(uint32_t bits, uint32_t colour, pixel_mode *mode);

struct rgb_colour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// Entry index of the 16-colour (bits 4) or the 256-colour (bits 8) palette.
rgb_colour palette_colour(uint32_t bits, uint32_t index);

// The colour of one pixel of a channel mode: its bytes as a little-endian
// number. Alpha is not kept; a premultiplied colour is divided by it.
rgb_colour channel_colour(pixel_mode_kind kind, uint32_t value);
