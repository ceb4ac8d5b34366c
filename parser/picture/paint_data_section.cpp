// Readers of the Paint Data Section (a picture header, then its pixel rows,
// plain or run-length coded, unpacked into planes of red, green and blue:
// equal planes of grey levels for a grey picture, the colours of the system
// palette for a colour one of 4 or 8 bits, the colours themselves for one of
// 12 to 32) and of the Jumptable Section. Every size comes from the file, so
// each is computed without wrapping and checked against the data before
// anything is allocated for it.
#include "picture/paint_data_section.h"

#include <algorithm>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"
#include "picture/pixel_modes.h"

namespace {

constexpr uint32_t expected_data_offset = 0x28;
constexpr uint32_t clipart_word_1 = 0xFFFFFFFF;
constexpr uint32_t clipart_word_2 = 0x44;

// The state of the unpacking of one picture's data bytes.
struct pixel_unpacker {
    paint_data_section *picture;
    pixel_mode mode;
    uint32_t bits;         // b, bits per pixel (of up to 8)
    uint32_t per_byte;     // k = 8 / b, pixels per data byte (0 for the channel modes)
    uint32_t mask;         // 2^b - 1
    uint64_t row_bytes;    // B, the bytes of a row that carry pixels
    uint64_t line_length;  // L, the bytes of a row with its padding
    uint64_t pixel_count;  // x_size * y_size
    uint64_t pixel;        // P, the next pixel
    uint32_t column;       // P mod x_size, kept so that no pixel costs a division
    uint64_t byte_in_row;  // C
    uint32_t partial;      // the bytes of a channel-mode pixel gathered so far
    uint32_t partial_bytes;
    bool trace;            // debug reports are shown
    // The red, green and blue of each pixel value of up to 8 bits.
    float red[256];
    float green[256];
    float blue[256];
};

float channel(uint8_t value) {
    return static_cast<float>(value) / 255.0f;
}

void start_unpacker(pixel_unpacker &u, paint_data_section *picture, const pixel_mode &mode) {
    u.picture = picture;
    u.mode = mode;
    u.pixel_count = static_cast<uint64_t>(picture->x_size) * picture->y_size;
    u.line_length = 0;
    u.pixel = 0;
    u.column = 0;
    u.byte_in_row = 0;
    u.partial = 0;
    u.partial_bytes = 0;
    u.trace = is_report_shown(MESSAGE_DEBUG);
    picture->colours = mode.kind == PIXELS_GREY      ? PICTURE_GREY
                       : mode.kind == PIXELS_PALETTE ? PICTURE_PALETTE
                                                     : PICTURE_CHANNELS;
    if (mode.bytes_per_pixel != 0) {
        u.bits = mode.bits;
        u.per_byte = 0;
        u.mask = 0;
        u.row_bytes = static_cast<uint64_t>(picture->x_size) * mode.bytes_per_pixel;
        return;
    }
    u.bits = mode.bits;
    u.per_byte = 8 / mode.bits;
    u.mask = (1u << mode.bits) - 1;
    u.row_bytes = (static_cast<uint64_t>(picture->x_size) + u.per_byte - 1) / u.per_byte;
    for (uint32_t value = 0; value <= u.mask; value++) {
        if (mode.kind == PIXELS_PALETTE) {
            rgb_colour c = palette_colour(mode.bits, value);
            u.red[value] = channel(c.red);
            u.green[value] = channel(c.green);
            u.blue[value] = channel(c.blue);
        } else {
            float grey = static_cast<float>(value) / static_cast<float>(u.mask);
            u.red[value] = u.green[value] = u.blue[value] = grey;
        }
    }
}

// Stores the pixel P; -1 (warned) when it lies beyond the picture.
int store_pixel(pixel_unpacker &u, float red, float green, float blue, uint32_t value, int depth,
                uint32_t at) {
    paint_data_section *p = u.picture;
    if (u.pixel >= u.pixel_count) {
        report_warning(depth, at, "Corrupted picture data!");
        report_debug(depth, at, "Trying to write a pixel too far");
        return -1;
    }
    p->red[u.pixel] = red;
    p->green[u.pixel] = green;
    p->blue[u.pixel] = blue;
    if (u.trace) {
        unsigned row = static_cast<unsigned>(u.pixel / p->x_size);
        if (p->colours != PICTURE_GREY) {
            report_debug(depth, at, "Pixel %04x: (%04x,%04x) value %02x, color %f,%f,%f",
                         static_cast<unsigned>(u.pixel), u.column, row, value, red, green, blue);
        } else {
            report_debug(depth, at, "Pixel %04x: (%04x,%04x) value %02x, color %f",
                         static_cast<unsigned>(u.pixel), u.column, row, value, red);
        }
    }
    u.pixel++;
    if (++u.column == p->x_size) u.column = 0;
    return 0;
}

// Counts one data byte in its row: the next row begins after L of them.
void end_data_byte(pixel_unpacker &u) {
    if (++u.byte_in_row == u.line_length) {
        u.byte_in_row = 0;
        u.partial = 0;
        u.partial_bytes = 0;
    }
}

// Turns one data byte of a picture of up to 8 bits into the pixels it
// carries (none for a padding byte); -1 when a pixel would lie beyond the
// picture.
int unpack_pixel_byte(pixel_unpacker &u, uint32_t v, int depth, uint32_t at) {
    if (u.byte_in_row < u.row_bytes) {
        for (uint32_t i = 0; i < u.per_byte; i++) {
            if (i > 0 && u.column == 0) {
                // A new row begins inside this byte: its other bits are padding.
                if (u.trace) report_debug(depth, at, "Skipping padding: %02x", v);
                break;
            }
            uint32_t value = v & u.mask;
            if (store_pixel(u, u.red[value], u.green[value], u.blue[value], value, depth,
                            at) != 0) {
                return -1;
            }
            v >>= u.bits;
        }
    } else if (u.trace) {
        report_debug(depth, at, "Skipping padding byte");
    }
    end_data_byte(u);
    return 0;
}

// One data byte of a picture of 12 to 32 bits: a pixel is its bytes, low
// byte first, and is stored when the last of them comes.
int unpack_channel_byte(pixel_unpacker &u, uint32_t v, int depth, uint32_t at) {
    if (u.byte_in_row < u.row_bytes) {
        u.partial |= v << (8 * u.partial_bytes);
        if (++u.partial_bytes == u.mode.bytes_per_pixel) {
            uint32_t value = u.partial;
            u.partial = 0;
            u.partial_bytes = 0;
            rgb_colour c = channel_colour(u.mode.kind, value);
            if (store_pixel(u, channel(c.red), channel(c.green), channel(c.blue), value, depth,
                            at) != 0) {
                return -1;
            }
        }
    } else if (u.trace) {
        report_debug(depth, at, "Skipping padding byte");
    }
    end_data_byte(u);
    return 0;
}

int feed_data_byte(pixel_unpacker &u, uint32_t v, int depth, uint32_t at) {
    return u.per_byte != 0 ? unpack_pixel_byte(u, v, depth, at)
                           : unpack_channel_byte(u, v, depth, at);
}

// The header fields that place and describe the pixel data.
struct paint_header {
    uint32_t size;         // S
    uint32_t data_offset;  // D
    uint32_t bits;         // b
    pixel_mode mode;       // what the pixel values stand for
    uint32_t compression;  // 0 none, else the run-length scheme
    uint64_t data_start;   // absolute offset of the pixel data
    uint32_t data_size;    // S - D, without sign
};

// A header word that should hold an expected value: warned about when not.
status_code read_expected_word(reader_cursor &c, int index, uint32_t expected,
                               const char *warning) {
    uint32_t value = 0;
    RETURN_IF_FAILED(next_long(c, &value));
    if (value != expected) {
        cursor_warning(c, "%s", warning);
        cursor_debug(c, "offset %02x: read %08x, expected %08x", index, value, expected);
    }
    return STATUS_OK;
}

status_code read_sizes(reader_cursor &c, paint_data_section *picture, paint_header &h) {
    cursor_progress(c, "Going to read section size");
    RETURN_IF_FAILED(next_long(c, &h.size));
    cursor_debug(c, "Section size: %08x", h.size);
    cursor_progress(c, "Going to read pixel data offset");
    RETURN_IF_FAILED(next_long(c, &h.data_offset));
    if (h.data_offset != expected_data_offset) {
        cursor_warning(c, "Paint data section data offset has unexpected value");
        cursor_debug(c, "Data offset: read %08x, expected %08x", h.data_offset,
                     expected_data_offset);
    }
    cursor_progress(c, "Going to read picture X size");
    RETURN_IF_FAILED(next_long(c, &picture->x_size));
    cursor_debug(c, "Picture X size: %08x:", picture->x_size);
    cursor_progress(c, "Going to read picture Y size");
    RETURN_IF_FAILED(next_long(c, &picture->y_size));
    cursor_debug(c, "Picture Y size: %08x:", picture->y_size);
    cursor_progress(c, "Going to read the real picture x size");
    RETURN_IF_FAILED(next_length(c, &picture->real_x_size));
    cursor_debug(c, "Picture x size: %f", picture->real_x_size);
    cursor_progress(c, "Going to read the real picture y size");
    RETURN_IF_FAILED(next_length(c, &picture->real_y_size));
    cursor_debug(c, "Picture y size: %f", picture->real_y_size);
    return STATUS_OK;
}

bool is_read_depth(uint32_t bits) {
    return (bits >= 1 && bits <= 8) || bits == 12 || bits == 16 || bits == 24 || bits == 32;
}

// The colour word (at 28) picks the mode of the depth; a word that no mode
// of a depth of up to 8 bits has is warned about and the picture read as
// grey, as every picture once was.
status_code read_colour_word(reader_cursor &c, paint_header &h) {
    uint32_t colour = 0;
    RETURN_IF_FAILED(next_long(c, &colour));
    switch (find_pixel_mode(h.bits, colour, &h.mode)) {
    case PIXEL_MODE_KNOWN:
        break;
    case PIXEL_MODE_ODD_COLOUR:
        cursor_warning(c, "Paint data section has an unknown colour value, taken as colour");
        cursor_debug(c, "Read colour %08x", colour);
        break;
    case PIXEL_MODE_GREY_ANYWAY:
        cursor_warning(c, "Paint data section prologue has unknown values (ignored)");
        cursor_debug(c, "offset %02x: read %08x, expected %08x", 0, colour, 0);
        break;
    case PIXEL_MODE_NONE:
        cursor_warning(c, "Picture has too many colors");
        cursor_debug(c, "Read %d colorbits with colour %08x", static_cast<int>(h.bits), colour);
        return c.status = STATUS_BAD_DATA;
    }
    if (h.mode.kind != PIXELS_GREY) cursor_debug(c, "Colors: %s", h.mode.name);
    return STATUS_OK;
}

// Pictures of up to 8 bits read every compression but none as byte runs
// (warned about when above 1); deeper ones their own scheme or none.
status_code read_compression(reader_cursor &c, paint_header &h) {
    cursor_progress(c, "Going to read whether RLE compression is used");
    RETURN_IF_FAILED(next_long(c, &h.compression));
    if (h.mode.bytes_per_pixel == 0 && h.compression > COMPRESSION_RLE) {
        cursor_warning(c, "Paint data section has unknown compression type, assuming RLE");
        cursor_debug(c, "Read compression type %d", static_cast<int>(h.compression));
        h.compression = COMPRESSION_RLE;
    } else if (h.mode.bytes_per_pixel != 0 && h.compression != COMPRESSION_NONE &&
               h.compression != h.mode.run_scheme) {
        // Palette compression and extended bitmaps, or a scheme of another depth.
        cursor_warning(c, "Paint data section has a compression type that cannot be read");
        cursor_debug(c, "Read compression type %d for %d bits per pixel",
                     static_cast<int>(h.compression), static_cast<int>(h.bits));
        return c.status = STATUS_BAD_DATA;
    }
    cursor_debug(c, "Compression: %s", h.compression != COMPRESSION_NONE ? "RLE" : "none");
    return STATUS_OK;
}

status_code read_header(reader_cursor &c, int clipart, paint_data_section *picture,
                        paint_header &h) {
    RETURN_IF_FAILED(read_sizes(c, picture, h));
    cursor_progress(c, "Going to read the number of bits per pixel");
    RETURN_IF_FAILED(next_long(c, &h.bits));
    if (h.bits != 0 && !is_read_depth(h.bits)) {
        cursor_warning(c, "Picture has too many colors");
        cursor_debug(c, "Read %d colorbits", static_cast<int>(h.bits));
        return c.status = STATUS_BAD_DATA;
    }
    if (h.bits == 0) {
        cursor_warning(c, "Picture has no color bits");
        return c.status = STATUS_BAD_DATA;
    }
    if (picture->x_size == 0 || picture->y_size == 0) {
        // No image can be made of a picture without pixels.
        cursor_warning(c, "Picture has no pixels");
        return c.status = STATUS_BAD_DATA;
    }
    cursor_debug(c, "Bits per pixel: %d", static_cast<int>(h.bits));

    RETURN_IF_FAILED(read_colour_word(c, h));
    // No picture carries a palette of its own: the word is always 0.
    RETURN_IF_FAILED(read_expected_word(c, 1, 0,
                                        "Paint data section prologue has unknown values (ignored)"));
    RETURN_IF_FAILED(read_compression(c, h));

    if (clipart) {
        const char *words = "Paint data section prologue has unknown values (ignoring)";
        cursor_progress(c, "Going to read an unknown long");
        RETURN_IF_FAILED(read_expected_word(c, 2, clipart_word_1, words));
        cursor_progress(c, "Going to read a second unknown long");
        RETURN_IF_FAILED(read_expected_word(c, 2, clipart_word_2, words));
    }
    h.data_start = static_cast<uint64_t>(c.start) + h.data_offset + (clipart ? 8 : 0);
    h.data_size = h.size - h.data_offset;  // wraps when S < D, as stored files expect
    return STATUS_OK;
}

// The pixel data as a view into the buffer. Data that run past the end of
// the file fail here, with the byte reader's warning at the first byte past
// the end, before anything is allocated for them.
const uint8_t *view_pixel_data(const buffer *b, int depth, const paint_header &h,
                               status_code *status) {
    uint32_t length = get_buffer_length(b);
    if (h.data_start + h.data_size > length) {
        uint64_t first_missing = std::max<uint64_t>(h.data_start, length);
        read_byte(b, depth, static_cast<uint32_t>(std::min<uint64_t>(first_missing, UINT32_MAX)),
                  status);
        if (*status == STATUS_OK) *status = STATUS_BAD_DATA;
        return nullptr;
    }
    *status = STATUS_OK;
    if (h.data_size == 0) return nullptr;
    return read_bytes(b, depth, static_cast<uint32_t>(h.data_start), h.data_size, status);
}

// How a run-length scheme stores its runs. Byte runs and the 16-, 24- and
// 32-bit schemes: a signed marker m, then one unit repeated m + 1 times
// (m from 0 to 127) or -m units stored as they are; a unit is stored_unit
// bytes and decodes to decoded_unit (the 32-bit scheme without alpha stores
// blue, green and red and adds the unused byte). The 12-bit scheme: 16-bit
// words, the top 4 bits the repeats less one, the low 12 the pixel.
struct run_scheme {
    uint32_t stored_unit;
    uint32_t decoded_unit;
    bool words;  // the 12-bit scheme
};

run_scheme scheme_of(uint32_t compression) {
    switch (compression) {
    case COMPRESSION_RLE_12: return {2, 2, true};
    case COMPRESSION_RLE_16: return {2, 2, false};
    case COMPRESSION_RLE_24: return {3, 3, false};
    case COMPRESSION_RLE_32U: return {3, 4, false};
    case COMPRESSION_RLE_32A: return {4, 4, false};
    default: return {1, 1, false};
    }
}

// What the runs announce, from their markers alone (a run may reach beyond
// the data): the bytes they decode to and the units that takes.
struct run_totals {
    uint64_t bytes;
    uint64_t units;
};

run_totals count_runs(const uint8_t *data, uint32_t size, const run_scheme &scheme) {
    run_totals total{0, 0};
    if (scheme.words) {
        // A last byte alone holds no word.
        for (uint64_t p = 0; p + 1 < size; p += 2) total.units += (data[p + 1] >> 4) + 1;
        total.bytes = total.units * scheme.decoded_unit;
        return total;
    }
    for (uint64_t p = 0; p < size;) {
        uint32_t m = data[p];
        if (m >= 0x80) {
            total.units += 256 - m;
            p += 1 + uint64_t{256 - m} * scheme.stored_unit;
        } else {
            total.units += m + 1;
            p += 1 + scheme.stored_unit;
        }
    }
    total.bytes = total.units * scheme.decoded_unit;
    return total;
}

// Warns and refuses (STATUS_BAD_DATA) when pictures of the given pixels,
// with their charges, pass the file's budget.
status_code check_picture_budget(const buffer *b, int depth, uint32_t offset, uint64_t pixels) {
    uint64_t budget = picture_pixel_budget(b);
    if (pixels <= budget) return STATUS_OK;
    report_warning(depth, offset, "Pictures too large for the size of the file");
    report_debug(depth, offset, "Pixels: %llu, at most %llu allowed",
                 static_cast<unsigned long long>(pixels), static_cast<unsigned long long>(budget));
    return STATUS_BAD_DATA;
}

// Refuses a picture that its data cannot fill (every data byte carries at
// most k pixels, or a pixel takes 2 to 4 of them), that the file's pixel
// budget cannot hold, or whose decoded units pass what the file may decode.
status_code check_pixels_fit(const buffer *b, int depth, uint32_t at, const pixel_unpacker &u,
                             const run_totals &decoded, const picture_costs &costs) {
    RETURN_IF_FAILED(check_picture_budget(b, depth, at,
                                          costs.pixels + u.pixel_count + picture_charge_in_pixels));
    uint64_t decodable = picture_decoding_budget(b);
    if (costs.decoded + decoded.units > decodable) {
        report_warning(depth, at, "Corrupted picture data!");
        report_debug(depth, at, "Decoded units: %llu, at most %llu for the file",
                     static_cast<unsigned long long>(costs.decoded + decoded.units),
                     static_cast<unsigned long long>(decodable));
        return STATUS_BAD_DATA;
    }
    bool too_few = u.per_byte != 0 ? decoded.bytes * u.per_byte < u.pixel_count
                                   : decoded.bytes < u.pixel_count * u.mode.bytes_per_pixel;
    if (too_few) {
        report_warning(depth, at, "Corrupted picture data!");
        report_debug(depth, at, "Picsize: %08x, Datasize: %08x: too few data bytes for the pixels",
                     static_cast<unsigned>(u.pixel_count), static_cast<unsigned>(decoded.bytes));
        return STATUS_BAD_DATA;
    }
    return STATUS_OK;
}

status_code allocate_planes(paint_data_section *picture, uint64_t count) {
    float **planes[] = {&picture->red, &picture->green, &picture->blue};
    for (float **plane : planes) {
        *plane = new (std::nothrow) float[count];
        if (*plane == nullptr) return STATUS_NO_MEMORY;
    }
    return STATUS_OK;
}

// Plain data: every byte in order through the unpacking. F counts the bytes read.
status_code decode_plain(pixel_unpacker &u, const uint8_t *data, const paint_header &h,
                         int depth, uint64_t &f) {
    uint32_t start = static_cast<uint32_t>(h.data_start);
    for (f = 0; f < h.data_size; f++) {
        if (feed_data_byte(u, data[f], depth, start + static_cast<uint32_t>(f)) != 0) {
            f++;
            return STATUS_BAD_DATA;
        }
    }
    return STATUS_OK;
}

void report_run_beyond_data(const pixel_unpacker &u, const paint_header &h, int depth,
                            uint64_t f, uint32_t marker) {
    uint32_t at = static_cast<uint32_t>(h.data_start + f);
    report_warning(depth, at, "Corrupted picture data");
    report_debug(depth, at,  // sic: no blank before Datanr
                 "Picsize: %08x, Datasize: %08x, Pixelnr: %08x,Datanr: %08x, marker: %02x",
                 static_cast<unsigned>(u.pixel_count), h.data_size,
                 static_cast<unsigned>(u.pixel), static_cast<unsigned>(f), marker);
}

void trace_marker(const pixel_unpacker &u, const paint_header &h, int depth, uint64_t f,
                  uint32_t marker) {
    if (u.trace) {
        report_debug(depth, static_cast<uint32_t>(h.data_start + f),
                     "Pixelnr %08x, Datanr %08x: Read marker %02x",
                     static_cast<unsigned>(u.pixel), static_cast<unsigned>(f), marker);
    }
}

// Run-length data, second pass: the runs decoded straight from the buffer,
// each unit's bytes through the unpacking as often as the run says.
status_code decode_runs(pixel_unpacker &u, const uint8_t *data, const paint_header &h,
                        const run_scheme &scheme, int depth, uint64_t &f) {
    uint32_t start = static_cast<uint32_t>(h.data_start);
    f = 0;
    while (f < h.data_size) {
        uint32_t marker = data[f];
        trace_marker(u, h, depth, f, marker);
        f++;
        uint32_t count = marker >= 0x80 ? 256 - marker : 1;
        uint32_t repeat = marker >= 0x80 ? 1 : marker + 1;
        for (uint32_t i = 0; i < count; i++) {
            if (f + scheme.stored_unit > h.data_size) {
                report_run_beyond_data(u, h, depth, f, marker);
                return STATUS_BAD_DATA;
            }
            uint32_t at = start + static_cast<uint32_t>(f);
            uint8_t unit[4] = {data[f], 0xFF, 0xFF, 0xFF};
            for (uint32_t k = 1; k < scheme.stored_unit; k++) unit[k] = data[f + k];
            for (uint32_t r = 0; r < repeat; r++) {
                for (uint32_t k = 0; k < scheme.decoded_unit; k++) {
                    if (feed_data_byte(u, unit[k], depth, at) != 0) return STATUS_BAD_DATA;
                }
            }
            f += scheme.stored_unit;
        }
    }
    return STATUS_OK;
}

// The 12-bit scheme, second pass: each word a pixel and its repeats.
status_code decode_word_runs(pixel_unpacker &u, const uint8_t *data, const paint_header &h,
                             int depth, uint64_t &f) {
    uint32_t start = static_cast<uint32_t>(h.data_start);
    f = 0;
    while (f < h.data_size) {
        if (f + 2 > h.data_size) {
            report_run_beyond_data(u, h, depth, f, data[f]);
            return STATUS_BAD_DATA;
        }
        uint32_t marker = data[f + 1] >> 4;
        trace_marker(u, h, depth, f, marker);
        uint32_t at = start + static_cast<uint32_t>(f);
        const uint8_t low = data[f];
        const uint8_t high = data[f + 1] & 0x0F;
        for (uint32_t r = 0; r <= marker; r++) {
            if (feed_data_byte(u, low, depth, at) != 0 || feed_data_byte(u, high, depth, at) != 0) {
                f += 2;
                return STATUS_BAD_DATA;
            }
        }
        f += 2;
    }
    return STATUS_OK;
}

status_code read_pixels(const buffer *b, int depth, const paint_header &h,
                        paint_data_section *picture, picture_costs &costs, uint64_t &f) {
    status_code status;
    uint32_t start = static_cast<uint32_t>(std::min<uint64_t>(h.data_start, UINT32_MAX));
    report_progress(depth, start, "Going to read the pixel data");
    const uint8_t *data = view_pixel_data(b, depth, h, &status);
    RETURN_IF_FAILED(status);

    pixel_unpacker u;
    start_unpacker(u, picture, h.mode);
    run_totals decoded{h.data_size, h.data_size};
    run_scheme scheme = scheme_of(h.compression);
    if (h.compression != COMPRESSION_NONE) {
        report_progress(depth, start, "First pass: determining line length");
        decoded = count_runs(data, h.data_size, scheme);
        u.line_length = decoded.bytes / picture->y_size;
        report_debug(depth, start, "Linelen: %04x bytes", static_cast<unsigned>(u.line_length));
    } else {
        u.line_length = h.data_size / picture->y_size;
        report_debug(depth, start, "Line length: %04x bytes", static_cast<unsigned>(u.line_length));
    }
    RETURN_IF_FAILED(check_pixels_fit(b, depth, start, u, decoded, costs));
    RETURN_IF_FAILED(allocate_planes(picture, u.pixel_count));

    if (h.compression == COMPRESSION_NONE) {
        status = decode_plain(u, data, h, depth, f);
    } else if (scheme.words) {
        status = decode_word_runs(u, data, h, depth, f);
    } else {
        status = decode_runs(u, data, h, scheme, depth, f);
    }
    // Data that end inside the padding of a row still owe the rest of it.
    int64_t counted = static_cast<int64_t>(f);
    if (u.byte_in_row >= u.row_bytes) {
        counted += static_cast<int64_t>(u.line_length) - static_cast<int64_t>(u.byte_in_row);
    }
    // (A pixel of 2 to 4 bytes that the data began but did not end is no pixel.)
    if (status != STATUS_OK || counted != static_cast<int64_t>(h.data_size) ||
        u.pixel != u.pixel_count || u.partial_bytes != 0) {
        report_warning(depth, start, "Corrupted picture data!");
        // sic: no blank before Datanr
        report_debug(depth, start, "Picsize: %08x, Datasize: %08x, Pixelnr: %08x,Datanr: %08x",
                     static_cast<unsigned>(u.pixel_count), h.data_size,
                     static_cast<unsigned>(u.pixel), static_cast<unsigned>(counted));
        return STATUS_BAD_DATA;
    }
    f = static_cast<uint64_t>(counted);
    costs.pixels += u.pixel_count + picture_charge_in_pixels;
    costs.decoded += decoded.units;
    return STATUS_OK;
}

status_code read_jumptable_entries(list *table, reader_cursor &c) {
    cursor_progress(c, "Going to read the list length");
    uint32_t n = 0;
    RETURN_IF_FAILED(next_long(c, &n));
    cursor_debug(c, "List length: %08x", n);
    cursor_progress(c, "Going to read the list");
    // Each entry is read before it is kept, so a count that the data cannot
    // hold fails at the end of the file without reserving anything for it.
    for (uint32_t i = 0; i < n; i++) {
        uint32_t entry = 0;
        RETURN_IF_FAILED(next_long(c, &entry));
        cursor_debug(c, "Offset: %08x", entry);
        RETURN_IF_FAILED(add_list_element(table, &entry));
    }
    return STATUS_OK;
}

}  // namespace

status_code read_paint_data_section(const buffer *b, int level, uint32_t offset,
                                    uint32_t *length, int clipart, paint_data_section **result) {
    picture_costs costs{0, 0};
    return read_paint_data_within(b, level, offset, length, clipart, &costs, result);
}

status_code read_paint_data_within(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                   int clipart, picture_costs *costs,
                                   paint_data_section **result) {
    static constexpr reader_texts texts = {"Going to read a paint data section",
                                           "End of paint data section (total length: %08x)",
                                           "Reading of Paint Data Section failed"};
    return read_record(b, level, offset, texts, new (std::nothrow) paint_data_section{},
                       free_paint_data_section, length, result,
                       [&](paint_data_section *picture, reader_cursor &c) -> status_code {
                           paint_header h{};
                           RETURN_IF_FAILED(read_header(c, clipart, picture, h));
                           uint64_t f = 0;
                           RETURN_IF_FAILED(c.status = read_pixels(b, c.level, h, picture, *costs, f));
                           // The section ends behind the data, which lie within the file.
                           c.position = static_cast<uint32_t>(h.data_start + f);
                           return STATUS_OK;
                       });
}

status_code read_jumptable_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                                   jumptable_section **result) {
    static constexpr reader_texts texts = {"Going to read the jumptable section",
                                           "End of jumptable section (total length: %08x)",
                                           "Reading of Jumptable Section failed"};
    return read_record(b, level, offset, texts, new_list(sizeof(uint32_t)),
                       free_jumptable_section, length, result, read_jumptable_entries);
}

uint64_t picture_memory_bound(uint64_t file_length) {
    return 128 * file_length + (uint64_t{64} << 20);
}

uint64_t picture_pixel_budget(const buffer *b) {
    uint64_t room = picture_memory_bound(get_buffer_length(b)) - converter_base_bytes;
    // The pixel counter of a picture is 32 bits wide.
    return std::min<uint64_t>(room / least_bytes_per_pixel, UINT32_MAX);
}

uint64_t picture_decoding_budget(const buffer *b) {
    return 64 * static_cast<uint64_t>(get_buffer_length(b));
}

status_code charge_picture(const buffer *b, int depth, uint32_t offset, picture_costs *costs,
                           uint64_t pixels) {
    uint64_t charged = costs->pixels + pixels + picture_charge_in_pixels;
    RETURN_IF_FAILED(check_picture_budget(b, depth, offset, charged));
    costs->pixels = charged;
    return STATUS_OK;
}

paint_data_section *new_empty_paint_data_section() {
    paint_data_section *picture = new (std::nothrow) paint_data_section{};
    if (picture == nullptr) return nullptr;
    if (allocate_planes(picture, 0) != STATUS_OK) {
        free_paint_data_section(picture);
        return nullptr;
    }
    return picture;
}

void free_paint_data_contents(paint_data_section *picture) {
    if (!picture->shares_planes) {
        delete[] picture->red;
        delete[] picture->green;
        delete[] picture->blue;
    }
    picture->red = picture->green = picture->blue = nullptr;
}

void free_paint_data_section(paint_data_section *picture) {
    if (picture == nullptr) return;
    free_paint_data_contents(picture);
    delete picture;
}

void free_paint_data_element(void *picture) {
    free_paint_data_contents(static_cast<paint_data_section *>(picture));
}

void free_jumptable_section(jumptable_section *table) {
    free_list(table);
}
