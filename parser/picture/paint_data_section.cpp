// Readers of the Paint Data Section (a picture header, then its pixel rows,
// plain or run-length coded, unpacked into three equal planes of grey) and
// of the Jumptable Section. Every size comes from the file, so each is
// computed without wrapping and checked against the data before anything
// is allocated for it.
#include "picture/paint_data_section.h"

#include <algorithm>

#include "common/diagnostics.h"
#include "common/encodings.h"
#include "common/reader_support.h"

namespace {

constexpr uint32_t expected_data_offset = 0x28;
constexpr uint32_t clipart_word_1 = 0xFFFFFFFF;
constexpr uint32_t clipart_word_2 = 0x44;

// The state of the unpacking of one picture's data bytes.
struct pixel_unpacker {
    paint_data_section *picture;
    uint32_t bits;         // b, bits per pixel
    uint32_t per_byte;     // k = 8 / b, pixels per data byte
    uint32_t mask;         // 2^b - 1
    uint64_t row_bytes;    // B = ceil(x_size / k), the bytes of a row that carry pixels
    uint64_t line_length;  // L, the bytes of a row with its padding
    uint64_t pixel_count;  // x_size * y_size
    uint64_t pixel;        // P, the next pixel
    uint32_t column;       // P mod x_size, kept so that no pixel costs a division
    uint64_t byte_in_row;  // C
    bool trace;            // debug reports are shown
    float grey[256];       // the grey of each pixel value
};

void start_unpacker(pixel_unpacker &u, paint_data_section *picture, uint32_t bits) {
    u.picture = picture;
    u.bits = bits;
    u.per_byte = 8 / bits;
    u.mask = (1u << bits) - 1;
    u.row_bytes = (static_cast<uint64_t>(picture->x_size) + u.per_byte - 1) / u.per_byte;
    u.line_length = 0;
    u.pixel_count = static_cast<uint64_t>(picture->x_size) * picture->y_size;
    u.pixel = 0;
    u.column = 0;
    u.byte_in_row = 0;
    u.trace = is_report_shown(MESSAGE_DEBUG);
    for (uint32_t value = 0; value <= u.mask; value++) {
        u.grey[value] = static_cast<float>(value) / static_cast<float>(u.mask);
    }
}

// Turns one data byte into the pixels it carries (none for a padding
// byte); -1 when a pixel would lie beyond the picture.
int unpack_pixel_byte(pixel_unpacker &u, uint32_t v, int depth, uint32_t at) {
    if (u.byte_in_row < u.row_bytes) {
        paint_data_section *p = u.picture;
        for (uint32_t i = 0; i < u.per_byte; i++) {
            if (i > 0 && u.column == 0) {
                // A new row begins inside this byte: its other bits are padding.
                if (u.trace) report_debug(depth, at, "Skipping padding: %02x", v);
                break;
            }
            if (u.pixel >= u.pixel_count) {
                report_warning(depth, at, "Corrupted picture data!");
                report_debug(depth, at, "Trying to write a pixel too far");
                return -1;
            }
            uint32_t value = v & u.mask;
            float grey = u.grey[value];
            p->red[u.pixel] = grey;
            p->green[u.pixel] = grey;
            p->blue[u.pixel] = grey;
            if (u.trace) {
                report_debug(depth, at, "Pixel %04x: (%04x,%04x) value %02x, color %f",
                             static_cast<unsigned>(u.pixel), u.column,
                             static_cast<unsigned>(u.pixel / p->x_size), value, grey);
            }
            u.pixel++;
            if (++u.column == p->x_size) u.column = 0;
            v >>= u.bits;
        }
    } else if (u.trace) {
        report_debug(depth, at, "Skipping padding byte");
    }
    if (++u.byte_in_row == u.line_length) u.byte_in_row = 0;
    return 0;
}

// The header fields that place and describe the pixel data.
struct paint_header {
    uint32_t size;         // S
    uint32_t data_offset;  // D
    uint32_t bits;         // b
    uint32_t compression;  // 0 or 1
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

status_code read_header(reader_cursor &c, int clipart, paint_data_section *picture,
                        paint_header &h) {
    RETURN_IF_FAILED(read_sizes(c, picture, h));
    cursor_progress(c, "Going to read the number of bits per pixel");
    RETURN_IF_FAILED(next_long(c, &h.bits));
    if (h.bits > 8) {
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

    const char *prologue = "Paint data section prologue has unknown values (ignored)";
    RETURN_IF_FAILED(read_expected_word(c, 0, 0, prologue));
    RETURN_IF_FAILED(read_expected_word(c, 1, 0, prologue));

    cursor_progress(c, "Going to read whether RLE compression is used");
    RETURN_IF_FAILED(next_long(c, &h.compression));
    if (h.compression > COMPRESSION_RLE) {
        cursor_warning(c, "Paint data section has unknown compression type, assuming RLE");
        cursor_debug(c, "Read compression type %d", static_cast<int>(h.compression));
        h.compression = COMPRESSION_RLE;
    }
    cursor_debug(c, "Compression: %s", h.compression == COMPRESSION_RLE ? "RLE" : "none");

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

// The total of the decoded bytes that the runs announce, from their markers
// alone (a run may reach beyond the data).
uint64_t count_run_bytes(const uint8_t *data, uint32_t size) {
    uint64_t total = 0;
    for (uint64_t p = 0; p < size;) {
        uint32_t m = data[p];
        if (m >= 0x80) {
            total += 256 - m;
            p += 257 - m;
        } else {
            total += m + 1;
            p += 2;
        }
    }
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
// most k pixels), that the file's pixel budget cannot hold, or whose
// decoded bytes pass what the file may decode.
status_code check_pixels_fit(const buffer *b, int depth, uint32_t at, const pixel_unpacker &u,
                             uint64_t data_bytes, const picture_costs &costs) {
    RETURN_IF_FAILED(check_picture_budget(b, depth, at,
                                          costs.pixels + u.pixel_count + picture_charge_in_pixels));
    uint64_t decodable = picture_decoding_budget(b);
    if (costs.decoded + data_bytes > decodable) {
        report_warning(depth, at, "Corrupted picture data!");
        report_debug(depth, at, "Decoded bytes: %llu, at most %llu for the file",
                     static_cast<unsigned long long>(costs.decoded + data_bytes),
                     static_cast<unsigned long long>(decodable));
        return STATUS_BAD_DATA;
    }
    if (data_bytes * u.per_byte < u.pixel_count) {
        report_warning(depth, at, "Corrupted picture data!");
        report_debug(depth, at, "Picsize: %08x, Datasize: %08x: too few data bytes for the pixels",
                     static_cast<unsigned>(u.pixel_count), static_cast<unsigned>(data_bytes));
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
        if (unpack_pixel_byte(u, data[f], depth, start + static_cast<uint32_t>(f)) != 0) {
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

// Run-length data, second pass: the runs decoded straight from the buffer.
status_code decode_runs(pixel_unpacker &u, const uint8_t *data, const paint_header &h,
                        int depth, uint64_t &f) {
    uint32_t start = static_cast<uint32_t>(h.data_start);
    f = 0;
    while (f < h.data_size) {
        uint32_t marker = data[f];
        if (u.trace) {
            report_debug(depth, start + static_cast<uint32_t>(f),
                         "Pixelnr %08x, Datanr %08x: Read marker %02x",
                         static_cast<unsigned>(u.pixel), static_cast<unsigned>(f), marker);
        }
        f++;
        uint32_t count = marker >= 0x80 ? 256 - marker : 1;
        uint32_t repeat = marker >= 0x80 ? 1 : marker + 1;
        for (uint32_t i = 0; i < count; i++) {
            if (f >= h.data_size) {
                report_run_beyond_data(u, h, depth, f, marker);
                return STATUS_BAD_DATA;
            }
            uint32_t at = start + static_cast<uint32_t>(f);
            for (uint32_t r = 0; r < repeat; r++) {
                if (unpack_pixel_byte(u, data[f], depth, at) != 0) return STATUS_BAD_DATA;
            }
            f++;
        }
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
    start_unpacker(u, picture, h.bits);
    uint64_t decoded_bytes = h.data_size;
    if (h.compression == COMPRESSION_RLE) {
        report_progress(depth, start, "First pass: determining line length");
        decoded_bytes = count_run_bytes(data, h.data_size);
        u.line_length = decoded_bytes / picture->y_size;
        report_debug(depth, start, "Linelen: %04x bytes", static_cast<unsigned>(u.line_length));
    } else {
        u.line_length = h.data_size / picture->y_size;
        report_debug(depth, start, "Line length: %04x bytes", static_cast<unsigned>(u.line_length));
    }
    RETURN_IF_FAILED(check_pixels_fit(b, depth, start, u, decoded_bytes, costs));
    RETURN_IF_FAILED(allocate_planes(picture, u.pixel_count));

    status = h.compression == COMPRESSION_RLE ? decode_runs(u, data, h, depth, f)
                                              : decode_plain(u, data, h, depth, f);
    // Data that end inside the padding of a row still owe the rest of it.
    int64_t counted = static_cast<int64_t>(f);
    if (u.byte_in_row >= u.row_bytes) {
        counted += static_cast<int64_t>(u.line_length) - static_cast<int64_t>(u.byte_in_row);
    }
    if (status != STATUS_OK || counted != static_cast<int64_t>(h.data_size) ||
        u.pixel != u.pixel_count) {
        report_warning(depth, start, "Corrupted picture data!");
        // sic: no blank before Datanr
        report_debug(depth, start, "Picsize: %08x, Datasize: %08x, Pixelnr: %08x,Datanr: %08x",
                     static_cast<unsigned>(u.pixel_count), h.data_size,
                     static_cast<unsigned>(u.pixel), static_cast<unsigned>(counted));
        return STATUS_BAD_DATA;
    }
    f = static_cast<uint64_t>(counted);
    costs.pixels += u.pixel_count + picture_charge_in_pixels;
    costs.decoded += decoded_bytes;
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
